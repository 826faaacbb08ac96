/*
 * Searches the files of a folder on several threads and hands the results on in the order of the
 * names, whichever file finishes first. Workers draw file indexes from a shared counter and run
 * searchFile(), whose sink calls back into the search. Lines of the first unfinished file, head_,
 * go straight to the outbox, while those of later files are held until the head reaches them. The
 * owner is signalled through changed_ and empties the outbox with take(); mutex_ guards the
 * results passed between the two.
 */
#include "core/logview/folder_search.h"

#include "core/io/system_files.h"
#include "core/logview/log_listing.h"

#include <QThread>

#include <algorithm>
#include <utility>

namespace brevolta {

namespace {

constexpr int kMaxThreads = 16;

}  // namespace

// The sink of one file's search.
class FolderSearch::Sink : public MatchSink {
public:
    Sink(FolderSearch& search, int file) : search_(search), file_(file) {}

    bool wantsLines() override { return search_.wantsLines(file_); }
    void lineFound(MatchedLine line) override { search_.lineFound(file_, std::move(line)); }
    bool pieceDone(qint64 bytes, qint64 matches) override {
        search_.pieceDone(file_, bytes, matches);
        // A cancel takes effect after the piece in hand; a file whose last piece was just read
        // still counts as done.
        return !search_.cancelled_.load(std::memory_order_relaxed);
    }

private:
    FolderSearch& search_;
    int file_;
};

FolderSearch::FolderSearch(const QString& folder, QByteArrayList names, SearchPattern pattern,
                           std::function<void()> changed, FolderSearchOptions options)
    : folder_(folder),
      names_(std::move(names)),
      pattern_(std::move(pattern)),
      changed_(std::move(changed)),
      options_(options),
      files_(static_cast<std::size_t>(names_.size())) {
    progress_.files = static_cast<int>(names_.size());
    if (!canFindInLines(pattern_)) {
        // No file can hold it: nothing to read.
        progress_.filesDone = progress_.files;
        // No worker starts, so changed_ is never called: the end shows only in progress() or
        // take().
        progress_.finished = true;
        return;
    }
    const int wanted = options_.threads > 0
                           ? options_.threads
                           : std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
    // At least one thread, so that an empty list still gets its end signalled: 8 wanted gives 3
    // for 3 files and 1 for none.
    const int threads = std::min(wanted, std::max(progress_.files, 1));
    // Set before the first thread starts, since a quick worker may count itself out while others
    // are still being created.
    workersLeft_ = threads;
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        workers_.emplace_back([this, i] { work(i == 0); });
    }
}

