/*
 * Wraps the V4L2 ioctls of one node in typed queries and setters. Setters and single reads go
 * through call(), which turns a non-zero errno into m_lastError as "what: reason"; enumerations
 * call the node directly and stop at the first refused index, so the driver's end-of-list error
 * never lands in lastError. Frequencies are converted between Hz and the tuner's unit, which is
 * read from the tuner's capability flags on each conversion. gstFormatOf maps pixel formats to
 * GStreamer caps names.
 */
#include "platform/devices/V4L2Device.h"

#include <cerrno>
#include <cstring>

namespace {

// V4L2 name fields are fixed-size arrays that need not end in a NUL, so the length is capped at
// the array size.
QString fromV4L2(const __u8* text, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text),
                             int(strnlen(reinterpret_cast<const char*>(text), size)));
}

} // namespace

QString V4L2PixelFormat::fourccText() const {
    QString text;
    for (int i = 0; i < 4; ++i) {
        // The fourcc holds its first character in the lowest byte, so YUYV reads Y, U, Y, V;
        // spaces and NULs that pad shorter codes are left out.
        const char c = char((fourcc >> (8 * i)) & 0xff);
        if (c != ' ' && c != 0)
            text += QLatin1Char(c);
    }
    return text;
}

V4L2Device::V4L2Device(std::shared_ptr<V4L2Node> node) : m_node(std::move(node)) {}

int V4L2Device::call(unsigned long request, void* arg, const char* what) const {
    // A device object without a node fails every call with ENODEV.
    const int error = m_node ? m_node->xioctl(request, arg) : ENODEV;
    if (error)
        m_lastError = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                   QString::fromLocal8Bit(std::strerror(error)));
    return error;
}

bool V4L2Device::answers() const {
    v4l2_capability cap{};
    // Serves as a probe of whether the node still answers at all.
    return call(VIDIOC_QUERYCAP, &cap, "query capabilities") == 0;
}

// ---- Inputs and standards ----

QStringList V4L2Device::inputs() const {
    QStringList names;
    // Indices are asked in order until the driver refuses one, which marks the end of the list.
    for (quint32 i = 0;; ++i) {
        v4l2_input input{};
        input.index = i;
        if (m_node->xioctl(VIDIOC_ENUMINPUT, &input) != 0)
            break;
        names << fromV4L2(input.name, sizeof(input.name));
    }
    return names;
}

int V4L2Device::currentInput() const {
    int index = -1;
    return call(VIDIOC_G_INPUT, &index, "read the input") == 0 ? index : -1;
}

bool V4L2Device::setInput(int index) {
    // The range check enumerates all inputs first, so an unknown index fails without reaching the
    // driver's selection.
    if (index < 0 || index >= inputs().size()) {
        m_lastError = QStringLiteral("no input %1").arg(index);
        return false;
    }
    return call(VIDIOC_S_INPUT, &index, "select the input") == 0;
}

bool V4L2Device::inputIsTuner(int index) const {
    v4l2_input input{};
    input.index = quint32(index);
    // The index is checked first; the && keeps a negative index from reaching the ioctl.
    return index >= 0 && m_node->xioctl(VIDIOC_ENUMINPUT, &input) == 0 &&
           input.type == V4L2_INPUT_TYPE_TUNER;
}

QStringList V4L2Device::standards() const {
    QStringList names;
    for (quint32 i = 0;; ++i) {
        v4l2_standard standard{};
        standard.index = i;
        if (m_node->xioctl(VIDIOC_ENUMSTD, &standard) != 0)
            break;
        names << fromV4L2(standard.name, sizeof(standard.name));
    }
    return names;
}

int V4L2Device::currentStandard() const {
    v4l2_std_id id = 0;
    // A failed read and an empty set both give 0, the first entry.
    if (m_node->xioctl(VIDIOC_G_STD, &id) != 0 || !id)
        return 0;
    for (quint32 i = 0;; ++i) {
        v4l2_standard standard{};
        standard.index = i;
        if (m_node->xioctl(VIDIOC_ENUMSTD, &standard) != 0)
            break;
        // A device may report a set of standards (PAL-B/G is PAL-B and PAL-G): the first
        // entry inside the reported set is the one in use.
        if ((standard.id & id) == standard.id || standard.id == id)
            return int(i);
    }
    return 0;
}

