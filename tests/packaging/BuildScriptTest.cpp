#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// scripts/build runs against a cmake of the test's own that writes down how it was called, one
// call a line, so what the script hands CMake is seen without configuring a tree.
TEST(BuildScript, HandsTheWarningSettingToCMakeOnNewAndExistingFolders) {
    struct Case {
        const char* name;
        bool existing;         // the build folder has a CMake cache already
        const char* werror;    // KAVORI_WERROR, null when not set
        const char* configure; // what the configure call carries; null when none is made
    };
    const Case cases[] = {
        {"new folder, ON", false, "ON", "-DKAVORI_WERROR=ON"},
        {"new folder, not set", false, nullptr, "-DKAVORI_WERROR=OFF"},
        {"existing folder, ON", true, "ON", "-DKAVORI_WERROR=ON"},
        {"existing folder, OFF", true, "OFF", "-DKAVORI_WERROR=OFF"},
        {"existing folder, not set", true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString build = dir.path() + QStringLiteral("/build");
        const QString log = dir.path() + QStringLiteral("/calls");
        const QString tools = dir.path() + QStringLiteral("/tools");
        ASSERT_TRUE(QDir().mkpath(build) && QDir().mkpath(tools));
        if (c.existing) {
            QFile cache(build + QStringLiteral("/CMakeCache.txt"));
            ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
        }
        QFile cmake(tools + QStringLiteral("/cmake"));
        ASSERT_TRUE(cmake.open(QIODevice::WriteOnly));
        cmake.write("#!/bin/sh\necho \"$*\" >> \"" + log.toUtf8() + "\"\n");
        cmake.close();
        cmake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), tools + u':' + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("KAVORI_BUILD_DIR"), build);
        env.remove(QStringLiteral("KAVORI_WERROR"));
        if (c.werror)
            env.insert(QStringLiteral("KAVORI_WERROR"), QString::fromLatin1(c.werror));
        QProcess script;
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"),
                     {testsupport::sourceDir() + QStringLiteral("/scripts/build")});
        ASSERT_TRUE(script.waitForFinished(60'000));
        EXPECT_EQ(script.exitCode(), 0) << script.readAll().constData();

        QFile calls(log);
        ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = calls.readAll().trimmed().split('\n');
        // The configure call, when made, comes before the build.
        ASSERT_EQ(lines.size(), c.configure ? 2 : 1) << calls.fileName().toStdString();
        EXPECT_TRUE(lines.last().startsWith("--build " + build.toUtf8()))
            << lines.last().constData();
        if (c.configure) {
            EXPECT_TRUE(lines.first().startsWith("-S ")) << lines.first().constData();
            EXPECT_TRUE(lines.first().split(' ').contains(QByteArray(c.configure)))
                << lines.first().constData();
        }
    }
}
