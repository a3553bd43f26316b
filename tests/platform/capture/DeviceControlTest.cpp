/*
 * Checks that the capture engine's device controls act on simulated devices: camera picture
 * controls, size and format changes, tuner channels and scans, and audio input choice. Each test's
 * effect is measured on frames taken from the engine's display with four pixel metrics: mean luma,
 * colourfulness, bar edges and roughness. The fixture puts the simulated camera, tuner and
 * microphone back to plugged-in defaults before and after every test, so an unplugged or refusing
 * device never carries over. frameWhere polls the display until a frame meets a predicate, so
 * picture changes that arrive a few frames late still pass.
 */
#include "CaptureFixture.h"

#include "platform/capture/pipeline/VideoDisplay.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/VirtualMixer.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"
#include "support/TestSupport.h"

#include <QColor>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Averages qGray (0 to 255) over every pixel, so an all-white frame gives 255 and an all-black one
// 0.
double meanLuma(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

// Mean spread between the largest and the smallest colour channel: 0 for a grey picture.
double colourfulness(const QImage& image) {
    double sum = 0;
    // Only the bottom half is read: for a height of 240 that is rows 120 to 239, and the divisor
    // below is width × 120.
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum +=
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
        }
    return sum / (image.width() * (image.height() - image.height() / 2));
}

// Colour changes along the row in the middle of the colour bars: fewer when zoomed in.
int barEdges(const QImage& image) {
    // Counts places where the summed red, green and blue difference between neighbours exceeds 60,
    // so small noise is not counted as an edge.
    const int y = image.height() / 2;
    int edges = 0;
    for (int x = 1; x < image.width(); ++x) {
        const QColor a = image.pixelColor(x - 1, y), b = image.pixelColor(x, y);
        if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                std::abs(a.blue() - b.blue()) >
            60)
            ++edges;
    }
    return edges;
}

// Mean difference between horizontal neighbours in a band across the colour bars (below the
// text, above the test pattern's own noise block): snow is rough, colour bars are smooth.
double roughness(const QImage& image) {
    double sum = 0;
    int n = 0;
    // For a height of 240 the band is rows 96 to 143; n counts every neighbour pair read, so the
    // result is the mean step per pair.
    for (int y = image.height() * 2 / 5; y < image.height() * 3 / 5; ++y)
        for (int x = 1; x < image.width(); ++x, ++n)
            sum += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
    return sum / n;
}

// The simulated devices are reached through static SimulatedDevices calls, so a state change made
// in one test stays unless this fixture undoes it.
class DeviceControlTest : public CaptureTest {
protected:
    // The reset runs before CaptureTest::SetUp, so whatever the base fixture sets up finds the
    // camera and tuner plugged in and at their default values.
    void SetUp() override {
        for (auto id : {SimulatedDevices::Id::Camera, SimulatedDevices::Id::Tuner}) {
            SimulatedDevices::node(id)->setUnplugged(false);
            SimulatedDevices::node(id)->reset();
        }
        microphone()->reset();
        CaptureTest::SetUp();
    }
    // Repeated after the base teardown, so a test that unplugs a device or refuses writes leaves
    // nothing behind for the next test.
    void TearDown() override {
        CaptureTest::TearDown();
        for (auto id : {SimulatedDevices::Id::Camera, SimulatedDevices::Id::Tuner}) {
            SimulatedDevices::node(id)->setUnplugged(false);
            SimulatedDevices::node(id)->reset();
        }
        microphone()->reset();
    }
    static std::shared_ptr<VirtualMixer> microphone() {
        return SimulatedDevices::mixer(SimulatedDevices::Id::Microphone);
    }

    // The first frame shown after the call that satisfies pred, or a null image.
    QImage frameWhere(const std::function<bool(const QImage&)>& pred) {
        QImage frame;
        const bool found = testsupport::waitFor([&] {
            frame = engine->display()->takeFrame();
            return !frame.isNull() && pred(frame);
        });
        return found ? frame : QImage();
    }
    QImage nextFrame() {
        return frameWhere([](const QImage&) { return true; });
    }
    // ASSERT in a void helper only leaves the helper, so callers keep running after a failure here
    // and must check their own results.
    void startPreview() {
        QSignalSpy started(engine.get(), &CaptureEngine::OnPreviewStarted);
        ASSERT_TRUE(engine->StartPreview());
        ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    }
};

} // namespace

