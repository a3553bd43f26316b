#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <gst/base/gstcollectpads.h>
#include <gst/gst.h>
#include <mutex>

namespace {

// The active leaks tracer, null when none runs.
GstTracer* leaksTracer() {
    GstTracer* found = nullptr;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* item = tracers; item && !found; item = item->next) {
        if (g_str_equal(G_OBJECT_TYPE_NAME(item->data), "GstLeaksTracer"))
            found = GST_TRACER(item->data);
    }
    // The tracing framework keeps its tracers until the process ends.
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

bool isGstLibavMuxer(GstObject* object) {
    if (!object || !GST_IS_ELEMENT(object))
        return false;
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(object));
    return factory && g_str_has_prefix(GST_OBJECT_NAME(factory), "avmux_");
}

// What GStreamer itself keeps for the life of the process: the plugins and features its
// registry loads when first asked for an element (their objects are made then, so the tracer
// sees them), the caps the type finders were registered with, and the device providers (one
// of each kind, made for the first device monitor) with their buses. And what GStreamer 1.22
// never frees, as gst-launch-1.0 shows without any code of ours: gst-libav's muxers, with
// their pads and collect pads.
bool keptByGStreamer(const GValue* value, const QSet<gpointer>& providerBuses) {
    if (G_VALUE_HOLDS(value, GST_TYPE_PLUGIN_FEATURE) || G_VALUE_HOLDS(value, GST_TYPE_PLUGIN) ||
        G_VALUE_HOLDS(value, GST_TYPE_DEVICE_PROVIDER) ||
        G_VALUE_HOLDS(value, GST_TYPE_COLLECT_PADS))
        return true;
    if (G_VALUE_HOLDS(value, GST_TYPE_ELEMENT))
        return isGstLibavMuxer(GST_OBJECT(g_value_get_object(value)));
    if (G_VALUE_HOLDS(value, GST_TYPE_PAD))
        return isGstLibavMuxer(GST_OBJECT_PARENT(g_value_get_object(value)));
    if (G_VALUE_HOLDS(value, GST_TYPE_BUS))
        return providerBuses.contains(g_value_get_object(value));
    if (!G_VALUE_HOLDS(value, GST_TYPE_CAPS))
        return false;
    const auto* caps = static_cast<const GstCaps*>(g_value_get_boxed(value));
    bool kept = false;
    GList* finders = gst_type_find_factory_get_list();
    for (GList* item = finders; item && !kept; item = item->next)
        kept = gst_type_find_factory_get_caps(GST_TYPE_FIND_FACTORY(item->data)) == caps;
    gst_plugin_feature_list_free(finders);
    return kept;
}

// What two plugins of GStreamer 1.22 keep and never free, whoever uses them; gst-launch-1.0
// with the leaks tracer and no code of ours shows both:
//   videotestsrc num-buffers=5 ! video/x-raw,format=I420 ! mpeg2enc ! fakesink
// leaves the caps of mpeg2enc's sink pad alive (it hands its encoder a reference of the
// negotiated caps that nobody drops), and
//   videotestsrc num-buffers=5 ! video/x-raw,format=I420 ! ivtc ! videoconvert ! fakesink
// leaves the last frames ivtc took (its field history is released only on a new segment, never
// when it stops), and with them their memory and the buffer pool they came from, which keeps
// its own caps and free buffers. These objects are noted as those plugins take them (tracer
// hooks, on the streaming threads and the thread changing state), exactly those and what the
// held frames keep alive are left out of the count, and a noted object that is freed after
// all is forgotten.
class PluginHolds {
public:
    static PluginHolds& instance() {
        static PluginHolds holds;
        return holds;
    }
    void watch(GstTracer* tracer) {
        m_ivtc = gst_element_factory_find("ivtc");
        m_mpeg2enc = gst_element_factory_find("mpeg2enc");
        gst_tracing_register_hook(tracer, "pad-push-pre", G_CALLBACK(&PluginHolds::onPush));
        gst_tracing_register_hook(tracer, "element-change-state-pre",
                                  G_CALLBACK(&PluginHolds::onChangeState));
    }
    bool holds(gpointer object) {
        std::lock_guard lock(m_mutex);
        return m_objects.contains(object);
    }

private:
    static GstElementFactory* factoryOf(GstObject* object) {
        return object && GST_IS_ELEMENT(object) ? gst_element_get_factory(GST_ELEMENT(object))
                                                : nullptr;
    }
    // Streaming thread: a frame going into ivtc may stay in its field history.
    static void onPush(GstTracer*, GstClockTime, GstPad* pad, GstBuffer* buffer) {
        PluginHolds& self = instance();
        GstPad* peer = self.m_ivtc ? gst_pad_get_peer(pad) : nullptr;
        if (!peer)
            return;
        if (factoryOf(GST_OBJECT_PARENT(peer)) == self.m_ivtc)
            self.note(GST_MINI_OBJECT_CAST(buffer));
        gst_object_unref(peer);
    }
    // The thread that stops mpeg2enc: the caps it keeps are those of its sink pad.
    static void onChangeState(GstTracer*, GstClockTime, GstElement* element,
                              GstStateChange transition) {
        PluginHolds& self = instance();
        if (transition != GST_STATE_CHANGE_PAUSED_TO_READY || !self.m_mpeg2enc ||
            gst_element_get_factory(element) != self.m_mpeg2enc)
            return;
        GstPad* sink = gst_element_get_static_pad(element, "sink");
        GstCaps* caps = sink ? gst_pad_get_current_caps(sink) : nullptr;
        if (caps) {
            self.note(GST_MINI_OBJECT_CAST(caps));
            gst_caps_unref(caps);
        }
        if (sink)
            gst_object_unref(sink);
    }
    void note(GstMiniObject* object) {
        std::lock_guard lock(m_mutex);
        if (m_objects.contains(object))
            return;
        m_objects.insert(object);
        gst_mini_object_weak_ref(object, &PluginHolds::onFreed, this);
    }
    static void onFreed(gpointer data, GstMiniObject* object) {
        auto* self = static_cast<PluginHolds*>(data);
        std::lock_guard lock(self->m_mutex);
        self->m_objects.remove(object);
    }

