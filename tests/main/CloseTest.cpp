/*
 * Checks that every way the main window can end stops a running recording with the file finalised
 * and Capture.ini saved. The first parametrised test closes an in-process window by four paths.
 * The second starts the main_child program with a closing mode, reads its output lines through
 * MainChild, and optionally sends it a signal or runs it on a private X server. It then checks the
 * exit status, that no "_raw" file is left, the poster and the recording's length. A last test
 * kills the X server under a recording child.
 */
#include "MainFixture.h"
#include "support/MediaProbe.h"
#include "support/OwnXServer.h"
#include "support/TestSupport.h"

#include "platform/widgets/PictureButton.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <memory>

namespace {

// Each value is one way the in-process window ends; the switch in the test turns it into an
// action.
enum class ClosePath { CloseButton, WindowManager, EventLoopEnds, WindowDestroyed };

struct CloseCase {
    ClosePath path;
    const char* name;
};

// Each name serves both PrintTo and the generated test-name suffix.
const CloseCase closeCases[] = {{ClosePath::CloseButton, "CloseButton"},
                                {ClosePath::WindowManager, "WindowManagerOrAltF4"},
                                {ClosePath::EventLoopEnds, "EventLoopEnds"},
                                {ClosePath::WindowDestroyed, "WindowDestroyed"}};

// Lets gtest print a case by its name in failure messages rather than as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

class CloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, StopsTheRecordingCleanlyAndSavesCaptureIni) {
    // Mode 0, not the compress-after-recording mode 2 of the process tests.
    configure("Codec", "CompressionMode", "0");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    w.btnODStart->click();
    // FLastRecording gets a name only once the recording has started.
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    // Copied now because the window, and the field with it, is destroyed before the file is
    // checked.
    const QString recording = w.FLastRecording;
    // A second of video, so the file has something to finalise.
    QElapsedTimer recorded;
    recorded.start();
    // The result is ignored; this is only a wait of about a second.
    testsupport::waitFor([&] { return recorded.elapsed() >= 1000; });
    // The value is changed only in memory, so the ini check after the close shows the close path
    // saved the configuration.
    GlobalVars.BitmapOverlayLeft = 123; // reaches the disk only by SaveConfig
    GlobalVars.State(Mode::OD).PathIndex = 0;

    switch (GetParam().path) {
    case ClosePath::CloseButton:
        w.btnClose->click();
        break;
    case ClosePath::WindowManager: {
        // What a window-manager close and Alt+F4 deliver.
        QCloseEvent close;
        QCoreApplication::sendEvent(&w, &close);
        EXPECT_TRUE(close.isAccepted());
        break;
    }
    case ClosePath::EventLoopEnds:
        // A logout or a quit from elsewhere ends the loop: aboutToQuit.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        break;
    case ClosePath::WindowDestroyed:
        // Destroys the window without any close event. The later reset is then a second reset of
        // the already emptied pointer.
        window.reset();
        break;
    }
    // This runs before the window is destroyed in the other three paths, so the save must come
    // from the close itself.
    EXPECT_EQ(iniValue("Overlay", "BitmapOverlayLeft"), QStringLiteral("123"));
    // For the first three paths the window still exists; it is destroyed here before the file is
    // probed.
    window.reset();
    ASSERT_TRUE(QFileInfo::exists(recording)) << recording.toStdString();
    // At least 500 ms out of the roughly one second recorded counts as a finalised, readable file.
    const qint64 duration = discoverDurationMs(recording);
    EXPECT_GE(duration, 500) << "the recording must be finalised and readable";
}

