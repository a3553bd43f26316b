#include "platform/capture/SourceFactory.h"

#include "platform/capture/GstPtr.h"
#include "platform/capture/UntouchedRecording.h"
#include "platform/devices/SimulatedCamcorder.h"
#include "platform/devices/SimulatedMjpegCamera.h"
#include "platform/devices/V4L2Device.h"

namespace {

// Wraps a chain of already linked elements in a bin whose "src" pad is the last one's.
GstElementPtr binOf(std::initializer_list<GstElement*> chain) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* previous = nullptr;
    for (GstElement* element : chain) {
        gst_bin_add(GST_BIN(bin), element);
        if (previous)
            gst_element_link(previous, element);
        previous = element;
    }
    addGhostPad(bin, previous, "src");
    return gstRef(bin);
}

GstCaps* videoCaps(const char* media, QSize size, double frameRate) {
    GstCaps* caps = gst_caps_new_empty_simple(media);
    if (size.isValid())
        gst_caps_set_simple(caps, "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                            size.height(), nullptr);
    if (frameRate > 0) {
        int num = 0, den = 1;
        gst_util_double_to_fraction(frameRate, &num, &den);
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, num, den, nullptr);
    }
    return caps;
}

} // namespace

GstElementPtr createVideoSource(const CaptureDevice& device, QSize size, double frameRate,
                                QString* error, quint32 pixelFormat) {
    switch (device.source) {
    case CaptureDevice::Source::Simulated: {
        GstElement* bin = nullptr;
        const int failAfter = SimulatedDevices::failAfterFrames();
        if (device.simulated == SimulatedDevices::Id::Camcorder)
            bin = SimulatedCamcorder::createSource(failAfter);
        else if (sourceCodingOf(device, pixelFormat) == SourceCoding::Jpeg)
            bin = SimulatedMjpegCamera::createSource(size, frameRate, failAfter);
        else
            bin = SimulatedDevices::createVideoSource(device.simulated, size, frameRate);
        if (!bin && error)
            *error = QStringLiteral("the test source's elements are missing");
        return gstRef(bin);
    }
    case CaptureDevice::Source::DV1394: {
        // The camcorder's DV stream as it comes; the coded source stage demuxes and decodes.
        // The source follows the camcorder by its GUID across bus resets. The tape moves only
        // with the DV commands: starting or stopping a stream must not play or stop it.
        GstElement* src = gst_element_factory_make("dv1394src", nullptr);
        if (!src) {
            if (error)
                *error = QStringLiteral("dv1394src missing");
            return {};
        }
        g_object_set(src, "guid", guint64(device.guid), "use-avc", FALSE, nullptr);
        return gstRef(src);
    }
    case CaptureDevice::Source::Monitored:
        break;
    }
    GstElement* src =
        device.device ? gst_device_create_element(device.device.get(), nullptr) : nullptr;
    if (!src) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(device.name);
        return {};
    }
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    if (sourceCodingOf(device, pixelFormat) == SourceCoding::Jpeg) {
        // The pictures as the camera sends them; the coded source stage decodes them.
        GstCaps* caps = videoCaps("image/jpeg", size, frameRate);
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        return binOf({src, filter});
    }
    // Webcams often offer only compressed formats at their larger sizes; the decoder
    // takes MJPEG when the device insists on it.
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstCaps* caps = nullptr;
    const V4L2GstFormat chosen = gstFormatOf(pixelFormat);
    if (chosen.media) {
        // The format the user chose, and nothing else: a device that cannot deliver it
        // fails to start rather than silently capturing something else.
        caps = videoCaps(chosen.media, size, frameRate);
        if (chosen.format)
            gst_caps_set_simple(caps, "format", G_TYPE_STRING, chosen.format, nullptr);
    } else {
        caps = videoCaps("video/x-raw", size, frameRate);
        gst_caps_append(caps, videoCaps("image/jpeg", size, frameRate));
    }
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), src, filter, decode, convert, nullptr);
    gst_element_link_many(src, filter, decode, nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                         GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(data), "sink");
                         if (!gst_pad_is_linked(sink))
                             gst_pad_link(pad, sink);
                         gst_object_unref(sink);
                     }),
                     convert);
    addGhostPad(bin, convert, "src");
    return gstRef(bin);
}

GstElementPtr createAudioSource(const CaptureDevice& device, QString* error) {
    GstElement* src = nullptr;
    if (device.source == CaptureDevice::Source::Simulated)
        src = SimulatedDevices::createAudioSource(device.simulated);
    else if (device.device)
        src = gst_device_create_element(device.device.get(), nullptr);
    if (!src) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(device.name);
        return {};
    }
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    return binOf({src, convert});
}
