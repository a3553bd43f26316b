#pragma once

#include "platform/devices/CaptureDevice.h"
#include "platform/devices/SimulatedDeviceId.h"

#include <QList>
#include <QSize>
#include <QString>
#include <atomic>
#include <gst/gst.h>
#include <memory>
#include <optional>

class VirtualMixer;
class VirtualV4L2Device;

// The simulated capture devices: shown only when asked for (the --test-devices option or
// KAVORI_TEST_DEVICES=1), listed after the real devices of their kind, and run through the
// same pipeline as real ones with live test sources.
namespace SimulatedDevices {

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

// Appends the simulated devices to a listing of the real ones when the program was asked for
// them: after the real devices, so after the real ones of each kind as well.
void appendTo(DeviceList& list);

// The V4L2 side of the simulated Test Tuner and Test Camera: one virtual node each for the
// whole process, so the engine's device code and the source's picture see the same state.
// Null for the other simulated devices, which have no controls.
//   Test Camera: webcam-like controls (brightness -64..64, contrast 0..64, saturation
//     0..128, hue -40..40, sharpness, gamma, white balance 2800..6500 K with auto, gain,
//     backlight compensation, power line frequency; zoom 100..500, pan and tilt
//     -36000..36000 arc seconds, exposure 3..2047 with auto, focus 0..250 with auto; no
//     iris and no roll); YUYV and MJPG formats. Its picture follows brightness, contrast,
//     saturation, hue, white balance, zoom, pan and tilt.
//   Test Tuner: inputs Television (the tuner), Composite and S-Video; PAL, NTSC and SECAM
//     standards; picture controls of an analogue card; a tuner from 44 to 958 MHz.
std::shared_ptr<VirtualV4L2Device> node(Id id);

// The sound card mixer of the simulated Test Microphone: one for the whole process, so the
// input chosen stays chosen as a real card keeps it. It records from "Microphone", "Line In"
// or "CD", picked with an "Input Source" control, beside a "Master" volume and a "Capture"
// switch that are not inputs. Null for the other simulated devices (the Test Tuner Audio
// comes with the Test Tuner, whose card has audio inputs of its own).
std::shared_ptr<VirtualMixer> mixer(Id id);

// The Test Tuner's reception: in every country plan and input type it locks on four
// channels, the 2nd, 4th, 7th and 11th channel of the plan with an antenna (input type 1)
// and the 3rd, 6th, 10th and 21st with cable (input type 0); for example channels 3, 5, 8
// and 12 over the air in North America, and 3, 6, 10 and 21 on its cable. A carrier within
// 0.5 MHz of such a channel's frequency locks. Locked, its picture shows colour bars with
// the channel number and the frequency; elsewhere it shows snow. The engine tells it the
// country plan and input type in use (the cable or aerial the card is plugged into).
void setTunerRegion(int countryCode, int inputType);
QList<int> lockedChannels(int countryCode, int inputType);
// The locked channel of the current region whose carrier is within 0.5 MHz of hz, else -1.
int tunerStationAt(quint32 hz);

// A live source bin with one "src" pad: a moving picture with the device name and a frame
// counter drawn in, or a tone. size and frameRate shape the video; frameRate <= 0 takes 30.
GstElement* createVideoSource(Id id, QSize size, double frameRate);
GstElement* createAudioSource(Id id);

// The Test Microphone's sound, in every source made afterwards: stereo, by default four beeps
// a second of a 660 Hz tone, every fourth louder, the right channel 4.4 dB below the left
// (the Test Tuner Audio gives a steady 440 Hz tone). A tone set here is a
// steady 1 kHz sine instead, its peak on each channel at the level given in dB below full
// scale (0: full scale; minus infinity: silence); none goes back to the ticks. The
// environment variable KAVORI_TEST_MICROPHONE ("left:right" in dB, "off" for silence, for
// example "-20:off") sets it at start.
struct MicrophoneTone {
    double leftDb = 0;
    double rightDb = 0;
};
void setMicrophoneTone(std::optional<MicrophoneTone> tone);
std::optional<MicrophoneTone> microphoneTone();

// Fault injection for tests: after this many more frames every simulated video source
// fails like an unplugged device (an error, then end of stream). 0 turns it off. The
// environment variable KAVORI_TEST_DEVICE_FAIL_AFTER sets it at start.
void setFailAfterFrames(int frames);
int failAfterFrames();

// Fault injection for tests and trials: in every simulated video source started afterwards,
// the frames after the first afterFrames up to afterFrames + frames never come, as when a
// camera stalls: the source's clock runs on and the next frame comes with its own later
// time. frames 0 turns it off. The environment variable KAVORI_TEST_DEVICE_STALL
// ("afterFrames:frames", for example "90:45") sets it at start.
struct Stall {
    int afterFrames = 0;
    int frames = 0;
    // Whether frame number (1 for the first frame of a stream) falls into the stall.
    bool covers(qint64 number) const {
        return frames > 0 && number > afterFrames && number <= qint64(afterFrames) + frames;
    }
};
void setStall(Stall stall);
Stall stall();

} // namespace SimulatedDevices
