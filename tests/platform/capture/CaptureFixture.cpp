/*
 * Shared fixture for the capture tests. SetUp gives each test a fresh engine that stores into the
 * test's temporary folder, at 30 frames a second and 320x240, with sound off, on the simulated
 * camera. TearDown destroys that engine and then clears the simulated devices' fault settings, so
 * none carry into the next test. record and startAndAwaitFault drive the engine through signal
 * spies and wait on its signals.
 */
#include "CaptureFixture.h"

#include "platform/devices/simulated/SimulatedDevices.h"
#include "support/TestSupport.h"

#include <cstdio>

void CaptureTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    engine = std::make_unique<CaptureEngine>();
    // The engine's own log goes with the test output, for the reader of a failed run.
    QObject::connect(engine.get(), &CaptureEngine::OnLog, [](const QString& message) {
        std::fprintf(stderr, "[engine] %s\n", qPrintable(message));
    });
    engine->setStoragePath(folder());
    CaptureSettings settings = engine->settings();
    settings.FrameRate = 30;
    settings.AudioRecording = false;
    engine->setSettings(settings);
    engine->setVideoSize(QSize(320, 240));
    selectVideo(QStringLiteral("Kavori Test Camera"));
}

void CaptureTest::TearDown() {
    // The engine goes first, so no running pipeline is left using the device settings being reset.
    engine.reset();
    SimulatedDevices::setFailAfterFrames(0);
    SimulatedDevices::setStall({});
}

void CaptureTest::selectVideo(const QString& name) {
    const int index = engine->VideoDeviceIndex(name);
    ASSERT_GE(index, 0) << name.toStdString();
    engine->setVideoDevice(index);
}

void CaptureTest::selectAudio(const QString& name) {
    const int index = engine->AudioDeviceIndex(name);
    ASSERT_GE(index, 0) << name.toStdString();
    engine->setAudioDevice(index);
}

CaptureTest::Recorded CaptureTest::record(double seconds) {
    Recorded result;
    QSignalSpy started(engine.get(), &CaptureEngine::OnRecordingStarted);
    QSignalSpy completed(engine.get(), &CaptureEngine::OnRecordingCompleted);
    EXPECT_TRUE(engine->StartRecording());
    EXPECT_TRUE(testsupport::waitFor([&] { return started.count() == 1; }));
    // RecordingTime counts in units of 100 ns, so 2.0 seconds waits for 20,000,000.
    const qint64 wanted = qint64(seconds * 1e7);
    EXPECT_TRUE(testsupport::waitFor([&] { return engine->RecordingTime() >= wanted; }));
    // Read back after the wait, this can be somewhat longer than requested.
    result.seconds = engine->RecordingTime() / 1e7;
    engine->StopRecording();
    EXPECT_TRUE(testsupport::waitFor([&] { return completed.count() == 1; }));
    // Without a completion signal the result keeps its defaults: an empty file name and no
    // success.
    if (completed.count() == 1) {
        result.fileName = completed.at(0).at(0).toString();
        result.success = completed.at(0).at(1).toBool();
    }
    return result;
}

// Returns None when the start is refused or when neither signal arrives in time.
RecordingFault CaptureTest::startAndAwaitFault() {
    QSignalSpy startFailed(engine.get(), &CaptureEngine::OnRecordingStartFailed);
    QSignalSpy fault(engine.get(), &CaptureEngine::OnRecordingFault);
    if (!engine->StartRecording())
        return RecordingFault::None;
    if (!testsupport::waitFor([&] { return startFailed.count() + fault.count() > 0; }))
        return RecordingFault::None;
    // A start failure is preferred over a fault; either signal carries the fault as its second
    // argument.
    const QList<QVariant> said = startFailed.isEmpty() ? fault.at(0) : startFailed.at(0);
    return said.at(1).value<RecordingFault>();
}
