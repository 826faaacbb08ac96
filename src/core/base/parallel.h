#pragma once

#include <QtGlobal>

#include <functional>

namespace brevolta {

// How many pieces a job over this many bytes is worth cutting into: one for small inputs,
// up to one per processor the program may use for larger ones, each piece at least 1 MiB,
// and up to four per processor for large ones, each at least 8 MiB; at most 16.
int parallelPieces(qsizetype bytes);

// Runs job(i) for every i in [0, count): the calling thread runs piece 0, a private thread
// pool the others; returns once all of them have ended. When pieces throw, the exception of
// the lowest-numbered one is rethrown here, after every piece has ended. Called from inside
// a piece run by the pool, it runs every piece on that thread.
void runInParallel(int count, const std::function<void(int)>& job);

// The position where piece `index` of `count` starts in [0, size): an even cut.
inline qsizetype pieceStart(qsizetype size, int index, int count) {
    return static_cast<qsizetype>(static_cast<long double>(size) * index / count);
}

}  // namespace brevolta
