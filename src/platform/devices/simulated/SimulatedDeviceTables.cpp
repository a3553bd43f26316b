/*
 * Holds the fixed descriptions of the simulated camera, tuner and microphone mixer: their
 * controls, inputs, standards and formats. It makes one shared device of each on first use. A
 * tuner region, set through setTunerRegion, picks which channels of the TV channel tables have a
 * station. tunerStationAt matches a frequency against those channels, and the tuner's signal
 * callback reports full strength only at a match.
 */
#include "platform/devices/TVChannelTables.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/VirtualMixer.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"

#include <cstdlib>

namespace SimulatedDevices {

namespace {

// The tuner region, read on streaming threads by tunerStationAt. It defaults to country 0 and
// input type 1.
std::atomic<int> regionCountry{0};
std::atomic<int> regionInputType{1};

using Control = VirtualV4L2Table::Control;

// Three 1024-byte isochronous packets per 125 us microframe.
constexpr qint64 usb2BytesPerSecond = 3 * 1024 * 8000;

VirtualV4L2Table cameraTable() {
    VirtualV4L2Table t;
    t.card = "Kavori Test Camera";
    t.controls = {
        Control::integer(V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0),
        Control::integer(V4L2_CID_CONTRAST, "Contrast", 0, 64, 1, 32),
        Control::integer(V4L2_CID_SATURATION, "Saturation", 0, 128, 1, 64),
        Control::integer(V4L2_CID_HUE, "Hue", -40, 40, 1, 0),
        Control::boolean(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", 1),
        Control::integer(V4L2_CID_GAMMA, "Gamma", 72, 500, 1, 100),
        Control::integer(V4L2_CID_GAIN, "Gain", 0, 100, 1, 0),
        Control::menuOf(V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency",
                        {"Disabled", "50 Hz", "60 Hz"}, 1),
        Control::integer(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", 2800,
                         6500, 10, 4600),
        Control::integer(V4L2_CID_SHARPNESS, "Sharpness", 0, 6, 1, 3),
        Control::integer(V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", 0, 2, 1, 1),
        Control::menuOf(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure",
                        {"", "Manual Mode", "", "Aperture Priority Mode"}, 3),
        Control::integer(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", 3, 2047, 1, 250),
        Control::integer(V4L2_CID_PAN_ABSOLUTE, "Pan, Absolute", -36000, 36000, 3600, 0),
        Control::integer(V4L2_CID_TILT_ABSOLUTE, "Tilt, Absolute", -36000, 36000, 3600, 0),
        Control::integer(V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", 0, 250, 5, 0),
        Control::boolean(V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", 1),
        Control::integer(V4L2_CID_ZOOM_ABSOLUTE, "Zoom, Absolute", 100, 500, 1, 100),
    };
    // The camera's one input has no analogue standard.
    t.inputs = {{"Camera 1", V4L2_INPUT_TYPE_CAMERA, 0}};
    // YUYV takes 2 bytes a pixel, so a 640 x 480 frame is 614,400 bytes and 24,576,000 bytes a
    // second allow about 40 frames. At 1280 x 720 that allows about 13, and at 1920 x 1080 about
    // 5.9.
    t.formats = {
        // Raw frames go through a USB 2 bus, as a webcam's do: about 24.5 MB/s of
        // isochronous bandwidth, so 640 x 480 reaches 30 fps, 1280 x 720 10 fps and
        // 1920 x 1080 5 fps. Motion-JPEG reaches 30 fps at every size.
        {V4L2_PIX_FMT_YUYV,
         "YUYV 4:2:2",
         {QSize(160, 120), QSize(320, 240), QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)},
         {30, 15, 10, 5},
         usb2BytesPerSecond},
        {V4L2_PIX_FMT_MJPEG,
         "Motion-JPEG",
         {QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)},
         {30}},
    };
    return t;
}

VirtualV4L2Table tunerTable() {
    VirtualV4L2Table t;
    t.card = "Kavori Test Tuner";
    t.controls = {
        Control::integer(V4L2_CID_BRIGHTNESS, "Brightness", 0, 255, 1, 128),
        Control::integer(V4L2_CID_CONTRAST, "Contrast", 0, 127, 1, 64),
        Control::integer(V4L2_CID_SATURATION, "Saturation", 0, 127, 1, 64),
        Control::integer(V4L2_CID_HUE, "Hue", -128, 127, 1, 0),
        Control::boolean(V4L2_CID_AUDIO_MUTE, "Mute", 0),
        Control::integer(V4L2_CID_AUDIO_VOLUME, "Volume", 0, 65535, 655, 58880),
    };
    // Every tuner input accepts any PAL, NTSC or SECAM standard.
    const v4l2_std_id all = V4L2_STD_PAL | V4L2_STD_NTSC | V4L2_STD_SECAM;
    t.inputs = {{"Television", V4L2_INPUT_TYPE_TUNER, all},
                {"Composite", V4L2_INPUT_TYPE_CAMERA, all},
                {"S-Video", V4L2_INPUT_TYPE_CAMERA, all}};
    t.standards = {{V4L2_STD_PAL_BG, "PAL-BG"},   {V4L2_STD_PAL_DK, "PAL-DK"},
                   {V4L2_STD_PAL_I, "PAL-I"},     {V4L2_STD_NTSC_M, "NTSC"},
                   {V4L2_STD_SECAM_L, "SECAM-L"}, {V4L2_STD_SECAM_DK, "SECAM-DK"}};
    t.formats = {
        {V4L2_PIX_FMT_YUYV,
         "YUYV 4:2:2",
         {QSize(720, 576), QSize(720, 480), QSize(640, 480), QSize(352, 288), QSize(320, 240)},
         {25, 30}}};
    t.tuner = true;
    t.audioInputs = {"Tuner", "Line In"};
    // The signal is looked up on each call, so it follows the current region. It is 65535 within
    // the lock tolerance of a station and 0 anywhere else.
    t.signal = [](quint32 hz) { return tunerStationAt(hz) >= 0 ? 65535 : 0; };
    return t;
}

VirtualMixerTable microphoneMixer() {
    using Element = VirtualMixerTable::Element;
    VirtualMixerTable t;
    t.card = "Kavori Test Microphone";
    t.elements = {Element::playbackOnly("Master"), Element::captureSwitchOf("Capture", true),
                  Element::captureSource("Input Source", {"Microphone", "Line In", "CD"}, 0)};
    return t;
}

} // namespace

std::shared_ptr<VirtualMixer> mixer(Id id) {
    // A function-local static is made once, and thread-safely, so every caller shares one
    // microphone mixer. Any other id has no mixer.
    static const auto microphone = std::make_shared<VirtualMixer>(microphoneMixer());
    return id == Id::Microphone ? microphone : nullptr;
}

std::shared_ptr<VirtualV4L2Device> node(Id id) {
    // The tuner settles as fast as a real one would report a lock on a strong station; the
    // scan takes a few seconds, like a real scan of a short plan.
    static const auto camera = std::make_shared<VirtualV4L2Device>(cameraTable());
    // The tuner's device is made with a 30 ms setting, while the camera uses the constructor's
    // default.
    static const auto tuner =
        std::make_shared<VirtualV4L2Device>(tunerTable(), std::chrono::milliseconds(30));
    switch (id) {
    case Id::Camera:
        return camera;
    case Id::Tuner:
        return tuner;
    // Any other id has no V4L2 node.
    default:
        return nullptr;
    }
}

void setTunerRegion(int countryCode, int inputType) {
    // Nothing caches the channel list, so the new region applies from the next lookup.
    regionCountry = countryCode;
    regionInputType = inputType;
}

QList<int> lockedChannels(int countryCode, int inputType) {
    const QList<int> all = TVChannelTables::channels(countryCode, inputType);
    // These are indices into the region's channel list, with one set for input type 1 and one for
    // every other type. Indices past the list's end are skipped, so a list of 8 channels locks
    // only indices 1, 3 and 6.
    const QList<int> positions = inputType == 1 ? QList<int>{1, 3, 6, 10} : QList<int>{2, 5, 9, 20};
    QList<int> locked;
    for (int position : positions)
        if (position < all.size())
            locked << all[position];
    return locked;
}

int tunerStationAt(quint32 hz) {
    // The region is read once, so every lookup in the loop uses the same pair.
    const int country = regionCountry, inputType = regionInputType;
    for (int channel : lockedChannels(country, inputType)) {
        const auto carrier = TVChannelTables::videoFrequency(country, inputType, channel);
        // A station locks within 500 kHz of its video carrier. For example, tuning 250 kHz above a
        // locked channel's carrier still finds it.
        if (carrier && std::llabs(qint64(*carrier) - qint64(hz)) <= 500000)
            return channel;
    }
    // -1 means no station here, and drawDevicePicture then shows snow.
    return -1;
}

} // namespace SimulatedDevices