FolderSearch::~FolderSearch() {
    cancel();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void FolderSearch::cancel() {
    cancelled_.store(true, std::memory_order_relaxed);
}

void FolderSearch::work(bool measures) {
    if (options_.threadStarted) {
        options_.threadStarted();
    }
    if (measures) {
        measure();
    }
    SearchBuffer buffer;
    for (;;) {
        if (cancelled_.load(std::memory_order_relaxed)) {
            break;
        }
        const int file = nextFile_.fetch_add(1);
        if (file >= progress_.files) {
            break;
        }
        Sink sink(*this, file);
        const FileSearchResult result = searchFile(logFilePath(folder_, names_.at(file)), pattern_,
                                                   sink, options_.limits, &buffer);
        fileDone(file, result);
    }
    {
        const std::lock_guard lock(mutex_);
        // The last worker out marks the end. A cancel that comes after every file is done is not
        // reported.
        if (--workersLeft_ == 0) {
            progress_.finished = true;
            progress_.cancelled =
                cancelled_.load(std::memory_order_relaxed) && progress_.filesDone < progress_.files;
        }
    }
    notify();
}

void FolderSearch::measure() {
    qint64 total = 0;
    // Read-only from several threads: the list must not detach.
    for (const QByteArray& name : std::as_const(names_)) {
        if (cancelled_.load(std::memory_order_relaxed)) {
            return;
        }
        os::FileStatus st;
        if (os::statusOfPath(logFilePath(folder_, name), st) && st.kind == os::Kind::Regular) {
            total += static_cast<qint64>(st.size);
        }
    }
    const std::lock_guard lock(mutex_);
    progress_.bytes = total;
}

bool FolderSearch::wantsLines(int file) {
    const std::lock_guard lock(mutex_);
    // Once refused, a file is never offered room again: the lines kept are all of files up
    // to it, and only a later file's could give way.
    const bool wanted =
        kept_ < options_.maxLines || (!holding_.empty() && *holding_.rbegin() > file);
    FileState& state = files_[static_cast<std::size_t>(file)];
    if (!wanted && !state.refused) {
        state.refused = true;
        noteCut(state);
    }
    return wanted;
}

// Needs mutex_ held. A refusal loses nothing if no match follows, and a surplus of matches may
// just be a line whose end is not read yet; only both together mean that lines are missing.
void FolderSearch::noteCut(const FileState& state) {
    if (state.refused && state.matches > state.matchesInLines) {
        progress_.linesCut = true;
    }
}

void FolderSearch::lineFound(int file, MatchedLine line) {
    {
        const std::lock_guard lock(mutex_);
        files_[static_cast<std::size_t>(file)].matchesInLines += line.matchCount;
        if (kept_ >= options_.maxLines) {
            // Full: a line of a later file that is still held gives way to this one.
            if (holding_.empty() || *holding_.rbegin() <= file) {
                progress_.linesCut = true;
                return;
            }
            const int last = *holding_.rbegin();
            std::vector<MatchedLine>& held = files_[static_cast<std::size_t>(last)].held;
            held.pop_back();
            if (held.empty()) {
                holding_.erase(last);
            }
            progress_.linesCut = true;
            --kept_;
        }
        // take() does not lower this count, so maxLines bounds the whole search and not just what
        // waits in the outbox.
        ++kept_;
        if (file == head_) {
            std::vector<MatchedLine> one;
            one.push_back(std::move(line));
            emitLines(file, std::move(one));
        } else {
            files_[static_cast<std::size_t>(file)].held.push_back(std::move(line));
            holding_.insert(file);
        }
    }
    notify();
}

void FolderSearch::pieceDone(int file, qint64 bytes, qint64 matches) {
    {
        const std::lock_guard lock(mutex_);
        FileState& state = files_[static_cast<std::size_t>(file)];
        progress_.bytesDone += bytes;
        if (state.matches == 0 && matches > 0) {
            ++progress_.filesWithMatches;
        }
        // matches is the file's running total, so only its growth is added: reports of 10 and then
        // 25 add 10 and 15.
        progress_.matches += matches - state.matches;
        state.matches = matches;
        noteCut(state);
        if (file == head_ && !outbox_.empty() && outbox_.back().file == file) {
            outbox_.back().matches = matches;
        }
    }
    notify();
}

void FolderSearch::fileDone(int file, const FileSearchResult& result) {
    {
        const std::lock_guard lock(mutex_);
        FileState& state = files_[static_cast<std::size_t>(file)];
        if (state.matches == 0 && result.matches > 0) {
            ++progress_.filesWithMatches;
        }
        progress_.matches += result.matches - state.matches;
        state.matches = result.matches;
        state.error = result.error;
        noteCut(state);
        // A file stopped part way is not done: its count would be wrong.
        if (!result.stopped) {
            // A file that failed is done too, or the head would stay at it and hold back the files
            // after it.
            state.done = true;
            ++progress_.filesDone;
            advanceHead();
        }
    }
    notify();
}

// Needs mutex_ held. If files 1 and 2 are finished when file 0 ends, one call moves the head past
// all three. If file 1 is still running, its held lines go out and the head stops there;
// lineFound() then sends its further lines straight to the outbox.
void FolderSearch::advanceHead() {
    while (head_ < progress_.files) {
        FileState& state = files_[static_cast<std::size_t>(head_)];
        if (!state.held.empty()) {
            holding_.erase(head_);
            emitLines(head_, std::exchange(state.held, {}));
        }
        if (!state.done) {
            return;
        }
        if (state.matches > 0 || !state.error.isEmpty()) {
            emitDone(head_);
        }
        ++head_;
    }
}

// Needs mutex_ held. Lines join the news at the back while that is of the same file and not done.
// The count may lag behind them, as a piece's lines come before its pieceDone().
void FolderSearch::emitLines(int file, std::vector<MatchedLine> lines) {
    const qint64 matches = files_[static_cast<std::size_t>(file)].matches;
    if (outbox_.empty() || outbox_.back().file != file || outbox_.back().done) {
        outbox_.push_back(FileNews{file, {}, matches, false, {}});
    }
    FileNews& news = outbox_.back();
    news.matches = std::max(news.matches, matches);
    if (news.lines.empty()) {
        news.lines = std::move(lines);
    } else {
        news.lines.insert(news.lines.end(), std::make_move_iterator(lines.begin()),
                          std::make_move_iterator(lines.end()));
    }
}

void FolderSearch::emitDone(int file) {
    const FileState& state = files_[static_cast<std::size_t>(file)];
    if (outbox_.empty() || outbox_.back().file != file || outbox_.back().done) {
        outbox_.push_back(FileNews{file, {}, 0, false, {}});
    }
    FileNews& news = outbox_.back();
    news.matches = state.matches;
    news.done = true;
    news.error = state.error;
}

// Called with mutex_ released, so that changed_ may itself call take(). The exchange lets one call
// through until take() clears the flag, however many lines arrive in between.
void FolderSearch::notify() {
    if (changed_ && !signalled_.exchange(true)) {
        changed_();
    }
}

FolderSearch::Update FolderSearch::take(qsizetype maxLines) {
    // Cleared first: anything added from here on calls changed() again.
    signalled_.store(false);
    const std::lock_guard lock(mutex_);
    Update update;
    std::vector<FileNews>& taken = update.news;
    qsizetype lines = 0;
    while (!outbox_.empty() && lines < maxLines) {
        FileNews& front = outbox_.front();
        // With maxLines 100 and news of 30 and 90 lines, the first goes whole and 70 lines of the
        // second as a part; 20 stay in front.
        const auto room = static_cast<std::size_t>(maxLines - lines);
        if (front.lines.size() <= room) {
            lines += static_cast<qsizetype>(front.lines.size());
            taken.push_back(std::move(front));
            outbox_.pop_front();
            continue;
        }
        // Part of it; the rest, its end included, stays for the next call.
        FileNews part{front.file, {}, front.matches, false, {}};
        part.lines.assign(
            std::make_move_iterator(front.lines.begin()),
            std::make_move_iterator(front.lines.begin() + static_cast<std::ptrdiff_t>(room)));
        front.lines.erase(front.lines.begin(),
                          front.lines.begin() + static_cast<std::ptrdiff_t>(room));
        lines += static_cast<qsizetype>(room);
        taken.push_back(std::move(part));
    }
    update.progress = progress_;
    // changed_ is not called again for what is left over, so the caller must come back by itself
    // while this is true. Once progress says finished and this is false, nothing more will follow.
    update.more = !outbox_.empty();
    return update;
}

FolderSearch::Progress FolderSearch::progress() const {
    const std::lock_guard lock(mutex_);
    return progress_;
}

}  // namespace brevolta
