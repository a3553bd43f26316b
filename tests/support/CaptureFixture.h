#pragma once

#include "platform/capture/CaptureEngine.h"

#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// An engine on the simulated devices with a fresh storage folder; small frames keep the
// tests quick on a slow machine.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects a device by name; fails the test when it is not listed.
    void selectVideo(const QString& name);
    void selectAudio(const QString& name);

    // Records until the recording holds seconds of stream, then stops. The file the program
    // knows, and the recorded time at the stop (seconds).
    struct Recorded {
        QString fileName;
        double seconds = 0;
        bool success = false;
    };
    Recorded record(double seconds);

    // Starts a recording the engine is to give up on, at the start or soon after: the fault
    // it names (None when it never gave up).
    RecordingFault startAndAwaitFault();

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    QTemporaryDir m_dir;
    std::unique_ptr<CaptureEngine> engine;
};
