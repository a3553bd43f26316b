#include "MainFixture.h"
#include "support/TestSupport.h"

#include "platform/widgets/PictureButton.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

enum class ClosePath { CloseButton, WindowManager, EventLoopEnds, WindowDestroyed };

struct CloseCase {
    ClosePath path;
    const char* name;
};

const CloseCase closeCases[] = {{ClosePath::CloseButton, "CloseButton"},
                                {ClosePath::WindowManager, "WindowManagerOrAltF4"},
                                {ClosePath::EventLoopEnds, "EventLoopEnds"},
                                {ClosePath::WindowDestroyed, "WindowDestroyed"}};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

class CloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, StopsTheRecordingCleanlyAndSavesCaptureIni) {
    configure("Codec", "CompressionMode", "0");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    const QString recording = w.FLastRecording;
    // A second of video, so the file has something to finalise.
    QElapsedTimer recorded;
    recorded.start();
    testsupport::waitFor([&] { return recorded.elapsed() >= 1000; });
    GlobalVars.BitmapOverlayLeft = 123; // reaches the disk only by SaveConfig
    GlobalVars.OD_PathIndex = 0;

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
        window.reset();
        break;
    }
    EXPECT_EQ(iniValue("Overlay", "BitmapOverlayLeft"), QStringLiteral("123"));
    window.reset();
    ASSERT_TRUE(QFileInfo::exists(recording)) << recording.toStdString();
    const qint64 duration = discoverDurationMs(recording);
    EXPECT_GE(duration, 500) << "the recording must be finalised and readable";
}

INSTANTIATE_TEST_SUITE_P(MainWindow, CloseTest, ::testing::ValuesIn(closeCases),
                         [](const auto& info) { return std::string(info.param.name); });
