/*
 * Drives the settings dialog, the capture settings dialog and the ASF profile dialog through the
 * real main window. It checks that their choices reach the capture engine, the recorded files and
 * the saved ini. whileModal answers a dialog from a timer while the click that opens it is still
 * blocked in the dialog's modal loop. probe, streamOf and packetBitRate read a recorded file back
 * through ffprobe's JSON output. The fixture installs the program's default dialog factories, so
 * the real dialogs open.
 */
#include "MainFixture.h"
#include "app/StartupPlugins.h"
#include "dialogs/FormASFSetting.h"
#include "dialogs/FormCaptureSetting.h"
#include "dialogs/FormSetting.h"
#include "platform/capture/output/AsfProfiles.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

// Runs answer on the first modal dialog of type D that comes up while body runs. Any other
// message box that comes up is a failure: it is closed and its text reported, so that an
// unexpected warning shows in the test's output instead of blocking the test until it times out.
template <typename D>
void whileModal(const std::function<void(D&)>& answer, const std::function<void()>& body) {
    // A timer fires inside the modal dialog's own event loop, so it keeps polling while body is
    // blocked.
    QTimer poll;
    bool answered = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Message boxes are checked before the answered flag, so a warning raised even after the
        // answer still fails the test instead of hanging it.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ADD_FAILURE() << "unexpected message: " << box->text().toStdString();
            box->reject();
            return;
        }
        if (answered)
            return;
        if (auto* dialog = qobject_cast<D*>(modal)) {
            // Set before answer runs: answer may open a nested modal dialog whose loop fires this
            // timer again, and the flag keeps this dialog from being answered twice.
            answered = true;
            answer(*dialog);
        }
    });
    poll.start(20);
    body();
    poll.stop();
    // Fails when body returned without the expected dialog ever showing.
    EXPECT_TRUE(answered);
}

// ffprobe's view of a file: its streams and packets.
QJsonObject probe(const QString& file) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-show_streams", "-show_packets", "-show_entries",
                   "packet=codec_type,size,pts_time:stream=codec_type,codec_name,width,height,"
                   "bit_rate,channels,r_frame_rate",
                   "-of", "json", file});
    // On a one-minute timeout the result is an empty object, so stream lookups come back empty and
    // the expectations fail rather than crash.
    if (!ffprobe.waitForFinished(60000))
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// The first stream of the given codec_type, or an empty object when there is none.
QJsonObject streamOf(const QJsonObject& info, const char* type) {
    for (const QJsonValue& s : info.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == QLatin1String(type))
            return s.toObject();
    return {};
}

// Bits per second of one stream's packets over the time they span.
double packetBitRate(const QJsonObject& info, const char* type) {
    qint64 bytes = 0;
    // first < 0 marks that no packet of the type has been seen yet.
    double first = -1, last = 0;
    for (const QJsonValue& v : info.value("packets").toArray()) {
        const QJsonObject p = v.toObject();
        if (p.value("codec_type").toString() != QLatin1String(type))
            continue;
        // In ffprobe's JSON, size and pts_time are strings, hence the conversions.
        bytes += p.value("size").toString().toLongLong();
        const double t = p.value("pts_time").toString().toDouble();
        if (first < 0)
            first = t;
        last = t;
    }
    // Example: 250,000 bytes between pts 0.0 and 2.0 give 250000*8/2 = 1,000,000 bit/s. With no
    // packets, or only one distinct time, the span is empty and 0 is returned.
    return last > first ? bytes * 8.0 / (last - first) : 0;
}

} // namespace

class SettingsDialogsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        const MainPlugins program = DefaultMainPlugins();
        // Only these two factories are replaced; the rest of the fixture's plugins stay as
        // MainWindowTest set them.
        plugins.settingDialog = program.settingDialog;
        plugins.captureSettingDialog = program.captureSettingDialog;
    }
};

TEST_F(SettingsDialogsTest, CaptureSettingOkAppliesAndMovesTheStorageRoot) {
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    const QString newRoot = root.path() + QStringLiteral("/elsewhere/");
    whileModal<TfrmCaptureSetting>(
        [&](TfrmCaptureSetting& d) {
            EXPECT_FALSE(d.chkNativeFormat->isVisible()) << "OD mode";
            d.chkEnableAutoShot->setChecked(true);
            d.trkVolume->setValue(10000);
            // The path ends in a slash; the checks below compare it as is and append mode
            // subfolders to it.
            d.txtStoragePath->setText(newRoot);
            d.btnOK->click();
        },
        [&] { w.btnODCaptureSetting->click(); });
    EXPECT_TRUE(GlobalVars.EnableAutoShotFrame);
    EXPECT_TRUE(w.tmrAutoShotFrame->isActive());
    EXPECT_EQ(w.VideoGrabber->settings().AudioInputLevel, 10000);
    EXPECT_EQ(GlobalVars.StoragePath, newRoot);
    // The engine's folder is the new root plus the OD mode's subfolder.
    EXPECT_EQ(w.VideoGrabber->StoragePath(), newRoot + QStringLiteral("OtherDevices/Default/"));
    // Moving the root also creates the DV mode's folder, not only the folder of the current mode.
    EXPECT_TRUE(QFileInfo(newRoot + QStringLiteral("DV/Default")).isDir());

    // Cancel changes nothing, and the timer follows the (unchanged) switch.
    whileModal<TfrmCaptureSetting>(
        [&](TfrmCaptureSetting& d) {
            d.chkEnableAutoShot->setChecked(false);
            d.btnCancel->click();
        },
        [&] { w.btnODCaptureSetting->click(); });
    EXPECT_TRUE(GlobalVars.EnableAutoShotFrame);
    EXPECT_TRUE(w.tmrAutoShotFrame->isActive());

    // The ini is read only after closing, since the values are checked as saved.
    w.ActionCloseExecute();
    EXPECT_EQ(iniValue("General", "StoragePath"), newRoot);
    EXPECT_EQ(iniValue("Capture", "EnableAutoShotFrame"), QStringLiteral("1"));
    EXPECT_EQ(iniValue("Capture", "AudioInputLevel"), QStringLiteral("10000"));
}

