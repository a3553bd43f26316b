/*
 * Checks how the engine lists and classifies capture devices. sortIntoKinds selects every video
 * and audio device in turn and files it as camcorder, tuner or other video, and as tuner audio or
 * other audio. The tests use it to check where the simulated devices land, check name lookup,
 * check that the simulated devices appear only through the environment variable or the
 * command-line option, and check that an engine set up later gives the same lists as one set up at
 * once.
 */
#include "support/CaptureFixture.h"

#include "platform/devices/DeviceEnumerator.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStringList>

namespace {

// dv holds camcorders, tv holds tuners, od holds other video devices; tvAudio and otherAudio split
// the audio devices.
struct Lists {
    QStringList dv, tv, od, tvAudio, otherAudio;
};

// The sorting of devices into kinds that the main window does at start-up.
Lists sortIntoKinds(CaptureEngine& engine) {
    Lists lists;
    for (int i = 0; i < engine.VideoDevicesCount(); ++i) {
        engine.setVideoDevice(i);
        const QString name = engine.VideoDeviceName(i);
        if (engine.IsDVCamcorder())
            lists.dv << name;
        else if (engine.IsTVTunerAvailable())
            lists.tv << name;
        else
            lists.od << name;
    }
    lists.tvAudio = lists.tv;
    for (int i = 0; i < engine.AudioDevicesCount(); ++i) {
        engine.setAudioDevice(i);
        (engine.IsTVAudio() ? lists.tvAudio : lists.otherAudio) << engine.AudioDeviceName(i);
    }
    return lists;
}

} // namespace

TEST_F(CaptureTest, SimulatedDevicesSortIntoTheirKindsAfterTheRealOnes) {
    const Lists lists = sortIntoKinds(*engine);
    ASSERT_FALSE(lists.dv.isEmpty());
    ASSERT_FALSE(lists.tv.isEmpty());
    ASSERT_FALSE(lists.od.isEmpty());
    EXPECT_EQ(lists.dv.last(), QStringLiteral("Kavori Test Camcorder"));
    EXPECT_EQ(lists.tv.last(), QStringLiteral("Kavori Test Tuner"));
    EXPECT_EQ(lists.od.last(), QStringLiteral("Kavori Test Camera"));
    EXPECT_EQ(lists.tvAudio.last(), QStringLiteral("Kavori Test Tuner Audio"));
    EXPECT_TRUE(lists.tvAudio.contains(QStringLiteral("Kavori Test Tuner")));
    EXPECT_EQ(lists.otherAudio.last(), QStringLiteral("Kavori Test Microphone"));
    EXPECT_FALSE(lists.otherAudio.contains(QStringLiteral("Kavori Test Tuner Audio")));
}