    std::mutex m_mutex;
    QSet<gpointer> m_objects;
    // The registry keeps its factories for the process.
    GstElementFactory* m_ivtc = nullptr;
    GstElementFactory* m_mpeg2enc = nullptr;
};

// The objects the plugins above hold among the live ones, with the memory and buffer pool of
// each frame they hold and each such pool's caps.
QSet<gpointer> heldByPlugins(const GValue* live, guint listed) {
    QSet<gpointer> held;
    PluginHolds& holds = PluginHolds::instance();
    for (guint i = 0; i < listed; ++i) {
        const GValue* value = gst_structure_get_value(
            gst_value_get_structure(gst_value_list_get_value(live, i)), "object");
        gpointer object = g_value_peek_pointer(value);
        if (!holds.holds(object))
            continue;
        held.insert(object);
        if (!G_VALUE_HOLDS(value, GST_TYPE_BUFFER))
            continue;
        auto* buffer = static_cast<GstBuffer*>(object);
        for (guint m = 0; m < gst_buffer_n_memory(buffer); ++m)
            held.insert(gst_buffer_peek_memory(buffer, m));
        if (GstBufferPool* pool = buffer->pool) {
            held.insert(pool);
            GstStructure* config = gst_buffer_pool_get_config(pool);
            GstCaps* caps = nullptr;
            if (config &&
                gst_buffer_pool_config_get_params(config, &caps, nullptr, nullptr, nullptr))
                held.insert(caps);
            if (config)
                gst_structure_free(config);
        }
    }
    return held;
}

} // namespace

void kavoriPrepareTestEnvironment(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KAVORI_TEST_DEVICES", "1");
    // CI runs as root without a session; Qt and GStreamer want a private runtime folder.
    static QTemporaryDir runtimeDir(QDir::tempPath() + "/kavori-runtime-XXXXXX");
    if (runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    // Recordings note their files in the recovery journal under $XDG_STATE_HOME: a test's
    // journal stays out of the user's and out of every other test's.
    static QTemporaryDir stateDir(QDir::tempPath() + "/kavori-state-XXXXXX");
    if (stateDir.isValid())
        qputenv("XDG_STATE_HOME", stateDir.path().toLocal8Bit());
    const QByteArray leakChecked = qgetenv("KAVORI_GST_LEAKS");
    if (*argc > 0 && !leakChecked.isEmpty() &&
        leakChecked.simplified().split(' ').contains(
            QFileInfo(QString::fromLocal8Bit((*argv)[0])).fileName().toLocal8Bit()))
        qputenv("GST_TRACERS", "leaks");
    gst_init(argc, argv);
    if (GstTracer* tracer = leaksTracer())
        PluginHolds::instance().watch(tracer);
}

int kavoriFinishTestEnvironment(int result) {
    GstTracer* tracer = leaksTracer();
    if (!tracer)
        return result;
    // A streaming thread of GStreamer's pool lets go of its task just after the task stopped.
    gst_task_cleanup_all();
    GstStructure* info = nullptr;
    g_signal_emit_by_name(tracer, "get-live-objects", &info);
    const GValue* live = info ? gst_structure_get_value(info, "live-objects-list") : nullptr;
    const guint listed = live ? gst_value_list_get_size(live) : 0;
    // The buses of the device providers among them.
    QSet<gpointer> providerBuses;
    for (guint i = 0; i < listed; ++i) {
        const GValue* value = gst_structure_get_value(
            gst_value_get_structure(gst_value_list_get_value(live, i)), "object");
        if (G_VALUE_HOLDS(value, GST_TYPE_DEVICE_PROVIDER)) {
            GstBus* bus =
                gst_device_provider_get_bus(GST_DEVICE_PROVIDER(g_value_get_object(value)));
            providerBuses.insert(bus);
            gst_object_unref(bus);
        }
    }
    const QSet<gpointer> plugins = heldByPlugins(live, listed);
    guint count = 0;
    for (guint i = 0; i < listed; ++i) {
        const GstStructure* object = gst_value_get_structure(gst_value_list_get_value(live, i));
        const GValue* value = gst_structure_get_value(object, "object");
        if (keptByGStreamer(value, providerBuses) || plugins.contains(g_value_peek_pointer(value)))
            continue;
        ++count;
        guint refs = 0;
        gst_structure_get_uint(object, "ref-count", &refs);
        const gchar* trace = gst_structure_get_string(object, "trace");
        gchar* text = gst_info_strdup_printf("%" GST_PTR_FORMAT, g_value_peek_pointer(value));
        std::fprintf(stderr, "GStreamer object still alive at the end: %s %s, %u references\n%s",
                     G_VALUE_TYPE_NAME(value), text, refs, trace ? trace : "");
        g_free(text);
    }
    // The list holds the live objects without references of its own (freeing it would take one
    // from each); the process ends here, so it is left as it is.
    if (count > 0) {
        std::fprintf(stderr,
                     "%u GStreamer objects leaked (GST_LEAKS_TRACER_STACK_TRACE=full shows where "
                     "each was made)\n",
                     count);
        return result != 0 ? result : 1;
    }
    return result;
}
