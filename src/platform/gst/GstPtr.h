#pragma once

#include <QList>
#include <QString>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <initializer_list>
#include <memory>
#include <vector>

// Owning handles for GStreamer objects: every ref the engine takes is dropped by a handle,
// so an early return or a failed build never leaks a pipeline or keeps a device open.

struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            gst_object_unref(object);
    }
};
struct GstMiniObjectUnref {
    void operator()(GstMiniObject* object) const {
        if (object)
            gst_mini_object_unref(object);
    }
    void operator()(GstCaps* caps) const {
        if (caps)
            gst_caps_unref(caps);
    }
    void operator()(GstMessage* message) const {
        if (message)
            gst_message_unref(message);
    }
    void operator()(GstBuffer* buffer) const {
        if (buffer)
            gst_buffer_unref(buffer);
    }
    void operator()(GstSample* sample) const {
        if (sample)
            gst_sample_unref(sample);
    }
    void operator()(GstEvent* event) const {
        if (event)
            gst_event_unref(event);
    }
};

struct GLibFree {
    void operator()(GError* error) const {
        if (error)
            g_error_free(error);
    }
    void operator()(gchar* text) const { g_free(text); }
    void operator()(GParamSpec** specs) const { g_free(specs); }
    void operator()(GstStructure* structure) const {
        if (structure)
            gst_structure_free(structure);
    }
    void operator()(GstVideoConverter* converter) const {
        if (converter)
            gst_video_converter_free(converter);
    }
};

template <typename T> using GstObjectPtr = std::unique_ptr<T, GstObjectUnref>;
using GstElementPtr = GstObjectPtr<GstElement>;
using GstPadPtr = GstObjectPtr<GstPad>;
using GstBusPtr = GstObjectPtr<GstBus>;
using GstCapsPtr = std::unique_ptr<GstCaps, GstMiniObjectUnref>;
using GstMessagePtr = std::unique_ptr<GstMessage, GstMiniObjectUnref>;
using GstBufferPtr = std::unique_ptr<GstBuffer, GstMiniObjectUnref>;
using GstSamplePtr = std::unique_ptr<GstSample, GstMiniObjectUnref>;
using GstEventPtr = std::unique_ptr<GstEvent, GstMiniObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GLibFree>;
using GCharPtr = std::unique_ptr<gchar, GLibFree>;
using GParamSpecListPtr = std::unique_ptr<GParamSpec*, GLibFree>;
using GstStructurePtr = std::unique_ptr<GstStructure, GLibFree>;
using GstVideoConverterPtr = std::unique_ptr<GstVideoConverter, GLibFree>;

// Takes an extra ref on an object the caller does not own (a floating ref is sunk).
template <typename T> GstObjectPtr<T> gstRef(T* object) {
    return GstObjectPtr<T>(object ? static_cast<T*>(gst_object_ref_sink(object)) : nullptr);
}

// A pad probe that is removed when the handle goes, before the pad or its element does.
class PadProbe {
public:
    PadProbe() = default;
    PadProbe(GstPad* pad, GstPadProbeType mask, GstPadProbeCallback callback, gpointer data,
             GDestroyNotify destroy = nullptr)
        : m_pad(pad ? GST_PAD(gst_object_ref(pad)) : nullptr) {
        if (m_pad)
            m_id = gst_pad_add_probe(m_pad.get(), mask, callback, data, destroy);
    }
    PadProbe(const PadProbe&) = delete;
    PadProbe& operator=(const PadProbe&) = delete;
    PadProbe(PadProbe&& other) noexcept { *this = std::move(other); }
    PadProbe& operator=(PadProbe&& other) noexcept {
        if (this != &other) {
            remove();
            m_pad = std::move(other.m_pad);
            m_id = other.m_id;
            other.m_id = 0;
        }
        return *this;
    }
    ~PadProbe() { remove(); }
    void remove() {
        if (m_pad && m_id)
            gst_pad_remove_probe(m_pad.get(), m_id);
        m_id = 0;
        m_pad.reset();
    }
    bool isSet() const { return m_id != 0; }

private:
    GstPadPtr m_pad;
    gulong m_id = 0;
};

// A GObject signal connection that is disconnected when the handle goes.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
        : m_instance(instance ? G_OBJECT(g_object_ref(instance)) : nullptr) {
        if (m_instance)
            m_id = g_signal_connect(m_instance, signal, callback, data);
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            m_instance = other.m_instance;
            m_id = other.m_id;
            other.m_instance = nullptr;
            other.m_id = 0;
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }
    void disconnect() {
        if (m_instance) {
            if (m_id)
                g_signal_handler_disconnect(m_instance, m_id);
            g_object_unref(m_instance);
        }
        m_instance = nullptr;
        m_id = 0;
    }

private:
    GObject* m_instance = nullptr;
    gulong m_id = 0;
};

// Exposes inner's static pad padName as the bin's own pad of that name.
inline void addGhostPad(GstElement* bin, GstElement* inner, const char* padName) {
    GstPad* pad = gst_element_get_static_pad(inner, padName);
    gst_element_add_pad(bin, gst_ghost_pad_new(padName, pad));
    gst_object_unref(pad);
}

// Makes an element from a factory name; null when the plugin is missing.
inline GstElementPtr makeElement(const char* factory, const char* name = nullptr) {
    return gstRef(gst_element_factory_make(factory, name));
}

// The text a missing factory is reported with, naming the element and so the plugin to
// install.
inline QString missingElementText(const char* factory) {
    return QStringLiteral("the GStreamer element \"%1\" is missing (its plugin is not installed)")
        .arg(QString::fromUtf8(factory));
}
