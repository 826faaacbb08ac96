#include "core/io/save_journal.h"

#include "core/io/folder_listing.h"
#include "core/io/system_files.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>

#include <array>

namespace brevolta {

namespace {

// A journal: this line, the target's identity, birth time and old size, its path, then its
// old content.
constexpr QByteArrayView kMagic("Brevolta save journal 1\n");
constexpr QByteArrayView kJournalSuffix(".journal");
// A journal while it is written; one left behind was cut short before the target was touched.
constexpr QByteArrayView kPartSuffix(".part");
constexpr std::int64_t kPiece = std::int64_t{1} << 20;
// A path longer than this is no path of ours.
constexpr std::uint64_t kMaxPath = 1 << 16;

QString& chosenFolder() {
    static QString folder;
    return folder;
}

QByteArray journalFolder() {
    return os::nativePath(saveJournalFolder());
}

QByteArray inFolder(const QByteArray& folder, QByteArrayView name) {
    QByteArray path = folder;
    if (!path.endsWith('/')) {
        path += '/';
    }
    return path.append(name);
}

void putNumber(QByteArray& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::uint64_t numberAt(QByteArrayView bytes, qsizetype at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

struct Header {
    QByteArray target;
    FileIdentity identity;
    std::int64_t created = 0;
    std::int64_t oldSize = 0;
    std::int64_t length = 0;  // of the header itself
};

QByteArray headerBytes(const Header& header) {
    QByteArray out = kMagic.toByteArray();
    putNumber(out, header.identity.device);
    putNumber(out, header.identity.inode);
    putNumber(out, static_cast<std::uint64_t>(header.created));
    putNumber(out, static_cast<std::uint64_t>(header.oldSize));
    putNumber(out, static_cast<std::uint64_t>(header.target.size()));
    out.append(header.target);
    return out;
}

bool readHeader(int fd, Header& header) {
    const qsizetype fixed = kMagic.size() + qsizetype{5} * 8;
    QByteArray bytes(fixed, Qt::Uninitialized);
    if (readInto(fd, bytes.data(), fixed, 0) != fixed || !bytes.startsWith(kMagic)) {
        return false;
    }
    header.identity = {numberAt(bytes, kMagic.size()), numberAt(bytes, kMagic.size() + 8)};
    header.created = static_cast<std::int64_t>(numberAt(bytes, kMagic.size() + 16));
    const std::uint64_t oldSize = numberAt(bytes, kMagic.size() + 24);
    const std::uint64_t pathLength = numberAt(bytes, kMagic.size() + 32);
    if (pathLength == 0 || pathLength > kMaxPath || oldSize > (std::uint64_t{1} << 62)) {
        return false;
    }
    header.oldSize = static_cast<std::int64_t>(oldSize);
    header.target.resize(static_cast<qsizetype>(pathLength));
    if (readInto(fd, header.target.data(), header.target.size(), fixed) != header.target.size()) {
        return false;
    }
    header.length = fixed + header.target.size();
    return true;
}

// Copies size bytes from one file, read from offset `from`, to another at its position.
os::Error copy(int in, std::int64_t from, int out, std::int64_t size) {
    QByteArray piece(static_cast<qsizetype>(std::min(size, kPiece)), Qt::Uninitialized);
    for (std::int64_t done = 0; done < size;) {
        const qsizetype want = static_cast<qsizetype>(std::min(size - done, kPiece));
        const qsizetype got = readInto(in, piece.data(), want, from + done);
        if (got < 0) {
            return static_cast<os::Error>(-got);
        }
        if (got < want) {
            // The file ended before the size it was said to have.
            return os::ioError();
        }
        if (const os::Error error = os::writeAll(out, piece.constData(), got)) {
            return error;
        }
        done += got;
    }
    return 0;
}

// Puts the old content of a journal back into its target. True when the journal may go:
// the target has its old content again, or it is not there any more as the file the journal
// was made for (deleted, or another file in its place), or the journal is not one of ours.
// openTarget: the target, open for writing already (the save that fails holds it; on
// Windows a second descriptor for writing would be refused), or -1.
bool restore(const QByteArray& journalPath, int openTarget = -1) {
    const int journal = os::openForReading(journalPath, os::Sharing::LetOthersWrite);
    if (journal < 0) {
        return os::isMissing(os::lastError());
    }
    const auto closeJournal = qScopeGuard([journal] { os::close(journal); });
    Header header;
    os::FileStatus status;
    if (!os::status(journal, status) || !readHeader(journal, header) ||
        status.size != header.length + header.oldSize) {
        return true;
    }
    const int target = openTarget >= 0 ? openTarget : os::openExisting(header.target);
    if (target < 0) {
        return os::isMissing(os::lastError());
    }
    const auto closeTarget = qScopeGuard([target, openTarget] {
        if (target != openTarget) {
            os::close(target);
        }
    });
    os::FileStatus targetStatus;
    if (!os::status(target, targetStatus)) {
        return false;
    }
    // The file the journal was made for, not one made since under the same name: the inode
    // number alone may come again.
    const bool sameFile = targetStatus.identity == header.identity &&
                          (header.created == 0 || targetStatus.created == 0 ||
                           targetStatus.created == header.created);
    if (targetStatus.kind != os::Kind::Regular || !sameFile) {
        return true;
    }
    return os::seek(target, 0) == 0 && copy(journal, header.length, target, header.oldSize) == 0 &&
           os::truncate(target, header.oldSize) == 0 && os::systemCalls().sync(target) == 0;
}

}  // namespace

void setSaveJournalFolder(const QString& folder) {
    chosenFolder() = folder;
}

QString saveJournalFolder() {
    if (!chosenFolder().isEmpty()) {
        return chosenFolder();
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/brevolta/save-journal");
}

void finishInterruptedSaves() {
    const QByteArray folder = journalFolder();
    const QByteArrayList names = os::fileNamesIn(folder, [](QByteArrayView name) {
        return name.endsWith(kJournalSuffix) || name.endsWith(kPartSuffix);
    });
    for (const QByteArray& name : names) {
        const QByteArray path = inFolder(folder, name);
        if (name.endsWith(kPartSuffix) || restore(path)) {
            os::removeFile(path);
        }
    }
    if (!names.isEmpty()) {
        os::syncFolder(folder);
    }
}

int SaveJournal::begin(const QByteArray& targetPath, int fd, std::int64_t oldSize) {
    // A journal that an earlier failure left (its old content could not be put back then)
    // is dealt with first, so it cannot later undo this save.
    finishInterruptedSaves();
    os::FileStatus target;
    if (!os::status(fd, target)) {
        return os::lastError();
    }
    const QByteArray folder = journalFolder();
    if (const os::Error error = os::makePrivateFolder(folder)) {
        return error;
    }
    const QByteArray name = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray part = inFolder(folder, QByteArray(name).append(kPartSuffix));
    const QByteArray done = inFolder(folder, QByteArray(name).append(kJournalSuffix));
    os::Error error = 0;
    int journal = os::systemCalls().createNew(part, 0600, error);
    if (journal < 0) {
        return error;
    }
    auto cleanUp = qScopeGuard([&] {
        if (journal >= 0) {
            os::close(journal);
        }
        os::removeFile(part);
    });
    // The old content is read through a descriptor of its own: the target's is for writing.
    const int source = os::openForReading(targetPath, os::Sharing::LetOthersWrite);
    if (source < 0) {
        return os::lastError();
    }
    const auto closeSource = qScopeGuard([source] { os::close(source); });
    os::FileStatus status;
    if (!os::status(source, status)) {
        return os::lastError();
    }
    if (status.identity != target.identity) {
        // Another file took the target's name since it was opened.
        return os::ioError();
    }
    const QByteArray header =
        headerBytes({targetPath, target.identity, target.created, oldSize, 0});
    error = os::writeAll(journal, header.constData(), header.size());
    if (error == 0) {
        error = copy(source, 0, journal, oldSize);
    }
    if (error == 0) {
        error = os::systemCalls().sync(journal);
    }
    if (error == 0) {
        const int closing = journal;
        journal = -1;
        error = os::closeReporting(closing);
    }
    if (error == 0) {
        error = os::renameFile(part, done);
    }
    if (error != 0) {
        return error;
    }
    cleanUp.dismiss();
    os::syncFolder(folder);
    path_ = done;
    return 0;
}

void SaveJournal::finish() {
    if (path_.isEmpty()) {
        return;
    }
    os::removeFile(path_);
    os::syncFolder(os::folderOf(path_));
    path_.clear();
}

void SaveJournal::rollBack(int fd) {
    if (path_.isEmpty()) {
        return;
    }
    if (restore(path_, fd)) {
        finish();
    }
    path_.clear();
}

}  // namespace brevolta