bool V4L2Device::setStandard(int index) {
    v4l2_standard standard{};
    standard.index = quint32(index);
    // The index becomes the standard's id by enumeration; a failure there replaces the ioctl's
    // reason with the index's.
    if (index < 0 || call(VIDIOC_ENUMSTD, &standard, "list the standards") != 0) {
        m_lastError = QStringLiteral("no standard %1").arg(index);
        return false;
    }
    v4l2_std_id id = standard.id;
    return call(VIDIOC_S_STD, &id, "select the standard") == 0;
}

// ---- Formats ----

QList<V4L2PixelFormat> V4L2Device::pixelFormats() const {
    QList<V4L2PixelFormat> formats;
    for (quint32 i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_node->xioctl(VIDIOC_ENUM_FMT, &desc) != 0)
            break;
        formats.append({desc.pixelformat, fromV4L2(desc.description, sizeof(desc.description))});
    }
    return formats;
}

QList<QSize> V4L2Device::frameSizes(quint32 fourcc) const {
    QList<QSize> sizes;
    QList<quint32> formats;
    // fourcc 0 collects the sizes of every format into one list.
    if (fourcc)
        formats << fourcc;
    else
        for (const V4L2PixelFormat& f : pixelFormats())
            formats << f.fourcc;
    for (quint32 format : formats) {
        for (quint32 i = 0;; ++i) {
            v4l2_frmsizeenum size{};
            size.index = i;
            size.pixel_format = format;
            if (m_node->xioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const QSize s(int(size.discrete.width), int(size.discrete.height));
                // Sizes listed by several formats are kept once, at their first place.
                if (!sizes.contains(s))
                    sizes << s;
                continue;
            }
            // A stepwise or continuous range: the common sizes that fit into it.
            const auto& r = size.stepwise;
            // For a range, each candidate must lie within the bounds and sit a whole number of
            // steps above the minimum; with widths from 160 to 1920 in steps of 16, 640 fits since
            // 640 - 160 = 480 is 30 steps.
            for (QSize s : {QSize(160, 120), QSize(320, 240), QSize(352, 288), QSize(640, 480),
                            QSize(720, 480), QSize(720, 576), QSize(800, 600), QSize(1280, 720),
                            QSize(1920, 1080)}) {
                const quint32 w = quint32(s.width()), h = quint32(s.height());
                if (w >= r.min_width && w <= r.max_width && h >= r.min_height &&
                    h <= r.max_height &&
                    (r.step_width <= 1 || (w - r.min_width) % r.step_width == 0) &&
                    (r.step_height <= 1 || (h - r.min_height) % r.step_height == 0) &&
                    !sizes.contains(s))
                    sizes << s;
            }
            // A range is the format's only entry, so this format's enumeration ends here.
            break;
        }
    }
    return sizes;
}

QList<double> V4L2Device::frameRates(quint32 fourcc, QSize size) const {
    QList<double> rates;
    for (quint32 i = 0;; ++i) {
        v4l2_frmivalenum ival{};
        ival.index = i;
        ival.pixel_format = fourcc;
        ival.width = quint32(size.width());
        ival.height = quint32(size.height());
        if (m_node->xioctl(VIDIOC_ENUM_FRAMEINTERVALS, &ival) != 0)
            break;
        // Intervals are seconds per frame, so a rate is denominator over numerator: an interval of
        // 1/30 gives 30 fps.
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            // A range: its fastest and slowest rates stand for it.
            const auto& s = ival.stepwise;
            // The shortest interval (min) is the fastest rate; zero numerators are skipped to
            // avoid dividing by zero.
            if (s.min.numerator && s.max.numerator)
                rates << double(s.min.denominator) / s.min.numerator
                      << double(s.max.denominator) / s.max.numerator;
            break;
        }
        if (ival.discrete.numerator)
            rates << double(ival.discrete.denominator) / ival.discrete.numerator;
    }
    return rates;
}

