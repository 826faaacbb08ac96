#pragma once

#include "core/io/system_files.h"
#include "core/logview/log_listing.h"

#include "support/native_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

namespace brevolta {

// A folder of logs for the listing's tests, made and emptied by the names' own bytes.
class ListLogFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { test_support::removeNativeFiles(os::nativePath(dir_.path())); }

    QString folder() const { return dir_.path() + QLatin1Char('/'); }
    QByteArray pathOf(const QString& name) const { return os::nativePath(folder() + name); }
    QByteArray pathOf(const QByteArray& name) const { return os::nativePath(folder()) + name; }

    void file(const QString& name, QByteArrayView content = "x") const {
        file(os::nativePath(name), content);
    }
    // A name given as bytes is made as it stands, whatever its encoding.
    void file(const QByteArray& name, QByteArrayView content = "x") const {
        ASSERT_TRUE(test_support::writeNativeFile(pathOf(name), content)) << name.toStdString();
    }

    static QByteArrayList encoded(const QStringList& names) {
        QByteArrayList out;
        for (const QString& name : names) {
            out.append(os::nativePath(name));
        }
        return out;
    }
    static QByteArrayList sorted(QByteArrayList names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir dir_;
};

}  // namespace brevolta
