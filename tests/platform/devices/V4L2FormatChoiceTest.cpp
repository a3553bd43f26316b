#include "platform/devices/V4L2FormatChoice.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 usb2 = 3 * 1024 * 8000; // bytes per second a webcam's raw frames get

// A webcam: YUYV at every size, bound by its bus (0: none, as over USB 3), and Motion-JPEG
// at 30 fps from 640 x 480 up.
V4L2Device webcam(qint64 bus, bool mjpeg = true) {
    VirtualV4L2Table t;
    t.card = "Test webcam";
    t.formats = {{V4L2_PIX_FMT_YUYV,
                  "YUYV",
                  {QSize(320, 240), QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)},
                  {30, 15, 10, 5},
                  bus}};
    if (mjpeg)
        t.formats.append({V4L2_PIX_FMT_MJPEG,
                          "MJPEG",
                          {QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)},
                          {30}});
    return V4L2Device(std::make_shared<VirtualV4L2Device>(t));
}

} // namespace

// What the "default" subtype asks a webcam for: its own (raw) format while that reaches the
// frame rate at the size, Motion-JPEG where only Motion-JPEG does.
TEST(DefaultPixelFormat, SizeByBandwidthTable) {
    const quint32 own = 0, mjpg = V4L2_PIX_FMT_MJPEG;
    const struct {
        const char* what;
        qint64 bus;
        bool mjpeg;
        QSize size;
        double rate;
        quint32 chosen;
    } cases[] = {
        {"USB 2, 320x240 at 30 fps", usb2, true, {320, 240}, 30, own},
        {"USB 2, 640x480 at 29.97 fps", usb2, true, {640, 480}, 29.97, own},
        {"USB 2, 1280x720 at 29.97 fps (raw reaches 10)", usb2, true, {1280, 720}, 29.97, mjpg},
        {"USB 2, 1280x720 at 10 fps", usb2, true, {1280, 720}, 10, own},
        {"USB 2, 1920x1080 at 29.97 fps (raw reaches 5)", usb2, true, {1920, 1080}, 29.97, mjpg},
        {"USB 2, 1920x1080 at 5 fps", usb2, true, {1920, 1080}, 5, own},
        {"USB 2, 1920x1080, the device's own rate", usb2, true, {1920, 1080}, 0, mjpg},
        {"USB 2, 1920x1080 at 60 fps (nothing reaches it)", usb2, true, {1920, 1080}, 60, mjpg},
        {"USB 3, 1920x1080 at 29.97 fps", 0, true, {1920, 1080}, 29.97, own},
        {"USB 2 without MJPEG, 1920x1080", usb2, false, {1920, 1080}, 29.97, own},
        {"default size", usb2, true, {}, 29.97, own},
        {"a size no format offers", usb2, true, {800, 600}, 29.97, own},
    };
    for (const auto& c : cases) {
        const V4L2Device device = webcam(c.bus, c.mjpeg);
        EXPECT_EQ(defaultPixelFormat(device, c.size, c.rate), c.chosen) << c.what;
    }
}

// The Test Camera behaves as such a webcam on USB 2: raw up to the bus's bandwidth, MJPEG
// above.
TEST(DefaultPixelFormat, TestCameraTakesMjpegWhereRawIsTooSlow) {
    const V4L2Device camera(SimulatedDevices::node(SimulatedDevices::Id::Camera));
    EXPECT_EQ(camera.frameRates(V4L2_PIX_FMT_YUYV, {640, 480}), QList<double>({30, 15, 10, 5}));
    EXPECT_EQ(camera.frameRates(V4L2_PIX_FMT_YUYV, {1280, 720}), QList<double>({10, 5}));
    EXPECT_EQ(camera.frameRates(V4L2_PIX_FMT_YUYV, {1920, 1080}), QList<double>({5}));
    EXPECT_EQ(camera.frameRates(V4L2_PIX_FMT_MJPEG, {1920, 1080}), QList<double>({30}));
    EXPECT_EQ(defaultPixelFormat(camera, {640, 480}, 29.97), 0u);
    EXPECT_EQ(defaultPixelFormat(camera, {1280, 720}, 29.97), quint32(V4L2_PIX_FMT_MJPEG));
    EXPECT_EQ(defaultPixelFormat(camera, {1920, 1080}, 29.97), quint32(V4L2_PIX_FMT_MJPEG));
}