// ---- Controls ----

std::optional<V4L2ControlInfo> V4L2Device::queryControl(quint32 id) const {
    v4l2_queryctrl q{};
    q.id = id;
    // A disabled control counts as absent.
    if (m_node->xioctl(VIDIOC_QUERYCTRL, &q) != 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED))
        return std::nullopt;
    V4L2ControlInfo info;
    info.id = q.id;
    info.name = fromV4L2(q.name, sizeof(q.name));
    info.type = v4l2_ctrl_type(q.type);
    info.minimum = q.minimum;
    info.maximum = q.maximum;
    info.step = q.step;
    info.defaultValue = q.default_value;
    info.flags = q.flags;
    if (info.type == V4L2_CTRL_TYPE_MENU || info.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
        // Every index from minimum to maximum is asked; indices the driver refuses are gaps in the
        // menu and are skipped.
        for (qint32 i = q.minimum; i <= q.maximum; ++i) {
            v4l2_querymenu m{};
            m.id = q.id;
            m.index = quint32(i);
            if (m_node->xioctl(VIDIOC_QUERYMENU, &m) != 0)
                continue;
            // Integer menus show their number, text menus their name.
            info.menu.append({i, info.type == V4L2_CTRL_TYPE_MENU ? fromV4L2(m.name, sizeof(m.name))
                                                                  : QString::number(m.value)});
        }
    }
    // Buttons, class headers and write-only controls have no value to read, so value stays 0.
    if (info.type != V4L2_CTRL_TYPE_BUTTON && info.type != V4L2_CTRL_TYPE_CTRL_CLASS &&
        !(q.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
        v4l2_control c{};
        c.id = q.id;
        if (m_node->xioctl(VIDIOC_G_CTRL, &c) != 0)
            return std::nullopt; // listed, but it does not answer: as good as absent
        info.value = c.value;
    }
    return info;
}

QList<V4L2ControlInfo> V4L2Device::allControls() const {
    QList<V4L2ControlInfo> controls;
    // With V4L2_CTRL_FLAG_NEXT_CTRL the driver answers with the next control after id, so OR-ing
    // the flag onto each answer walks all controls; the guard caps the walk at 1024 answers.
    quint32 id = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (int guard = 0; guard < 1024; ++guard) {
        v4l2_queryctrl q{};
        q.id = id;
        if (m_node->xioctl(VIDIOC_QUERYCTRL, &q) != 0)
            break;
        id = q.id | V4L2_CTRL_FLAG_NEXT_CTRL;
        // Class headers and compound controls are passed over; queryControl then asks each
        // remaining one by its plain id.
        if (q.type == V4L2_CTRL_TYPE_CTRL_CLASS || q.type >= V4L2_CTRL_COMPOUND_TYPES)
            continue;
        if (auto info = queryControl(q.id))
            controls << *info;
    }
    return controls;
}

bool V4L2Device::setControl(quint32 id, qint32 value) {
    const auto info = queryControl(id);
    if (!info) {
        // The id is shown in hex.
        m_lastError = QStringLiteral("control %1 is not supported").arg(id, 0, 16);
        return false;
    }
    // readOnly() also counts disabled and grabbed controls.
    if (info->readOnly()) {
        m_lastError = QStringLiteral("%1 is read-only").arg(info->name);
        return false;
    }
    // The range is checked here so an out-of-range value never reaches the driver.
    if (value < info->minimum || value > info->maximum) {
        m_lastError = QStringLiteral("%1: %2 is outside %3 to %4")
                          .arg(info->name)
                          .arg(value)
                          .arg(info->minimum)
                          .arg(info->maximum);
        return false;
    }
    v4l2_control c{};
    c.id = id;
    c.value = value;
    return call(VIDIOC_S_CTRL, &c, "set the control") == 0;
}

// ---- Tuner ----

bool V4L2Device::hasTuner() const {
    v4l2_tuner t{};
    // t is zeroed, so tuner 0 is asked; only an analogue TV tuner counts.
    return m_node->xioctl(VIDIOC_G_TUNER, &t) == 0 && t.type == V4L2_TUNER_ANALOG_TV;
}

