#include "platform/ini/IniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString AppId = QStringLiteral("org.kavori.kavori");

// One `cmake --install` of the build tree into a temporary prefix, shared by the tests.
class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        s_prefix = s_dir->path() + QStringLiteral("/prefix");
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(KAVORI_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(KAVORI_BUILD_DIR),
                       QStringLiteral("--prefix"), s_prefix});
        ASSERT_TRUE(install.waitForFinished(120'000));
        s_installLog = install.readAll();
        s_installed = install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override { ASSERT_TRUE(s_installed) << s_installLog.constData(); }

    static QString installed(const QString& path) { return s_prefix + u'/' + path; }

    // Runs a validator on an installed file: its exit code and what it printed.
    static std::pair<int, QByteArray> validate(const QString& tool, const QStringList& args) {
        const QString path = testsupport::findTool(tool);
        if (path.isEmpty())
            return {-1, tool.toUtf8() + " is not installed (scripts/install-deps installs it)"};
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(path, args);
        if (!process.waitForFinished(60'000))
            return {-1, "timed out"};
        return {process.exitCode(), process.readAll()};
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_prefix;
    static inline QByteArray s_installLog;
    static inline bool s_installed = false;
};

TEST_F(InstallTree, HoldsTheProgramItsResourcesAndTheDesktopIntegration) {
    const QFileInfo program(installed(QStringLiteral("bin/kavori")));
    EXPECT_TRUE(program.isFile() && program.isExecutable());
    for (const char* file :
         {"share/kavori/Lang/english.ini", "share/kavori/Lang/german.ini",
          "share/kavori/Lang/french.ini", "share/kavori/skin/Skin.ini",
          "share/kavori/skin/Splash.png", "share/kavori/skin/imgMain.bmp",
          "share/kavori/help/index.html", "share/applications/org.kavori.kavori.desktop",
          "share/metainfo/org.kavori.kavori.metainfo.xml",
          "share/icons/hicolor/scalable/apps/org.kavori.kavori.svg"})
        EXPECT_TRUE(QFileInfo(installed(QLatin1String(file))).isFile()) << file;
    // The artwork's sources stay out; the program needs only the rendered pictures.
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("share/kavori/skin/src"))));
    // Nothing of the build besides the program: no test binary reaches the install tree.
    EXPECT_EQ(QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files),
              QStringList{QStringLiteral("kavori")});

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString icon = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) +
                                       AppId + QStringLiteral(".png"));
        const QImage image(icon);
        EXPECT_EQ(image.size(), QSize(size, size)) << icon.toStdString();
        EXPECT_TRUE(image.hasAlphaChannel()) << icon.toStdString();
    }

    // The menu entry starts the installed program and shows the installed icon.
    const IniFile entry(
        installed(QStringLiteral("share/applications/") + AppId + QStringLiteral(".desktop")));
    EXPECT_EQ(entry.readString(QStringLiteral("Desktop Entry"), QStringLiteral("Exec"), {}),
              program.fileName());
    EXPECT_EQ(entry.readString(QStringLiteral("Desktop Entry"), QStringLiteral("Icon"), {}), AppId);
}

TEST_F(InstallTree, DesktopEntryAndMetainfoPassTheirValidators) {
    const auto [desktopCode, desktopOutput] = validate(
        QStringLiteral("desktop-file-validate"),
        {installed(QStringLiteral("share/applications/") + AppId + QStringLiteral(".desktop"))});
    EXPECT_EQ(desktopCode, 0) << desktopOutput.constData();
    // Hints and warnings count too: the file is to be clean, not just acceptable.
    EXPECT_TRUE(desktopOutput.trimmed().isEmpty()) << desktopOutput.constData();

    const auto [metaCode, metaOutput] = validate(
        QStringLiteral("appstreamcli"),
        {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
         installed(QStringLiteral("share/metainfo/") + AppId + QStringLiteral(".metainfo.xml"))});
    EXPECT_EQ(metaCode, 0) << metaOutput.constData();
    EXPECT_FALSE(metaOutput.contains("W:") || metaOutput.contains("I:") ||
                 metaOutput.contains("P:") || metaOutput.contains("E:"))
        << metaOutput.constData();
}

// The installed program, started as a user would from the menu (offscreen here), finds its
// language files and skin in the install tree, keeps its settings in the user's configuration
// folder and captures under the user's videos folder, even when that folder is not there yet.
TEST_F(InstallTree, InstalledProgramFindsItsResourcesAndUsesTheUserFolders) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.path() + QStringLiteral("/.config");
    const QString videos = home.path() + QStringLiteral("/Filme");
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/kavori")));
    {
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    }
    // The user chose French last time.
    const QString settings = config + QStringLiteral("/kavori/Capture.ini");
    {
        IniFile ini(settings);
        ini.writeString(QStringLiteral("General"), QStringLiteral("Language"),
                        QStringLiteral("french.ini"));
        ASSERT_TRUE(ini.flush());
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KAVORI_TEST_DEVICES"), QStringLiteral("1"));
    const QString shot = home.path() + QStringLiteral("/home.png");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    // Shows the Home page, saves it as a picture and closes as the Close button does.
    program.start(installed(QStringLiteral("bin/kavori")),
                  {QStringLiteral("--no-splash"), QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(program.waitForFinished(120'000)) << program.readAll().constData();
    const QByteArray output = program.readAll();
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(program.exitCode(), 0) << output.constData();

    // The prefix of captured files comes from the language file: the French one was found.
    const IniFile saved(settings);
    const auto value = [&](const char* section, const char* key) {
        return saved.readString(QLatin1String(section), QLatin1String(key), {}).toStdString();
    };
    EXPECT_EQ(value("Shot", "ShotFrame"), (QStringLiteral("Fichier")).toStdString());
    EXPECT_EQ(value("General", "Language"), (QStringLiteral("french.ini")).toStdString());
    EXPECT_EQ(value("General", "StoragePath"), (videos + QStringLiteral("/Kavori/")).toStdString());
    for (const char* folder : {"DV/Default", "TV/Default", "OtherDevices/Default"})
        EXPECT_TRUE(QFileInfo(videos + QStringLiteral("/Kavori/") + QLatin1String(folder)).isDir())
            << folder;
    // Nothing was written into the install tree.
    for (const char* place : {"bin/Capture.ini", "share/kavori/Capture.ini"})
        EXPECT_FALSE(QFileInfo::exists(installed(QLatin1String(place)))) << place;

    // The skin was found: the window shows the skin's background wherever no control covers it.
    const QImage window = QImage(shot).convertToFormat(QImage::Format_RGB32);
    const QImage background = QImage(installed(QStringLiteral("share/kavori/skin/imgMain.bmp")))
                                  .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(window.size(), QSize(640, 480)) << output.constData();
    ASSERT_EQ(background.size(), QSize(640, 480));
    int same = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (window.pixel(x, y) == background.pixel(x, y))
                ++same;
    EXPECT_GT(same, 640 * 480 / 2) << same;
}

} // namespace
