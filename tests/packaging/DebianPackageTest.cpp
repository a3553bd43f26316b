
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a program to its end; its exit code (-1 when it did not run or end) and its output.
std::pair<int, QByteArray> run(const QString& program, const QStringList& args,
                               int timeoutMs = 240'000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, args);
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs))
        return {-1, program.toUtf8() + " did not run: " + process.errorString().toUtf8()};
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                output + process.readAllStandardError()};
    return {0, output};
}

bool installedPackage(const QString& name) {
    const auto [code, status] = run(QStringLiteral("dpkg-query"),
                                    {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), name});
    return code == 0 && status.contains("install ok installed");
}

} // namespace

// The .deb CPack makes of the build: the program (stripped) with its resources and desktop
// integration under /usr, and dependencies that name real Debian packages: the libraries the
// program links (found by dpkg-shlibdeps) and the GStreamer plugins it builds pipelines from.
TEST(DebianPackage, HoldsTheInstallTreeAndNamesItsRuntimeDependencies) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto [packCode, packLog] =
        run(QStringLiteral(KAVORI_CPACK_COMMAND),
            {QStringLiteral("--config"), QStringLiteral(KAVORI_BUILD_DIR "/CPackConfig.cmake"),
             QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), dir.path()});
    ASSERT_EQ(packCode, 0) << packLog.constData();
    const QStringList debs = QDir(dir.path()).entryList({QStringLiteral("kavori_*_*.deb")});
    ASSERT_EQ(debs.size(), 1) << packLog.constData();
    const QString deb = dir.filePath(debs.first());

    const auto [infoCode, depends] =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    ASSERT_EQ(infoCode, 0) << depends.constData();
    const QString dependsText = QString::fromUtf8(depends).trimmed();
    for (const char* package :
         {"libqt6widgets6", "libgstreamer1.0-0", "libavc1394-0", "gstreamer1.0-plugins-base",
          "gstreamer1.0-plugins-good", "gstreamer1.0-libav"})
        EXPECT_TRUE(dependsText.contains(QLatin1String(package))) << dependsText.toStdString();
    // Every package named is one Debian 12 has: the machine that built the package has them
    // all (the build and test dependencies pull them in).
    for (const QString& entry : dependsText.split(u',', Qt::SkipEmptyParts)) {
        const QString name = entry.trimmed().section(u' ', 0, 0).section(u':', 0, 0);
        EXPECT_TRUE(installedPackage(name)) << name.toStdString();
    }

    const auto [listCode, listing] = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    ASSERT_EQ(listCode, 0) << listing.constData();
    for (const char* path :
         {"./usr/bin/kavori", "./usr/share/kavori/Lang/english.ini",
          "./usr/share/kavori/Lang/german.ini", "./usr/share/kavori/Lang/french.ini",
          "./usr/share/kavori/skin/Skin.ini", "./usr/share/kavori/help/index.html",
          "./usr/share/applications/org.kavori.kavori.desktop",
          "./usr/share/metainfo/org.kavori.kavori.metainfo.xml",
          "./usr/share/icons/hicolor/scalable/apps/org.kavori.kavori.svg",
          "./usr/share/icons/hicolor/48x48/apps/org.kavori.kavori.png"})
        EXPECT_TRUE(listing.contains(QByteArray(" ") + path + '\n')) << path;
    EXPECT_FALSE(listing.contains("/skin/src/"));

    // The packaged program is stripped: no symbol table, no debug information, whatever
    // the build type.
    const QString unpacked = dir.filePath(QStringLiteral("root"));
    const auto [extractCode, extractLog] =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked});
    ASSERT_EQ(extractCode, 0) << extractLog.constData();
    const auto [sectionsCode, sections] =
        run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"),
                                        unpacked + QStringLiteral("/usr/bin/kavori")});
    ASSERT_EQ(sectionsCode, 0) << sections.constData();
    EXPECT_TRUE(sections.contains(".text")) << sections.constData();
    EXPECT_FALSE(sections.contains(".symtab") || sections.contains(".debug_"))
        << sections.constData();
}