TEST_F(CaptureTest, DevicesAreFoundByNameAndUnknownNamesAreNot) {
    for (const QString& name :
         {QStringLiteral("Kavori Test Camcorder"), QStringLiteral("Kavori Test Tuner"),
          QStringLiteral("Kavori Test Camera")}) {
        const int index = engine->VideoDeviceIndex(name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(engine->VideoDeviceName(index), name);
    }
    EXPECT_EQ(engine->VideoDeviceIndex(QStringLiteral("No Such Camera")), -1);
    EXPECT_EQ(engine->AudioDeviceIndex(QStringLiteral("No Such Microphone")), -1);
    // An index one past the last device gives an empty name and no failure.
    EXPECT_EQ(engine->VideoDeviceName(engine->VideoDevicesCount()), QString());
}

TEST(Devices, SimulatedDevicesOnlyWhenAskedFor) {
    // The variable is cleared to take the plain listing; afterwards it holds its old value, or "1"
    // when it had none.
    const QByteArray saved = qgetenv("KAVORI_TEST_DEVICES");
    qunsetenv("KAVORI_TEST_DEVICES");
    // The engine's listing: the machine's devices, then the simulated ones when asked for.
    const auto listing = [] {
        DeviceList list = enumerateCaptureDevices();
        SimulatedDevices::appendTo(list);
        return list;
    };
    const DeviceList without = listing();
    qputenv("KAVORI_TEST_DEVICES", saved.isEmpty() ? QByteArray("1") : saved);
    const DeviceList with = listing();
    for (const CaptureDevice& device : without.video + without.audio)
        EXPECT_FALSE(device.name.startsWith(QLatin1String("Kavori Test")))
            << device.name.toStdString();
    // Exactly three simulated video devices and two simulated audio devices are added.
    EXPECT_EQ(with.video.size(), without.video.size() + 3);
    EXPECT_EQ(with.audio.size(), without.audio.size() + 2);
}

TEST(Devices, TestDevicesOptionOnTheCommandLine) {
    auto listed = [](const QStringList& extra) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable is removed in the child, so only the command-line option can bring in the
        // simulated devices; each run may take up to 60000 ms.
        env.remove(QStringLiteral("KAVORI_TEST_DEVICES"));
        child.setProcessEnvironment(env);
        child.start(testsupport::binDir() + QStringLiteral("/capture_child"),
                    QStringList{QStringLiteral("devices")} + extra);
        EXPECT_TRUE(child.waitForFinished(60000));
        return QString::fromUtf8(child.readAllStandardOutput());
    };
    const QString without = listed({});
    const QString with = listed({QStringLiteral("--test-devices")});
    EXPECT_FALSE(without.contains(QLatin1String("Kavori Test")));
    for (const char* line :
         {"video Kavori Test Camcorder", "video Kavori Test Tuner\n", "video Kavori Test Camera",
          "audio Kavori Test Tuner Audio", "audio Kavori Test Microphone"})
        EXPECT_TRUE(with.contains(QLatin1String(line))) << line;
}

// A program that shows its window first sets the engine up afterwards: on a worker thread, or
// at once when a device is asked for before the worker is done. Either way the engine ends
// with the same devices and encoders as one set up when it was made, and says so once.
TEST_F(CaptureTest, DeferredSetUpListsWhatAnImmediateOneLists) {
    // The reference lists come from the fixture's engine, which is set up when it is made.
    const Lists expected = sortIntoKinds(*engine);
    const int videoEncoders = engine->VideoCompressorsCount();
    const int audioEncoders = engine->AudioCompressorsCount();
    struct Case {
        const char* name;
        bool worker;   // BeginStartUp, then wait for OnStartedUp
        bool askEarly; // a device count asked for before the set-up is done
    };
    // The three cases cover a worker alone, a worker overtaken by an early question, and an early
    // question with no worker.
    for (const Case& c : {Case{"worker", true, false}, Case{"worker, asked early", true, true},
                          Case{"asked first", false, true}}) {
        SCOPED_TRACE(c.name);
        CaptureEngine deferred(nullptr, CaptureEngine::StartUp::Deferred);
        int startedUp = 0;
        QObject::connect(&deferred, &CaptureEngine::OnStartedUp, [&] { ++startedUp; });
        EXPECT_FALSE(deferred.IsStartedUp());
        if (c.worker)
            deferred.BeginStartUp();
        if (c.askEarly) {
            // Asking for a count before set-up is done must give the full count at once, not a
            // partial one.
            EXPECT_EQ(deferred.VideoDevicesCount(), engine->VideoDevicesCount());
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return deferred.IsStartedUp(); }));
        // Any signal still queued from the worker is delivered here, and OnStartedUp must still
        // have fired only once.
        QCoreApplication::processEvents(); // a late word from the worker changes nothing
        EXPECT_EQ(startedUp, 1);
        const Lists lists = sortIntoKinds(deferred);
        EXPECT_EQ(lists.dv, expected.dv);
        EXPECT_EQ(lists.tv, expected.tv);
        EXPECT_EQ(lists.od, expected.od);
        EXPECT_EQ(lists.tvAudio, expected.tvAudio);
        EXPECT_EQ(lists.otherAudio, expected.otherAudio);
        EXPECT_EQ(deferred.VideoCompressorsCount(), videoEncoders);
        EXPECT_EQ(deferred.AudioCompressorsCount(), audioEncoders);
    }
}