TEST_F(DeviceControlTest, CameraControlsChangeThePictureLiveWithoutRestartingThePreview) {
    ASSERT_TRUE(engine->HasCameraControls());
    ASSERT_TRUE(engine->HasVideoQualityControls());
    // The spy is made before startPreview, so it counts the first start; the final check of 1
    // proves that no control change restarted the preview.
    QSignalSpy started(engine.get(), &CaptureEngine::OnPreviewStarted);
    startPreview();
    const QImage before = nextFrame();
    ASSERT_FALSE(before.isNull());
    const double luma = meanLuma(before);
    const double colour = colourfulness(before);
    const int edges = barEdges(before);
    // These guards make sure the starting picture is coloured bars, so the later thresholds
    // measure a real change.
    ASSERT_GT(colour, 40);
    ASSERT_GE(edges, 5);

    ASSERT_TRUE(engine->SetVideoQuality(0, 64)); // brightness to its top
    // Brightness must raise mean luma by more than 40 levels; a frame of mean 100 has to reach
    // above 140.
    EXPECT_FALSE(frameWhere([&](const QImage& f) { return meanLuma(f) > luma + 40; }).isNull());
    // Brightness goes back to 0 before saturation is tested, so one change does not mask the
    // other.
    ASSERT_TRUE(engine->SetVideoQuality(0, 0));
    ASSERT_TRUE(engine->SetVideoQuality(3, 0)); // saturation off: grey
    EXPECT_FALSE(frameWhere([](const QImage& f) { return colourfulness(f) < 8; }).isNull());
    ASSERT_TRUE(engine->SetVideoQuality(3, 64));
    ASSERT_TRUE(engine->SetCameraControl(3, 500)); // zoom five times: fewer, wider bars
    // With 10 edges before, a zoomed frame needs 5 or fewer, because wider bars leave fewer colour
    // changes across the row.
    EXPECT_FALSE(frameWhere([&](const QImage& f) { return barEdges(f) <= edges / 2; }).isNull());
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(engine->IsPreviewing());
}

TEST_F(DeviceControlTest, ValuesOutOfRangeAndUnsupportedPropertiesAreRefused) {
    const TDeviceProperty brightness = engine->VideoQuality(0);
    ASSERT_TRUE(brightness.Supported);
    EXPECT_EQ(brightness.Min, -64);
    EXPECT_EQ(brightness.Max, 64);
    // 65 is one above the reported maximum of 64; the value must stay at 0 and the engine must
    // keep an error text.
    EXPECT_FALSE(engine->SetVideoQuality(0, 65));
    EXPECT_FALSE(engine->LastDeviceError().isEmpty());
    EXPECT_EQ(engine->VideoQuality(0).Value, 0);
    EXPECT_FALSE(engine->CameraControl(2).Supported); // roll
    EXPECT_FALSE(engine->CameraControl(5).Supported); // iris
    EXPECT_FALSE(engine->SetCameraControl(2, 0));

    // Unplugged: nothing answers, everything reads unsupported, nothing crashes.
    SimulatedDevices::node(SimulatedDevices::Id::Camera)->setUnplugged(true);
    EXPECT_FALSE(engine->VideoQuality(0).Supported);
    EXPECT_FALSE(engine->SetVideoQuality(0, 10));
    EXPECT_FALSE(engine->HasCameraControls());
}

TEST_F(DeviceControlTest, SizeAndSubtypeChangesRestartThePreviewInTheNewFormat) {
    EXPECT_EQ(engine->VideoSubtypes(), QStringList({"default", "YUYV", "MJPG"}));
    const QStringList sizes = engine->VideoSizes();
    EXPECT_EQ(sizes.first(), QStringLiteral("default"));
    // The preselected size index points at "320x240", which the first frame below has to match.
    EXPECT_EQ(engine->VideoSizeIndex(), sizes.indexOf(QStringLiteral("320x240")));
    QSignalSpy started(engine.get(), &CaptureEngine::OnPreviewStarted);
    startPreview();
    ASSERT_EQ(nextFrame().size(), QSize(320, 240));

    engine->setVideoSizeIndex(sizes.indexOf(QStringLiteral("160x120")));
    // A size change restarts the preview, so the start count goes from 1 to 2.
    ASSERT_TRUE(testsupport::waitFor([&] { return started.count() == 2; }));
    EXPECT_FALSE(frameWhere([](const QImage& f) { return f.size() == QSize(160, 120); }).isNull());

    // MJPG has no 160x120: the size goes back to the device's own.
    engine->setVideoSubtype(2);
    EXPECT_EQ(engine->VideoSubtype(), 2);
    EXPECT_EQ(engine->VideoSizeIndex(), 0);
    EXPECT_EQ(engine->VideoSizes(), sizes); // the same list, whatever the format
    EXPECT_TRUE(engine->IsPreviewing());
    // An index out of range changes nothing.
    engine->setVideoSubtype(3);
    EXPECT_EQ(engine->VideoSubtype(), 2);
    // A size MJPG does not offer takes the format that has it.
    engine->setVideoSizeIndex(sizes.indexOf(QStringLiteral("320x240")));
    // Choosing 320x240 while on MJPG moves the subtype to index 0, "default".
    EXPECT_EQ(engine->VideoSubtype(), 0);
    EXPECT_EQ(engine->VideoSizes().value(engine->VideoSizeIndex()), QStringLiteral("320x240"));
}

