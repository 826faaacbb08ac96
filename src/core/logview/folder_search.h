#pragma once

#include "core/logview/file_text_search.h"
#include "core/logview/text_search.h"

#include <QByteArrayList>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace brevolta {

struct FolderSearchOptions {
    // Threads that search; 0: one per core the program may use, at most 16.
    int threads = 0;
    // Lines kept of all files together: the first ones in the files' order. Matches past them
    // are still counted.
    qsizetype maxLines = 10000;
    FileSearchLimits limits;
    // Run by each thread as it starts, before it searches.
    std::function<void()> threadStarted;
};

// A search of the log files of a folder, by worker threads, each file read in pieces. What is
// found is handed on in the order of the names (the tree's order): the lines of the first file
// not yet searched to its end as they are found, those of the files after it once every file
// before them is done. The caller's thread never waits for the search.
class FolderSearch {
public:
    // What is new of one file.
    struct FileNews {
        int file = 0;  // index in the names
        std::vector<MatchedLine> lines;
        qint64 matches = 0;  // found in the file so far
        bool done = false;   // searched to its end, or failed
        QString error;       // why it could not be searched
    };

    struct Progress {
        int files = 0;
        int filesDone = 0;
        qint64 bytes = -1;  // of all files; -1 until known
        qint64 bytesDone = 0;
        qint64 matches = 0;
        int filesWithMatches = 0;
        // Some lines were left out to keep the lines within maxLines.
        bool linesCut = false;
        // Every file is searched, or the search was cancelled and its threads have ended.
        bool finished = false;
        bool cancelled = false;
    };

    // Starts searching folder's files for the pattern. changed() is called from the search's
    // threads once there is news or progress, and not again until takeNews() is called.
    FolderSearch(const QString& folder, QByteArrayList names, SearchPattern pattern,
                 std::function<void()> changed, FolderSearchOptions options = {});
    // Cancels the search and waits for its threads, which end after the piece they read.
    ~FolderSearch();
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    // Stops the search soon; what was found stays. Does not wait.
    void cancel();

    struct Update {
        // The news since the last take, in the names' order.
        std::vector<FileNews> news;
        Progress progress;
        // More news waits: at most maxLines lines are taken at a time.
        bool more = false;
    };
    // What is new, and the progress with it. changed() is called again for anything after it.
    Update take(qsizetype maxLines);
    Progress progress() const;

    const QByteArrayList& names() const { return names_; }
    const SearchPattern& pattern() const { return pattern_; }

private:
    class Sink;
    struct FileState {
        std::vector<MatchedLine> held;  // lines not yet handed on
        qint64 matches = 0;
        // Matches of the lines given to lineFound, kept or not.
        qint64 matchesInLines = 0;
        // Lines were refused: from then on its matches are only counted.
        bool refused = false;
        bool done = false;
        QString error;
    };

    void work(bool measures);
    void measure();
    bool wantsLines(int file);
    void lineFound(int file, MatchedLine line);
    void pieceDone(int file, qint64 bytes, qint64 matches);
    void fileDone(int file, const FileSearchResult& result);
    // Hands on what the files from the head on may: the held lines of the head, and every file
    // up to the first one not done.
    void advanceHead();
    void emitLines(int file, std::vector<MatchedLine> lines);
    // A file that was refused lines and has matches outside the lines it gave has lines cut.
    void noteCut(const FileState& state);
    void emitDone(int file);
    void notify();

    // Read by every thread: never changed, so never detached.
    const QString folder_;
    const QByteArrayList names_;
    const SearchPattern pattern_;
    std::function<void()> changed_;
    FolderSearchOptions options_;

    mutable std::mutex mutex_;
    std::vector<FileState> files_;
    std::deque<FileNews> outbox_;
    // Files after the head that hold lines.
    std::set<int> holding_;
    int head_ = 0;
    qsizetype kept_ = 0;  // lines handed on or held
    Progress progress_;
    int workersLeft_ = 0;

    std::atomic<int> nextFile_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> signalled_{false};
    std::vector<std::thread> workers_;
};

}  // namespace brevolta
