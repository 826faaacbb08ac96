// The search of a log the system refuses: gone, not readable by the player, a pipe, a folder.
#include "folder_search_fixture.h"
#include "support/without_root_rights.h"

#include <QDir>

#include <sys/stat.h>

namespace brevolta {
namespace {

using test_support::CollectingSink;
using test_support::FolderFiles;

TEST_F(FolderFiles, AFileThatCannotBeSearchedGivesTheOpenError) {
    write("locked.log", "x\n");
    ASSERT_EQ(::chmod(path("locked.log").constData(), 0), 0);
    ASSERT_EQ(::mkfifo(path("pipe.log").constData(), 0644), 0);
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("folder.log")));
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"gone.log", "No such file or directory"},
        {"locked.log", "Permission denied"},
        // Opened without waiting for a writer, so the search goes on at once.
        {"pipe.log", "Not a regular file"},
        {"folder.log", "Is a directory"},
    };
    // The user the files are refused to.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    const test_support::WithoutRootRights asAPlayer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectingSink sink;
        const FileSearchResult result = searchFile(path(c.name), SearchPattern(u"x", false), sink);
        EXPECT_EQ(result.error, openError(c.name, QString::fromLatin1(c.reason)));
        EXPECT_TRUE(sink.lines.empty());
    }
}

}  // namespace
}  // namespace brevolta
