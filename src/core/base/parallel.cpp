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

int parallelPieces(qsizetype bytes) {
    const int threads = std::clamp(QThread::idealThreadCount(), 1, kMaxPieces);
    const qsizetype bySize = std::max<qsizetype>(bytes / kMinPieceBytes, 1);
    return static_cast<int>(std::min<qsizetype>(bySize, threads));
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
