#include "platform/capture/pipeline/SourceFactory.h"

#include "platform/devices/V4L2Device.h"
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
        GstElement* bin = SimulatedDevices::createVideoSource(device.simulated, size, frameRate);
        if (!bin && error)
            *error = QStringLiteral("videotestsrc/textoverlay missing");
        return gstRef(bin);
    }
    case CaptureDevice::Source::DV1394: {
        // DV arrives as one stream; the demuxer's video pad appears once data flows, so the
        // parser's delayed linking wires it.
        const QByteArray description =
            "dv1394src guid=" + QByteArray::number(device.guid) +
            " ! queue ! dvdemux name=demux demux.video ! queue ! dvdec ! videoconvert";
        GError* parseError = nullptr;
        GstElementPtr bin =
            gstRef(gst_parse_bin_from_description(description.constData(), TRUE, &parseError));
        const GErrorPtr failure(parseError);
        if (failure && error)
            *error = QString::fromUtf8(failure->message);
        return bin;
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
