/*
 * Checks on real files that FreshFile puts a new file under a name, whatever stood there before,
 * and fails with a message where it cannot. One folder holds the name, the other a victim file
 * that planted links lead to. A round plants something, creates, writes, reads back and removes,
 * then looks at the victim. The failing cases only construct the object, those about permissions
 * without root rights.
 */
#include "core/io/fresh_file.h"

#include "core/base/app_error.h"

#include "support/error_message.h"
#include "support/without_root_rights.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace brevolta {
namespace {

using test_support::messageOf;
using test_support::WithoutRootRights;

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class FreshFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(elsewhere_.isValid());
    }
    QString path() const { return dir_.filePath(QStringLiteral("temp.rtf")); }
    QString victim() const { return elsewhere_.filePath(QStringLiteral("victim")); }

    QTemporaryDir dir_;
    QTemporaryDir elsewhere_;
};

// Whatever has the name, the new bytes go into a file of their own: nothing the name pointed
// to is written, emptied or followed, and once removed the name is gone.
TEST_F(FreshFileTest, WhatHasTheNameIsNeverWrittenThrough) {
    struct Case {
        const char* what;
        // Puts something under the name, given the name and another's file.
        std::function<void(const QString& name, const QString& victim)> plant;
    };
    const Case cases[] = {
        {"nothing", [](const QString&, const QString&) {}},
        {"a file left by an earlier run",
         [](const QString& name, const QString&) {
             // Longer than the new document, so writing over it without emptying it would leave a
             // tail that the comparison finds.
             put(name, "an old welcome document, longer than the new");
         }},
        {"a link to another's file",
         [](const QString& name, const QString& victim) {
             ASSERT_TRUE(QFile::link(victim, name));
         }},
        {"a link to nowhere, where the file would be made",
         [](const QString& name, const QString& victim) {
             // With the victim gone, an open that creates and follows the link would make it anew,
             // which the end of the round checks.
             ASSERT_TRUE(QFile::remove(victim));
             ASSERT_TRUE(QFile::link(victim, name));
         }},
        {"a hard link to another's file",
         [](const QString& name, const QString& victim) {
             // A hard link is the same file under a second name and isSymLink does not tell it;
             // writing or emptying it in place would change the victim.
             ASSERT_EQ(
                 ::link(QFile::encodeName(victim).constData(), QFile::encodeName(name).constData()),
                 0);
         }},
        {"a pipe, which no one reads",
         [](const QString& name, const QString&) {
             // Opening a pipe for writing waits for a reader, so a plain open of the name would
             // hang here.
             ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
         }},
    };
    const QByteArray document = "{\\rtf1 welcome}\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(victim(), "the victim's own bytes");
        ASSERT_EQ(::chmod(QFile::encodeName(victim()).constData(), 0444), 0);
        c.plant(path(), victim());
        // Asked after planting, since the link to nowhere removes the victim itself.
        const bool victimThere = QFileInfo::exists(victim());

        FreshFile file(path());
        file.write(document);
        // bytesOf would follow a link and still find the document, so a link is ruled out first.
        EXPECT_FALSE(QFileInfo(path()).isSymLink());
        EXPECT_EQ(bytesOf(path()), document);
        EXPECT_EQ(file.readBack(), document);
        file.remove();

        // exists follows links and says no to one that leads nowhere, so a link left behind needs
        // the second test.
        EXPECT_FALSE(QFileInfo::exists(path()) || QFileInfo(path()).isSymLink());
        if (victimThere) {
            EXPECT_EQ(bytesOf(victim()), "the victim's own bytes");
        } else {
            EXPECT_FALSE(QFileInfo::exists(victim())) << "the link was followed";
        }
        QFile::setPermissions(victim(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(victim());
    }
}

// Where the file cannot be had, the message names it with the system's reason.
TEST_F(FreshFileTest, AFileThatCannotBeHadFailsWithTheCreateError) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("temp.rtf")));
    EXPECT_EQ(
        messageOf([&] { FreshFile file(path()); }),
        QStringLiteral("Cannot create file \"") + path() + QStringLiteral("\". Is a directory"));
    EXPECT_TRUE(QFileInfo(path()).isDir());

    const QString missing = dir_.filePath(QStringLiteral("gone/temp.rtf"));
    EXPECT_EQ(messageOf([&] { FreshFile file(missing); }),
              QStringLiteral("Cannot create file \"") + missing +
                  QStringLiteral("\". No such file or directory"));

    // A folder the player may not write, empty or with the name taken: nothing changes.
    ASSERT_TRUE(QDir(dir_.path()).rmdir(QStringLiteral("temp.rtf")));
    const QString locked = dir_.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
    // QTemporaryDir makes its folder for the owner alone; another user must be able to pass
    // through it to reach the locked one.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    put(locked + QStringLiteral("/taken.rtf"), "kept");
    // Without the write right no name can be added to the folder or removed from it, so taken.rtf
    // is put there first.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    {
        const WithoutRootRights rights;
        // Root is not held back by the folder's mode, so the errors below come only with the
        // rights really dropped.
        ASSERT_TRUE(rights.inEffect());
        for (const char* name : {"/temp.rtf", "/taken.rtf"}) {
            const QString target = locked + QLatin1String(name);
            EXPECT_EQ(messageOf([&] { FreshFile file(target); }),
                      QStringLiteral("Cannot create file \"") + target +
                          QStringLiteral("\". Permission denied"));
        }
    }
    EXPECT_EQ(bytesOf(locked + QStringLiteral("/taken.rtf")), "kept");
    EXPECT_FALSE(QFileInfo::exists(locked + QStringLiteral("/temp.rtf")));
    // Gives the write right back, so that QTemporaryDir can remove taken.rtf when the test ends.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
}

}  // namespace
}  // namespace brevolta
