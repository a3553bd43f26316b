#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <atomic>
#include <gst/gst.h>

// The simulated capture devices: shown only when asked for (the --test-devices option or
// KAVORI_TEST_DEVICES=1), listed after the real devices of their kind, and run through the
// same pipeline as real ones with live test sources.
namespace SimulatedDevices {

enum class Id { Camcorder, Tuner, Camera, TunerAudio, Microphone };

struct Info {
    Id id;
    QString name;
    bool video;
};

// True when the program was asked for simulated devices.
bool enabled();

// The simulated video devices (camcorder, tuner, camera) and audio devices (tuner audio,
// microphone), in list order.
QList<Info> videoDevices();
QList<Info> audioDevices();

// A live source bin with one "src" pad: a moving picture with the device name and a frame
// counter drawn in, or a tone. size and frameRate shape the video; frameRate <= 0 takes 30.
GstElement* createVideoSource(Id id, QSize size, double frameRate);
GstElement* createAudioSource(Id id);

// Fault injection for tests: after this many more frames every simulated video source
// fails like an unplugged device (an error, then end of stream). 0 turns it off. The
// environment variable KAVORI_TEST_DEVICE_FAIL_AFTER sets it at start.
void setFailAfterFrames(int frames);
int failAfterFrames();

} // namespace SimulatedDevices