TEST_F(DeviceControlTest, TunerShowsBarsOnALockedChannelAndSnowElsewhere) {
    selectVideo(QStringLiteral("Kavori Test Tuner"));
    EXPECT_TRUE(engine->HasVideoInputs());
    EXPECT_TRUE(engine->HasAnalogVideoDecoder());
    EXPECT_EQ(engine->VideoInputs(), QStringList({"Television", "Composite", "S-Video"}));
    engine->setTVCountryCode(1);
    engine->setTVInputType(1);
    engine->setTVChannel(5);
    startPreview();
    // A locked channel shows smooth bars with roughness below 10; the unlocked channel 6 below
    // shows snow above 30.
    EXPECT_FALSE(frameWhere([](const QImage& f) { return roughness(f) < 10; }).isNull());
    engine->setTVChannel(6);
    EXPECT_FALSE(frameWhere([](const QImage& f) { return roughness(f) > 30; }).isNull());
    // The composite input has a picture whatever the tuner does.
    engine->setVideoInput(1);
    // Input 1 is "Composite" in the list above; its bars must come back although the tuner is
    // still on channel 6.
    EXPECT_EQ(engine->VideoInput(), 1);
    EXPECT_FALSE(frameWhere([](const QImage& f) { return roughness(f) < 10; }).isNull());
    // The settings record follows, for Capture.ini.
    EXPECT_EQ(engine->settings().TVChannel, 6);
    EXPECT_EQ(engine->settings().TVInputType, 1);
    EXPECT_EQ(engine->settings().TVCountryCode, 1);
}

TEST_F(DeviceControlTest, ScanOverTheTestTunerFindsExactlyItsLockedChannels) {
    selectVideo(QStringLiteral("Kavori Test Tuner"));
    engine->setTVCountryCode(44);
    engine->setTVInputType(1);
    engine->setTVChannel(21);
    QSignalSpy started(engine.get(), &CaptureEngine::OnTVChannelScanStarted);
    QSignalSpy selected(engine.get(), &CaptureEngine::OnTVChannelSelected);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnTVChannelScanCompleted);
    // Setting the channel fires one OnTVChannelSelected; it is cleared so the spy holds only the
    // scan's selections.
    ASSERT_TRUE(testsupport::waitFor([&] { return selected.count() == 1; })); // the tune
    selected.clear();
    ASSERT_TRUE(engine->StartTVChannelScan());
    ASSERT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    ASSERT_EQ(started.count(), 1);
    // The scan start reports its first and last channel, 21 and 69; stepping through them
    // inclusive gives 69 − 21 + 1 = 49 selections, checked at the end.
    EXPECT_EQ(started.at(0).at(0).toInt(), 21);
    EXPECT_EQ(started.at(0).at(1).toInt(), 69);
    QList<int> locked;
    for (const auto& args : selected)
        if (args.at(0).value<TTVChannelInfo>().SignalLocked)
            locked << args.at(0).value<TTVChannelInfo>().Channel;
    // Only selections reporting a locked signal are kept, in scan order, and they must equal the
    // simulator's locked list for the same settings.
    EXPECT_EQ(locked, SimulatedDevices::lockedChannels(44, 1));
    EXPECT_EQ(selected.count(), 49);
}

TEST_F(DeviceControlTest, DeviceWithoutControlsListsOnlyDefaults) {
    selectVideo(QStringLiteral("Kavori Test Camcorder"));
    EXPECT_EQ(engine->VideoSizes(), QStringList({"default"}));
    EXPECT_EQ(engine->VideoSubtypes(), QStringList({"default"}));
    EXPECT_TRUE(engine->VideoInputs().isEmpty());
    EXPECT_FALSE(engine->HasCameraControls());
    EXPECT_FALSE(engine->CameraControl(3).Supported);
    EXPECT_FALSE(engine->StartTVChannelScan());
    const double rate = engine->CurrentFrameRate();
    // A setFrameRate call on a camcorder has to leave the reported rate as it was.
    engine->setFrameRate(10); // a camcorder keeps its own rate
    EXPECT_EQ(engine->CurrentFrameRate(), rate);
}

