#include "app/Globals.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Where the resources of an executable are found: beside it, else in the install tree's data
// folder next to its bin folder; a folder counts only when it holds Lang/.
TEST(ProgramFolderTest, FindsTheResourcesBesideTheExecutableOrInTheInstallTree) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    struct Case {
        const char* name;
        QStringList folders;  // made below root
        const char* exe;      // the executable's folder, below root
        const char* expected; // below root, or "" for none
        bool installed;
    };
    const Case cases[] = {
        {"build tree", {"build/bin/Lang"}, "build/bin", "build/bin/", false},
        {"install tree",
         {"usr/bin", "usr/share/kavori/Lang"},
         "usr/bin",
         "usr/share/kavori/",
         true},
        // A folder copied whole wins over an install tree around it.
        {"both", {"opt/bin/Lang", "opt/share/kavori/Lang"}, "opt/bin", "opt/bin/", false},
        {"data folder without Lang", {"p/bin", "p/share/kavori/skin"}, "p/bin", "", false},
        {"other program's data", {"q/bin", "q/share/other/Lang"}, "q/bin", "", false},
        {"nothing", {"r/bin"}, "r/bin", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& folder : c.folders)
            ASSERT_TRUE(QDir().mkpath(root + u'/' + folder));
        const ProgramLocation found = FindProgramFolder(root + u'/' + QLatin1String(c.exe));
        const QString expected = *c.expected ? root + u'/' + QLatin1String(c.expected) : QString();
        EXPECT_EQ(found.folder, expected);
        EXPECT_EQ(found.installed, c.installed);
    }
}
