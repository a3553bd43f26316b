/*
 * Gives each test its own folder tree under a QTemporaryDir: program (skin and help linked from
 * the build, Lang files copied), config (Capture.ini) and storage. Tests queue ini entries with
 * configure(); create() resets the globals, writes the queued entries, makes the window with the
 * fake library plugged in, and waits until the window reports it is ready. discoverDurationMs
 * reads a recording's length through GStreamer's discoverer.
 */
#include "MainFixture.h"

#include "lang/ResStr.h"
#include "platform/ini/IniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gst/pbutils/pbutils.h>

void MainWindowTest::SetUp() {
    // The temporary folder can fail to be made; every path below depends on it.
    ASSERT_TRUE(root.isValid());
    programFolder = root.path() + QStringLiteral("/program/");
    configFolder = root.path() + QStringLiteral("/config/");
    storage = root.path() + QStringLiteral("/storage/");
    QDir().mkpath(programFolder + QStringLiteral("Lang"));
    QDir().mkpath(configFolder);
    const QString bin = testsupport::binDir() + u'/';
    // Skin and help are linked, not copied, while the Lang files are copied, so a test may add
    // language files without touching the build tree.
    ASSERT_TRUE(QFile::link(bin + QStringLiteral("skin"), programFolder + QStringLiteral("skin")));
    ASSERT_TRUE(QFile::link(bin + QStringLiteral("help"), programFolder + QStringLiteral("help")));
    for (const QString& name : QDir(bin + QStringLiteral("Lang")).entryList({"*.ini"}, QDir::Files))
        QFile::copy(bin + QStringLiteral("Lang/") + name,
                    programFolder + QStringLiteral("Lang/") + name);
    // Queued first, so each test's storage root points into its own folder unless a later
    // configure call changes it.
    configure(QStringLiteral("General"), QStringLiteral("StoragePath"), storage);
    library = nullptr;
}

void MainWindowTest::TearDown() {
    // The window goes first, before the temporary folder it uses is removed along with the other
    // members.
    window.reset();
}

void MainWindowTest::configure(const QString& section, const QString& key, const QString& value) {
    extraConfig.append({section, {key, value}});
}

void MainWindowTest::writeConfig() {
    // Clears the globals and the text table before the paths are fixed and Capture.ini is written,
    // so each window starts only from this test's configuration.
    GlobalVars = TGlobalVars();
    ResetTextTable();
    InitGlobalPaths(programFolder, configFolder);
    IniFile ini(ConfigFile);
    for (const auto& entry : extraConfig)
        ini.writeString(entry.first, entry.second.first, entry.second.second);
    ini.flush();
}

TfrmMain& MainWindowTest::create(bool withLibrary) {
    writeConfig();
    if (withLibrary) {
        // The factory keeps a raw pointer to the fake before handing ownership to the window, so
        // library is valid only while window lives.
        plugins.library = [this](LibraryHost&) {
            auto fake = std::make_unique<FakeLibrary>();
            library = fake.get();
            return std::unique_ptr<MediaLibrary>(std::move(fake));
        };
    }
    window = std::make_unique<TfrmMain>(plugins);
    if (qEnvironmentVariableIsSet("KAVORI_TEST_LOG")) // the engine's own log, when debugging
        QObject::connect(window->VideoGrabber, &CaptureEngine::OnLog,
                         [](const QString& message) { qInfo("engine: %s", qPrintable(message)); });
    window->show();
    // The devices are listed once the window is up.
    EXPECT_TRUE(testsupport::waitFor([this] { return window->IsReady(); }));
    return *window;
}

bool MainWindowTest::waitPreviewing() {
    return testsupport::waitFor([this] { return window->VideoGrabber->IsPreviewing(); });
}

QString MainWindowTest::iniValue(const QString& section, const QString& key) const {
    return IniFile(ConfigFile).readString(section, key, QStringLiteral("<missing>"));
}

qint64 discoverDurationMs(const QString& file) {
    GError* error = nullptr;
    // The discoverer gets a 10-second timeout per file. Any failure, from making it to reading the
    // file, leaves -1.
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return -1;
    }
    gchar* uri = gst_filename_to_uri(QFile::encodeName(file).constData(), nullptr);
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri, &error);
    qint64 result = -1;
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK)
        result = qint64(gst_discoverer_info_get_duration(info) / GST_MSECOND);
    if (info)
        gst_discoverer_info_unref(info);
    g_clear_error(&error);
    g_free(uri);
    g_object_unref(discoverer);
    return result;
}