quint32 V4L2Device::tunerUnitHz() const {
    v4l2_tuner t{};
    // With V4L2_TUNER_CAP_LOW the unit is 62.5 Hz, which is no integer, so 0 stands for it and
    // callers scale by 2/125 instead.
    if (m_node->xioctl(VIDIOC_G_TUNER, &t) == 0 && (t.capability & V4L2_TUNER_CAP_LOW))
        return 0; // 62.5 Hz
    return 62500;
}

bool V4L2Device::setFrequency(quint32 hz) {
    v4l2_frequency f{};
    f.tuner = 0;
    f.type = V4L2_TUNER_ANALOG_TV;
    const quint32 unit = tunerUnitHz();
    // Rounds to the nearest unit: 55250000 Hz is 884 units of 62500 Hz, or (110500000 + 62) / 125
    // = 884000 units of 62.5 Hz; the 64-bit product keeps hz * 2 from overflowing.
    f.frequency = unit ? (hz + unit / 2) / unit : quint32((quint64(hz) * 2 + 62) / 125);
    return call(VIDIOC_S_FREQUENCY, &f, "tune") == 0;
}

std::optional<quint32> V4L2Device::frequency() const {
    v4l2_frequency f{};
    f.tuner = 0;
    if (call(VIDIOC_G_FREQUENCY, &f, "read the frequency") != 0)
        return std::nullopt;
    const quint32 unit = tunerUnitHz();
    // The reverse conversion: 884 units of 62500 Hz give 55250000 Hz.
    return unit ? f.frequency * unit : quint32(quint64(f.frequency) * 125 / 2);
}

int V4L2Device::signal() const {
    v4l2_tuner t{};
    if (call(VIDIOC_G_TUNER, &t, "read the tuner") != 0)
        return -1;
    return int(t.signal);
}

// ---- Audio inputs ----

QStringList V4L2Device::audioInputs() const {
    QStringList names;
    for (quint32 i = 0;; ++i) {
        v4l2_audio audio{};
        audio.index = i;
        if (m_node->xioctl(VIDIOC_ENUMAUDIO, &audio) != 0)
            break;
        names << fromV4L2(audio.name, sizeof(audio.name));
    }
    return names;
}

int V4L2Device::currentAudioInput() const {
    v4l2_audio audio{};
    // Read without call(), so a device without audio inputs gives -1 and leaves lastError alone.
    return m_node->xioctl(VIDIOC_G_AUDIO, &audio) == 0 ? int(audio.index) : -1;
}

bool V4L2Device::setAudioInput(int index) {
    if (index < 0 || index >= audioInputs().size()) {
        m_lastError = QStringLiteral("no audio input %1").arg(index);
        return false;
    }
    v4l2_audio audio{};
    audio.index = quint32(index);
    return call(VIDIOC_S_AUDIO, &audio, "select the audio input") == 0;
}

V4L2GstFormat gstFormatOf(quint32 fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        return {"video/x-raw", "YUY2"};
    case V4L2_PIX_FMT_UYVY:
        return {"video/x-raw", "UYVY"};
    case V4L2_PIX_FMT_YVYU:
        return {"video/x-raw", "YVYU"};
    case V4L2_PIX_FMT_YUV420:
        return {"video/x-raw", "I420"};
    case V4L2_PIX_FMT_YVU420:
        return {"video/x-raw", "YV12"};
    case V4L2_PIX_FMT_NV12:
        return {"video/x-raw", "NV12"};
    case V4L2_PIX_FMT_NV21:
        return {"video/x-raw", "NV21"};
    case V4L2_PIX_FMT_RGB24:
        return {"video/x-raw", "RGB"};
    case V4L2_PIX_FMT_BGR24:
        return {"video/x-raw", "BGR"};
    case V4L2_PIX_FMT_GREY:
        return {"video/x-raw", "GRAY8"};
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        // Both JPEG fourccs map to the same compressed caps, with no raw format name.
        return {"image/jpeg", nullptr};
    default:
        // Any other format gives a struct with null media.
        return {};
    }
}