INSTANTIATE_TEST_SUITE_P(MainWindow, CloseTest, ::testing::ValuesIn(closeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The ways a real process ends, each with compress-after-recording ----

namespace {

struct ProcessCloseCase {
    const char* name;
    const char* how;  // main_child's way of closing
    // 0 means the test sends no signal and the child closes itself by its "how".
    int signalNumber; // sent by the test once the child records; 0: none
    bool onX;         // the child runs on an X server of the test's own (a real X connection)
};

// Cases with onX set need a real X connection; the test skips them when Xvfb cannot be started.
const ProcessCloseCase processCloseCases[] = {
    {"CloseButton", "button", 0, false},
    {"WindowManagerWithWaitingWindow", "wm-waiting", 0, false},
    {"WindowManagerWithFullScreenVideo", "wm-fullscreen", 0, false},
    {"WindowManagerClosesFullScreenVideo", "wm-video", 0, false},
    {"Sigterm", "signal", SIGTERM, false},
    {"Sighup", "signal", SIGHUP, false},
    {"WindowManagerWithCaptureSettingOpen", "wm-setting", 0, true},
    {"WindowManagerWithMessageBoxOpen", "wm-message", 0, true},
    {"SigtermWithCaptureSettingOpen", "signal-setting", SIGTERM, true},
};

void PrintTo(const ProcessCloseCase& c, std::ostream* os) {
    *os << c.name;
}

// The program's main window in a process of its own, its output read line by line.
class MainChild {
public:
    // Only stdout is read as lines; stderr is forwarded to the test's own stderr. With an X
    // server, the child gets its environment so it connects to that display.
    MainChild(const QString& programFolder, const QString& configFolder, const QString& how,
              const OwnXServer* x = nullptr) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (x)
            process.setProcessEnvironment(x->environment());
        process.start(testsupport::binDir() + QStringLiteral("/main_child"),
                      {programFolder, configFolder, how});
    }
    // Kills a child still running, for example after a failed assertion, and waits up to 10 s so
    // no process outlives the test.
    ~MainChild() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // True once a line starting with prefix has arrived.
    bool saw(const QString& prefix) {
        // Drains only complete lines. A "started " line also records the recording's path: mid(8)
        // drops the eight characters of "started ", so "started /r/a.avi" gives "/r/a.avi".
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("started ")))
                recording = line.mid(8);
            lines << line;
        }
        // Searches every line gathered so far, so a prefix seen on an earlier call still counts.
        for (const QString& line : std::as_const(lines))
            if (line.startsWith(prefix))
                return true;
        return false;
    }
    // Returns the first matching line already collected, or a null QString. It reads nothing new,
    // so saw() must have run first.
    QString line(const QString& prefix) const {
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                return line;
        return QString();
    }
    QProcess process;
    QStringList lines;
    QString recording;
};

class ProcessCloseTest : public MainWindowTest,
                         public ::testing::WithParamInterface<ProcessCloseCase> {};

} // namespace

