#pragma once

#include "core/io/file_io.h"

#include <QByteArray>

#include <cstdint>

namespace brevolta {

// What makes a save in place recoverable: before the first byte of a target is written in
// place, its whole old content goes into a journal in a private folder of the player's
// (saveJournalFolder()), which is removed once the new content is whole. A journal that a save
// cut short (a crash, a kill, a power cut) left behind puts the old content back
// (finishInterruptedSaves()).
class SaveJournal {
public:
    SaveJournal() = default;
    // A journal neither finished nor rolled back stays for the next start.
    ~SaveJournal() = default;
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

    // Copies the first oldSize bytes of the file at targetPath, which must be the one open in
    // fd, into a new journal and makes it lasting; only then may the target be written.
    // Returns the system's error, and leaves nothing behind, where that fails.
    int begin(const QByteArray& targetPath, int fd, std::int64_t oldSize);
    // The new content is whole and lasting: the journal goes.
    void finish();
    // The save failed part-way: the old content goes back now into the target, open in fd
    // for writing, and the journal goes with it; where that fails too, the journal stays for
    // the next start.
    void rollBack(int fd);

private:
    QByteArray path_;
};

}  // namespace brevolta
