#include "platform/capture/pipeline/SourceFactory.h"

#include "platform/capture/output/UntouchedRecording.h"
#include "platform/devices/V4L2Device.h"
#include "platform/devices/simulated/SimulatedCamcorder.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/SimulatedMjpegCamera.h"
#include "platform/gst/ElementChain.h"

namespace {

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
        const ElementChain chain = ElementChain::make({"dv1394src"}, error);
        if (chain.isEmpty())
            return {};
        g_object_set(chain.first(), "guid", guint64(device.guid), "use-avc", FALSE, nullptr);
        return chain.intoBin(error);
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
    GstElementPtr source = gstRef(src);
    if (sourceCodingOf(device, pixelFormat) == SourceCoding::Jpeg) {
        // The pictures as the camera sends them; the coded source stage decodes them.
        ElementChain chain = ElementChain::make({"capsfilter"}, error);
        if (chain.isEmpty())
            return {};
        const GstCapsPtr caps(videoCaps("image/jpeg", size, frameRate));
        g_object_set(chain.first(), "caps", caps.get(), nullptr);
        chain.insert(0, std::move(source));
        return chain.intoBin(error);
    }
    // Webcams often offer only compressed formats at their larger sizes; the decoder
    // takes MJPEG when the device insists on it. Its pad appears once data flows, so the
    // converter behind it is linked then.
    ElementChain front = ElementChain::make({"capsfilter", "decodebin"}, error);
    const ElementChain back = ElementChain::make({"videoconvert"}, error);
    if (front.isEmpty() || back.isEmpty())
        return {};
    GstCapsPtr caps;
    const V4L2GstFormat chosen = gstFormatOf(pixelFormat);
    if (chosen.media) {
        // The format the user chose, and nothing else: a device that cannot deliver it
        // fails to start rather than silently capturing something else.
        caps.reset(videoCaps(chosen.media, size, frameRate));
        if (chosen.format)
            gst_caps_set_simple(caps.get(), "format", G_TYPE_STRING, chosen.format, nullptr);
    } else {
        caps.reset(videoCaps("video/x-raw", size, frameRate));
        gst_caps_append(caps.get(), videoCaps("image/jpeg", size, frameRate));
    }
    g_object_set(front.at(0), "caps", caps.get(), nullptr);
    GstElement* decode = front.at(1);
    GstElement* convert = back.first();
    front.insert(0, std::move(source));
    GstElementPtr bin = gstRef(gst_bin_new(nullptr));
    if (!front.addTo(GST_BIN(bin.get()), error) || !back.addTo(GST_BIN(bin.get()), error))
        return {};
    g_signal_connect(decode, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                         const GstPadPtr sink(
                             gst_element_get_static_pad(GST_ELEMENT(data), "sink"));
                         if (!gst_pad_is_linked(sink.get()))
                             gst_pad_link(pad, sink.get());
                     }),
                     convert);
    addGhostPad(bin.get(), convert, "src");
    return bin;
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
    GstElementPtr source = gstRef(src);
    ElementChain chain = ElementChain::make({"audioconvert"}, error);
    if (chain.isEmpty())
        return {};
    chain.insert(0, std::move(source));
    return chain.intoBin(error);
}