TEST_P(ProcessCloseTest, EndsTheProcessWithTheRecordingCompleteUnderItsFinalName) {
    const ProcessCloseCase& c = GetParam();
    // Compression after recording. writeConfig puts it on disk because the child reads the config
    // folder.
    configure("Codec", "CompressionMode", "2");
    writeConfig();
    std::unique_ptr<OwnXServer> x;
    if (c.onX) {
        x = std::make_unique<OwnXServer>();
        if (!x->isRunning())
            GTEST_SKIP() << "Xvfb is not installed";
    }
    MainChild child(programFolder, configFolder, QString::fromLatin1(c.how), x.get());
    ASSERT_TRUE(child.process.waitForStarted());
    // The child may report "closing" before "recording", so either one ends the wait of up to 60
    // s.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return child.saw(QStringLiteral("closing")) || child.saw(QStringLiteral("recording"));
        },
        std::chrono::seconds(60)))
        << "the child never recorded";
    const QString closing = child.line(QStringLiteral("closing"));
    // In the wm-waiting mode the close must arrive while the second pass is running and a waiting
    // window is shown.
    if (QLatin1String(c.how) == QLatin1String("wm-waiting")) {
        EXPECT_TRUE(closing.contains(QLatin1String("reencoding=1")) &&
                    closing.contains(QLatin1String("waiting=1")))
            << closing.toStdString();
    } else if (QLatin1String(c.how).startsWith(QLatin1String("wm-full")) ||
               QLatin1String(c.how) == QLatin1String("wm-video")) {
        EXPECT_TRUE(closing.contains(QLatin1String("fullscreen=1"))) << closing.toStdString();
    }
    if (c.onX) {
        // The dialog flag is read from the closing line, or from the recording line when the child
        // printed no closing line.
        const QString said = closing.isEmpty() ? child.line(QStringLiteral("recording")) : closing;
        EXPECT_TRUE(said.contains(QLatin1String("dialog=1"))) << said.toStdString();
    }
    // For the signal modes the child does not close itself; the test sends the signal once it
    // records.
    if (c.signalNumber != 0)
        ::kill(pid_t(child.process.processId()), c.signalNumber);

    // The second pass of 1.5 s of video takes a moment; the bound is for a process that never
    // ends at all.
    ASSERT_TRUE(child.process.waitForFinished(90000)) << "the process outlived its window";
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.process.exitCode(), 0);

    ASSERT_FALSE(child.recording.isEmpty());
    const QFileInfo recording(child.recording);
    const QStringList left = recording.dir().entryList(QDir::Files);
    // No file whose name contains "_raw" may remain beside the recording; the folder listing is
    // printed on failure.
    EXPECT_TRUE(left.filter(QStringLiteral("_raw")).isEmpty()) << left.join(u' ').toStdString();
    ASSERT_TRUE(recording.isFile()) << "files left: " << left.join(u' ').toStdString();
    // The poster's name is the recording's complete base name with ".jpg".
    EXPECT_TRUE(QFileInfo::exists(recording.path() + u'/' + recording.completeBaseName() +
                                  QStringLiteral(".jpg")))
        << "the poster";
    // ffprobe is checked only where it is installed; the discover probe below always runs.
    const MediaInfo ff = ffprobe(child.recording);
    if (ff.available) {
        EXPECT_TRUE(ff.ok) << ff.error.toStdString();
        EXPECT_GE(ff.duration, 1.4);
        EXPECT_EQ(ff.videoStreams, 1);
    }
    const MediaInfo gst = discover(child.recording);
    EXPECT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_GE(gst.duration, 1.4);
    // The child's Capture.ini must hold 123 after it ends, showing the configuration was saved on
    // this path too.
    EXPECT_EQ(iniValue("Overlay", "BitmapOverlayLeft"), QStringLiteral("123"));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, ProcessCloseTest, ::testing::ValuesIn(processCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The X server goes away while the program records on it (the display closed, the server
// crashed): the program ends by itself, as Qt makes it, with the recording finalised under
// its final name and Capture.ini saved.
TEST_F(MainWindowTest, LostXServerEndsTheProgramWithTheRecordingFinalised) {
    configure("Codec", "CompressionMode", "0");
    writeConfig();
    OwnXServer x;
    if (!x.isRunning())
        GTEST_SKIP() << "Xvfb is not installed";
    // The "signal" mode is used, but no signal is sent; the X server is killed instead.
    MainChild child(programFolder, configFolder, QStringLiteral("signal"), &x);
    ASSERT_TRUE(child.process.waitForStarted());
    ASSERT_TRUE(testsupport::waitFor([&] { return child.saw(QStringLiteral("recording")); },
                                     std::chrono::seconds(60)))
        << "the child never recorded";
    x.kill();

    ASSERT_TRUE(child.process.waitForFinished(90000)) << "the process outlived its display";
    // NormalExit means the process ended by itself rather than crashing.
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit) << "ended, not crashed";
    ASSERT_FALSE(child.recording.isEmpty());
    ASSERT_TRUE(QFileInfo(child.recording).isFile());
    const MediaInfo ff = ffprobe(child.recording);
    if (ff.available) {
        EXPECT_TRUE(ff.ok) << ff.error.toStdString();
        // statedDuration is the length written in the file's index, not a length measured by
        // reading it.
        EXPECT_GE(ff.statedDuration, 1.4) << "the index states the length";
    }
    const MediaInfo gst = discover(child.recording);
    EXPECT_TRUE(gst.ok) << gst.error.toStdString();
    EXPECT_GE(gst.duration, 1.4);
    EXPECT_EQ(iniValue("Overlay", "BitmapOverlayLeft"), QStringLiteral("123"));
}