class SettingsRecordingTest : public SettingsDialogsTest {
protected:
    // Records about two seconds in the other-devices mode; the file, once it is complete.
    QString recordTwoSeconds(TfrmMain& w) {
        w.FLastRecording.clear();
        w.btnODStart->click();
        // An empty result means the recording never started or never returned to previewing;
        // callers then fail on the suffix check.
        if (!testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }))
            return {};
        const QString file = w.FLastRecording;
        QElapsedTimer recorded;
        recorded.start();
        // Waits about 2 s of wall-clock time; the 5 s bound only matters if the loop stalls.
        testsupport::waitFor([&] { return recorded.elapsed() >= 2000; }, std::chrono::seconds(5));
        w.btnODStart->click();
        // Stopping must bring the engine back to previewing, within 60 s.
        if (!testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); },
                                  std::chrono::seconds(60)))
            return {};
        return file;
    }
};

TEST_F(SettingsRecordingTest, CodecAndContainerChosenInTheDialogReachTheRecording) {
    if (testsupport::findTool(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    configure("Codec", "CompressionMode", "1"); // on the fly: the file is final at once
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());

    // AVI with another video codec than the first one.
    const int mpeg4 = EncoderRegistry::indexOfVideo(QStringLiteral("avenc_mpeg4"));
    ASSERT_GE(mpeg4, 0) << "gst-libav's MPEG-4 encoder";
    whileModal<TfrmSetting>(
        [&](TfrmSetting& d) {
            // The first codec-type button with an explicit video codec gives an AVI file, which is
            // checked below.
            d.tabCodec->rdgCodecType0->click();
            d.tabCodec->cmbVideoCodec->setCurrentIndex(mpeg4);
            d.btnOK->click();
        },
        [&] { w.ActionSettings->trigger(); });
    const QString avi = recordTwoSeconds(w);
    ASSERT_TRUE(avi.endsWith(QStringLiteral(".avi"))) << avi.toStdString();
    const QJsonObject aviInfo = probe(avi);
    EXPECT_EQ(streamOf(aviInfo, "video").value("codec_name").toString(), QStringLiteral("mpeg4"));

    // ASF with the second profile chosen in the Windows Media dialog.
    const AsfProfile& profile = AsfProfiles::all()[1];
    whileModal<TfrmSetting>(
        [&](TfrmSetting& d) {
            d.tabCodec->rdgCodecType1->click();
            // Nested whileModal: the profile dialog opens from inside the settings dialog's
            // answer, and the outer poll skips it because its dialog is already answered.
            whileModal<TfrmASFSetting>(
                [&](TfrmASFSetting& asf) {
                    // The row is clicked at its centre, so the profile is picked through the
                    // list's own click handling.
                    const QRect row = asf.lstProfile->visualItemRect(asf.lstProfile->item(1));
                    QTest::mouseClick(asf.lstProfile->viewport(), Qt::LeftButton, {}, row.center());
                    asf.btnOK->click();
                },
                [&] { d.tabCodec->btnASFSetting->click(); });
            d.btnOK->click();
        },
        [&] { w.ActionSettings->trigger(); });
    EXPECT_EQ(w.VideoGrabber->settings().ASFProfile, 1);
    const QString asf = recordTwoSeconds(w);
    ASSERT_TRUE(asf.endsWith(QStringLiteral(".asf"))) << asf.toStdString();
    const QJsonObject info = probe(asf);
    const QJsonObject video = streamOf(info, "video");
    EXPECT_EQ(video.value("codec_name").toString(), QStringLiteral("wmv2"));
    EXPECT_EQ(video.value("width").toInt(), profile.width);
    EXPECT_EQ(video.value("height").toInt(), profile.height);
    // The encoder's rate control lands near the profile's bit rate, far below the 2 Mbit/s
    // used without a profile.
    const double videoRate = packetBitRate(info, "video");
    EXPECT_GT(videoRate, profile.videoBitRate * 0.3);
    EXPECT_LT(videoRate, profile.videoBitRate * 2.0);
    const QJsonObject audio = streamOf(info, "audio");
    // The file may have no audio stream; the audio checks run only when one is present.
    if (!audio.isEmpty()) {
        EXPECT_EQ(audio.value("codec_name").toString(), QStringLiteral("wmav2"));
        EXPECT_EQ(audio.value("bit_rate").toString().toInt(), profile.audioBitRate);
        EXPECT_EQ(audio.value("channels").toInt(), profile.audioChannels);
    }
    std::printf("ASF profile %d: video %.0f bit/s (profile %d), audio stream %s\n", 1, videoRate,
                profile.videoBitRate, audio.isEmpty() ? "none" : "present");

    w.ActionCloseExecute();
    // The last dialog chose type 1, while the MPEG-4 index from the first dialog is still saved as
    // VideoCodec.
    EXPECT_EQ(iniValue("Codec", "CodecType"), QStringLiteral("1"));
    EXPECT_EQ(iniValue("Codec", "VideoCodec"), QString::number(mpeg4));
    EXPECT_EQ(iniValue("ASF", "Profile"), QStringLiteral("1"));
}
