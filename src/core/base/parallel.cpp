#include "core/base/parallel.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <vector>

namespace brevolta {

namespace {

constexpr qsizetype kMinPieceBytes = qsizetype{1} << 20;
constexpr qsizetype kSparePieceBytes = qsizetype{8} << 20;
constexpr int kMaxPieces = 16;

// Our own pool, so the work never waits behind whatever else uses Qt's global one.
QThreadPool& pool() {
    static QThreadPool instance;
    static const bool configured = [] {
        instance.setMaxThreadCount(kMaxPieces);
        instance.setExpiryTimeout(60 * 1000);
        return true;
    }();
    Q_UNUSED(configured);
    return instance;
}

// Set on the pool's threads while they run a piece.
thread_local bool inPiece = false;

}  // namespace

// A large job takes more pieces than there are processors, up to four each, every one of
// them still large: with one a processor a stage lasts as long as its slowest piece, and a
// piece whose processor is taken by other work, or that the system puts beside another piece
// on one processor (some do, to keep processors idle), holds the whole stage up; with several,
// the pieces left go to whichever processor is free. A small job, a slice of a search
// between the window's events, stays at one a processor: there the threads' cost counts.
int parallelPieces(qsizetype bytes) {
    const int threads = std::clamp(QThread::idealThreadCount(), 1, kMaxPieces);
    const qsizetype bySize = std::max<qsizetype>(bytes / kMinPieceBytes, 1);
    const qsizetype spare = std::min(qsizetype{4} * threads, bytes / kSparePieceBytes);
    return static_cast<int>(
        std::min({bySize, std::max<qsizetype>(threads, spare), qsizetype{kMaxPieces}}));
}

void runInParallel(int count, const std::function<void(int)>& job) {
    if (count <= 0) {
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(count));
    auto runPiece = [&job, &errors](int i) {
        try {
            job(i);
        } catch (...) {
            errors[static_cast<std::size_t>(i)] = std::current_exception();
        }
    };
    if (inPiece) {
        // A piece that cuts its own work up runs it itself: waiting for the pool from one of
        // its threads could wait for ever once every thread of the pool does the same.
        for (int i = 0; i < count; ++i) {
            runPiece(i);
        }
    } else {
        QSemaphore done;
        for (int i = 1; i < count; ++i) {
            pool().start([&runPiece, &done, i] {
                inPiece = true;
                runPiece(i);
                inPiece = false;
                done.release();
            });
        }
        runPiece(0);
        done.acquire(count - 1);
    }
    for (const std::exception_ptr& e : errors) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

}  // namespace brevolta
