/*
 * Sets up the folder tree and the window the library tests run on. SetUp creates program, config,
 * storage, data and cache folders in a temporary root and points the XDG data and cache homes
 * there. create() then resets global state, writes the storage root into the config file and
 * builds the window with a MainLibrary whose prompts come from the script.
 * ScriptedPrompts::prompts turns the script into callbacks that pop answers and record what was
 * shown. writeVideo makes short test clips through GStreamer.
 */
#include "LibraryFixture.h"

#include "core/Config.h"
#include "lang/ResStr.h"
#include "main/MainPlugins.h"
#include "platform/ini/IniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gst/gst.h>

LibraryPrompts ScriptedPrompts::prompts() {
    LibraryPrompts p;
    // Returns the next queued answer. An empty queue and "<cancel>" both give nullopt, so a script
    // that runs out acts as a cancel.
    auto next = [this]() -> std::optional<QString> {
        if (answers.isEmpty())
            return std::nullopt;
        const QString answer = answers.takeFirst();
        if (answer == QLatin1String("<cancel>"))
            return std::nullopt;
        return answer;
    };
    p.inputText = [this, next](const QString& title, const QString& prompt, const QString& text) {
        inputCaptions << title + u'|' + prompt;
        asked << QStringLiteral("input:") + text;
        return next();
    };
    p.rename = [this, next](const QString& name) {
        asked << QStringLiteral("rename:") + name;
        return next();
    };
    // Any box with a Yes button counts as a confirmation answered from confirmAnswer; every other
    // box is noted as a message and closed with Ok.
    p.messages.exec = [this](QWidget*, const MessageBoxes::Message& box) {
        if (box.buttons & QMessageBox::Yes) {
            asked << QStringLiteral("confirm:") + box.text;
            return confirmAnswer ? QMessageBox::Yes : QMessageBox::No;
        }
        messages << box.text;
        return QMessageBox::Ok;
    };
    // Posted boxes need no answer and are only noted.
    p.messages.post = [this](QWidget*, const MessageBoxes::Message& box, Qt::WindowModality) {
        messages << box.text;
    };
    return p;
}

void LibraryTest::SetUp() {
    ASSERT_TRUE(root.isValid());
    programFolder = root.path() + QStringLiteral("/program/");
    configFolder = root.path() + QStringLiteral("/config/");
    storage = root.path() + QStringLiteral("/storage/");
    dataHome = root.path() + QStringLiteral("/data");
    cacheHome = root.path() + QStringLiteral("/cache");
    QDir().mkpath(programFolder + QStringLiteral("Lang"));
    QDir().mkpath(configFolder);
    QDir().mkpath(dataHome);
    QDir().mkpath(cacheHome);
    // Sends the desktop trash and the thumbnail cache into the test folder; trashed() reads
    // dataHome/Trash/files.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
    const QString bin = testsupport::binDir() + u'/';
    // The skin folder is linked, not copied; the language files are copied so LoadLanguage finds
    // them in programFolder/Lang.
    ASSERT_TRUE(QFile::link(bin + QStringLiteral("skin"), programFolder + QStringLiteral("skin")));
    for (const QString& name : QDir(bin + QStringLiteral("Lang")).entryList({"*.ini"}, QDir::Files))
        QFile::copy(bin + QStringLiteral("Lang/") + name,
                    programFolder + QStringLiteral("Lang/") + name);
}

void LibraryTest::TearDown() {
    // The window goes before the fixture's members, such as the temporary root, are destroyed.
    window.reset();
}

TfrmMain& LibraryTest::create() {
    // Fresh global state and text table for each window, so settings and a language loaded earlier
    // do not carry over.
    GlobalVars = TGlobalVars();
    ResetTextTable();
    InitGlobalPaths(programFolder, configFolder);
    {
        // Scoped so the ini is flushed and closed before the window reads the config.
        IniFile ini(ConfigFile);
        ini.writeString(QStringLiteral("General"), QStringLiteral("StoragePath"), storage);
        ini.flush();
    }
    MainPlugins plugins;
    // Keeps a raw pointer to the library for the tests; the window owns it through the returned
    // unique_ptr.
    plugins.library = [this](LibraryHost& host) -> std::unique_ptr<MediaLibrary> {
        auto made = std::make_unique<MainLibrary>(host, script.prompts());
        lib = made.get();
        return made;
    };
    window = std::make_unique<TfrmMain>(plugins);
    window->show();
    return *window;
}

QStringList LibraryTest::captions() const {
    QStringList result;
    for (int i = 0; i < lib->imvViewer->count(); ++i)
        result << lib->imvViewer->caption(i);
    return result;
}

QStringList LibraryTest::trashed() const {
    return QDir(dataHome + QStringLiteral("/Trash/files"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool writeVideo(const QString& path, int frames) {
    QDir().mkpath(QFileInfo(path).path());
    // The frame count sets the length: 12 frames at 25 per second last about half a second.
    const QString description =
        QStringLiteral("videotestsrc num-buffers=%1 ! video/x-raw,width=160,height=120,"
                       "framerate=25/1 ! jpegenc ! avimux ! filesink name=out")
            .arg(frames);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(out, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits up to 30 seconds for end of stream or an error. Only end of stream counts as success;
    // a timeout leaves message null and returns false.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}
