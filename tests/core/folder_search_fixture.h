#pragma once

// What the tests of the folder search share: found lines written as text, a sink that
// collects them, a text read from memory, a folder of files and a whole search run.
#include "core/base/cp1251.h"
#include "core/io/file_io.h"
#include "core/logview/file_text_search.h"
#include "core/logview/folder_search.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace brevolta::test_support {

// A found line as the tests write it: "number: text @ match starts", the text in UTF-8,
// "+N" for matches past the text.
inline std::string describe(const MatchedLine& line) {
    std::string out = std::to_string(line.number) + ": " + fromCp1251(line.text).toStdString();
    if (line.textStart != 0) {
        out = std::to_string(line.number) + ": [" + std::to_string(line.textStart) + "]" +
              fromCp1251(line.text).toStdString();
    }
    out += " @";
    for (const qsizetype m : line.matches) {
        out += ' ' + std::to_string(m);
    }
    const auto past = line.matchCount - static_cast<qsizetype>(line.matches.size());
    if (past > 0) {
        out += " +" + std::to_string(past);
    }
    return out;
}

class CollectingSink : public MatchSink {
public:
    bool wantsLines() override { return true; }
    void lineFound(MatchedLine line) override { lines.push_back(describe(line)); }
    bool pieceDone(qint64 bytes, qint64 /*matches*/) override {
        read += bytes;
        if (onPiece) {
            onPiece();
        }
        return true;
    }

    std::vector<std::string> lines;
    qint64 read = 0;
    std::function<void()> onPiece;
};

inline ReadAt readerOf(const QByteArray& text) {
    return [text](char* buffer, qsizetype size, qint64 offset) -> qsizetype {
        const qsizetype from = std::min<qsizetype>(static_cast<qsizetype>(offset), text.size());
        const qsizetype n = std::min(size, text.size() - from);
        std::memcpy(buffer, text.constData() + from, static_cast<std::size_t>(n));
        return n;
    };
}

class FolderFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString folder() const { return dir_.path() + u'/'; }
    QByteArray path(const char* name) const { return QFile::encodeName(folder()) + name; }
    void write(const char* name, const QByteArray& text) const {
        QFile file(QString::fromLocal8Bit(path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString openError(const char* name, const QString& reason) const {
        return cannotOpenFileMessage(folder() + QLatin1String(name), reason);
    }

    QTemporaryDir dir_;
};

// All a folder search hands on, in order, once it has finished.
struct FolderRun {
    std::vector<std::string> news;  // "file: line" and "file (matches)" at its end
    FolderSearch::Progress progress;
};

inline FolderRun runSearch(const QString& folder, const QByteArrayList& names, const QString& text,
                           FolderSearchOptions options, bool cancelAtOnce = false) {
    std::mutex mutex;
    std::condition_variable wake;
    bool changed = false;
    FolderRun run;
    FolderSearch search(
        folder, names, SearchPattern(text, false),
        [&] {
            const std::lock_guard lock(mutex);
            changed = true;
            wake.notify_one();
        },
        options);
    if (cancelAtOnce) {
        search.cancel();
    }
    for (;;) {
        const FolderSearch::Update update = search.take(3);
        for (const FolderSearch::FileNews& news : update.news) {
            const std::string name = names[news.file].toStdString();
            for (const MatchedLine& line : news.lines) {
                run.news.push_back(name + " " + describe(line));
            }
            if (news.done) {
                run.news.push_back(name + " (" + std::to_string(news.matches) + ")" +
                                   (news.error.isEmpty() ? "" : " " + news.error.toStdString()));
            }
        }
        if (update.more) {
            continue;
        }
        if (update.progress.finished) {
            run.progress = update.progress;
            return run;
        }
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return changed; });
        changed = false;
    }
}

}  // namespace brevolta::test_support
