#pragma once

// pandoc as a real RTF reader of what the view copies: the text it reads from an RTF
// document, and the form in which two readings of a text compare.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string>

namespace brevolta::test_support {

// What pandoc reads from an RTF document, as plain text; a failure says why.
inline ::testing::AssertionResult pandocPlainText(const QByteArray& rtf, QString& text) {
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) {
        return ::testing::AssertionFailure()
               << "pandoc is not installed (scripts/install-deps.sh installs it)";
    }
    QProcess process;
    process.start(pandoc, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                           QStringLiteral("plain"), QStringLiteral("--wrap=none")});
    if (!process.waitForStarted()) {
        return ::testing::AssertionFailure() << "pandoc does not start";
    }
    process.write(rtf);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return ::testing::AssertionFailure()
               << "pandoc failed: " << process.readAllStandardError().toStdString();
    }
    text = QString::fromUtf8(process.readAllStandardOutput());
    return ::testing::AssertionSuccess();
}

// The lines of a text without blanks at either end, runs of blanks as one and empty lines
// left out: RTF readers differ in how they keep blanks and empty paragraphs, not in the
// characters.
inline std::string comparableLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString simplified = line.simplified();
        if (!simplified.isEmpty()) {
            lines << simplified;
        }
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

// RTF is a 7-bit format: every byte of a document below 128.
inline bool isSevenBit(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace brevolta::test_support