TEST_F(DeviceControlTest, AudioInputsAreTheSoundCardsOwnOrComeWithTheTVCard) {
    const auto tunerCard = SimulatedDevices::node(SimulatedDevices::Id::Tuner);
    selectVideo(QStringLiteral("Kavori Test Tuner"));

    // A sound card of its own: its mixer's inputs, whatever the video card has.
    selectAudio(QStringLiteral("Kavori Test Microphone"));
    EXPECT_EQ(engine->AudioInputs(), QStringList({"Microphone", "Line In", "CD"}));
    EXPECT_EQ(engine->AudioInput(), 0);
    EXPECT_TRUE(engine->setAudioInput(2));
    EXPECT_EQ(engine->AudioInput(), 2);
    EXPECT_EQ(microphone()->value(QStringLiteral("Input Source")), 2);
    // The microphone's input choice lands in its mixer's "Input Source" value and leaves the tuner
    // card's own audio input at 0.
    EXPECT_EQ(tunerCard->audioInput(), 0);
    // The microphone lists three inputs, indexes 0 to 2, so 3 and −1 are refused and the choice
    // stays at 2.
    EXPECT_FALSE(engine->setAudioInput(3));
    EXPECT_FALSE(engine->setAudioInput(-1));
    EXPECT_EQ(engine->AudioInput(), 2);

    // The TV card's sound, or no audio device of its own: the card's audio inputs.
    selectAudio(QStringLiteral("Kavori Test Tuner Audio"));
    EXPECT_EQ(engine->AudioInputs(), QStringList({"Tuner", "Line In"}));
    EXPECT_TRUE(engine->setAudioInput(1));
    EXPECT_EQ(tunerCard->audioInput(), 1);
    // With no audio device selected the tuner's inputs still apply, and the microphone mixer keeps
    // the 2 set earlier.
    engine->setAudioDevice(-1);
    EXPECT_EQ(engine->AudioInputs(), QStringList({"Tuner", "Line In"}));
    EXPECT_EQ(engine->AudioInput(), 1);
    EXPECT_EQ(microphone()->value(QStringLiteral("Input Source")), 2);

    // A camera without audio inputs and no sound card: nothing to choose.
    selectVideo(QStringLiteral("Kavori Test Camera"));
    EXPECT_TRUE(engine->AudioInputs().isEmpty());
    EXPECT_EQ(engine->AudioInput(), -1);
    EXPECT_FALSE(engine->setAudioInput(0));

    // The choice is the card's: another engine finds it as it was left.
    selectAudio(QStringLiteral("Kavori Test Microphone"));
    // A fresh engine reads the input from the microphone's mixer, which still holds 2 from earlier
    // in this test.
    CaptureEngine other;
    other.setAudioDevice(other.AudioDeviceIndex(QStringLiteral("Kavori Test Microphone")));
    EXPECT_EQ(other.AudioInput(), 2);
}

TEST_F(DeviceControlTest, ASoundCardThatRefusesOrGoesAwayKeepsItsInputAndSaysWhy) {
    selectAudio(QStringLiteral("Kavori Test Microphone"));
    QSignalSpy logged(engine.get(), &CaptureEngine::OnLog);
    ASSERT_TRUE(engine->setAudioInput(1));

    // From here the mixer rejects writes to "Input Source" with EBUSY; the engine must fail, put
    // the system error text in LastDeviceError and log it.
    microphone()->refuseWrites(QStringLiteral("Input Source"), EBUSY);
    EXPECT_FALSE(engine->setAudioInput(2));
    EXPECT_TRUE(engine->LastDeviceError().contains(QString::fromLocal8Bit(std::strerror(EBUSY))))
        << engine->LastDeviceError().toStdString();
    EXPECT_EQ(engine->AudioInput(), 1);
    EXPECT_GE(logged.count(), 1);

    microphone()->setUnplugged(true);
    // Once unplugged, the sound card lists no inputs, reads −1, and a set fails with the ENODEV
    // error text.
    EXPECT_TRUE(engine->AudioInputs().isEmpty());
    EXPECT_EQ(engine->AudioInput(), -1);
    EXPECT_FALSE(engine->setAudioInput(0));
    EXPECT_TRUE(engine->LastDeviceError().contains(QString::fromLocal8Bit(std::strerror(ENODEV))))
        << engine->LastDeviceError().toStdString();

    microphone()->setUnplugged(false); // plugged in again: answers as it is
    // Nothing in the engine is reset when the card comes back; it reads the mixer again and finds
    // the 1 left there.
    EXPECT_EQ(engine->AudioInput(), 1);
}
