/*
 * Implements a V4L2 node that answers ioctls from tables. The table fixes what the device offers,
 * while m_values, m_input, m_std, m_frequency, m_audioInput and m_timePerFrame hold what has been
 * set since the last reset. xioctl takes m_mutex and rejects everything with ENODEV while the
 * device is unplugged; otherwise doIoctl switches on the request, fills or reads the caller's
 * structure, and returns an errno value instead of setting errno. The state getters lock the same
 * mutex, so other threads can read them while ioctls run. The constructor runs reset so that
 * control values exist before the first ioctl.
 */
#include "platform/devices/simulated/VirtualV4L2Device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Fills the common fields; type keeps the struct's default of integer unless the caller retypes
// it, as boolean and menuOf do.
VirtualV4L2Table::Control VirtualV4L2Table::Control::integer(quint32 id, const char* name, int min,
                                                             int max, int step, int def) {
    Control c;
    c.id = id;
    c.name = name;
    c.minimum = min;
    c.maximum = max;
    c.step = step;
    c.defaultValue = def;
    return c;
}

VirtualV4L2Table::Control VirtualV4L2Table::Control::boolean(quint32 id, const char* name,
                                                             int def) {
    // A boolean is an integer ranged 0..1 in steps of 1, retyped afterwards.
    Control c = integer(id, name, 0, 1, 1, def);
    c.type = V4L2_CTRL_TYPE_BOOLEAN;
    return c;
}

VirtualV4L2Table::Control VirtualV4L2Table::Control::menuOf(quint32 id, const char* name,
                                                            QList<QByteArray> items, int def) {
    // The range spans the menu positions, so 4 items give 0..3 and an empty list gives a maximum
    // of -1. Empty items keep their position inside the range; S_CTRL and QUERYMENU turn them away
    // separately.
    Control c = integer(id, name, 0, int(items.size()) - 1, 1, def);
    c.type = V4L2_CTRL_TYPE_MENU;
    c.menu = std::move(items);
    return c;
}

namespace {

// Zero-fills the fixed array and copies at most N-1 bytes, so the result always ends in a zero: a
// 40-byte name in a 32-byte field keeps 31 bytes.
template <size_t N> void copyName(__u8 (&dest)[N], const QByteArray& name) {
    std::memset(dest, 0, N);
    std::memcpy(dest, name.constData(), std::min<size_t>(N - 1, size_t(name.size())));
}

// Hz values from the table are divided by this on the way in and multiplied on the way out;
// 44000000 Hz is stored as 704.
constexpr quint32 TunerUnitHz = 62500;

} // namespace

QList<int> VirtualV4L2Table::Format::ratesAt(QSize size) const {
    // With no bus bound or no rates, every rate is offered at every size.
    if (busBytesPerSecond <= 0 || rates.isEmpty())
        return rates;
    // Computed in 64 bits so that size times rate cannot overflow int. For example, 640x480 at 2
    // bytes is 614400 bytes, so a bound of 20000000 admits 30 fps (18432000) but not 60 fps
    // (36864000).
    const qint64 frameBytes = qint64(size.width()) * size.height() * bytesPerPixel;
    QList<int> fitting;
    for (int rate : rates)
        if (frameBytes * rate <= busBytesPerSecond)
            fitting << rate;
    // When no rate fits, the slowest listed rate is kept so that every size still offers one
    // interval.
    if (fitting.isEmpty())
        fitting << *std::min_element(rates.begin(), rates.end());
    return fitting;
}

VirtualV4L2Device::VirtualV4L2Device(VirtualV4L2Table table, std::chrono::milliseconds settle)
    : m_table(std::move(table)), m_settle(settle) {
    reset();
}

void VirtualV4L2Device::reset() {
    QMutexLocker lock(&m_mutex);
    m_values.clear();
    m_writes.clear();
    m_refused.clear();
    for (const auto& c : m_table.controls)
        m_values.insert(c.id, c.defaultValue);
    m_input = 0;
    // With no standards, the stored standard is 0; G_STD and S_STD then answer ENODATA.
    m_std = m_table.standards.isEmpty() ? 0 : m_table.standards.first().id;
    // The tuner starts at the bottom of its band, in tuner units.
    m_frequency = m_table.tunerLowHz / TunerUnitHz;
    m_audioInput = 0;
    // 30 frames per second, expressed as 1/30 second per frame.
    m_timePerFrame = {1, 30};
}

void VirtualV4L2Device::setUnplugged(bool unplugged) {
    QMutexLocker lock(&m_mutex);
    m_unplugged = unplugged;
}

void VirtualV4L2Device::refuseControl(quint32 id, int error) {
    QMutexLocker lock(&m_mutex);
    if (error)
        m_refused.insert(id, error);
    else
        m_refused.remove(id);
}

qint32 VirtualV4L2Device::controlValue(quint32 id) const {
    QMutexLocker lock(&m_mutex);
    // Reads the hash without checking the table, so an unknown id reads 0.
    return m_values.value(id, 0);
}

int VirtualV4L2Device::controlWrites(quint32 id) const {
    QMutexLocker lock(&m_mutex);
    return m_writes.value(id, 0);
}

quint32 VirtualV4L2Device::frequencyHz() const {
    QMutexLocker lock(&m_mutex);
    // Converts back from tuner units, so 704 gives 44000000 Hz.
    return m_frequency * TunerUnitHz;
}

int VirtualV4L2Device::input() const {
    QMutexLocker lock(&m_mutex);
    return m_input;
}

v4l2_std_id VirtualV4L2Device::standard() const {
    QMutexLocker lock(&m_mutex);
    return m_std;
}

int VirtualV4L2Device::audioInput() const {
    QMutexLocker lock(&m_mutex);
    return m_audioInput;
}

int VirtualV4L2Device::signalAt(quint32 hz) const {
    // A missing function reads 0, and any other result is clamped to 0..65535.
    return m_table.signal ? std::clamp(m_table.signal(hz), 0, 65535) : 0;
}

const VirtualV4L2Table::Control* VirtualV4L2Device::control(quint32 id) const {
    // The first control in the table with this id, or null.
    for (const auto& c : m_table.controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

int VirtualV4L2Device::xioctl(unsigned long request, void* arg) {
    QMutexLocker lock(&m_mutex);
    // The unplugged flag is checked under the same lock as the request, so once another thread
    // sets it, every later ioctl fails with ENODEV.
    if (m_unplugged)
        return ENODEV;
    return doIoctl(request, arg);
}

int VirtualV4L2Device::doIoctl(unsigned long request, void* arg) {
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof(*cap));
        copyName(cap->driver, "kavori-virtual");
        copyName(cap->card, m_table.card);
        copyName(cap->bus_info, "virtual:" + m_table.card);
        // The tuner and audio capabilities appear only when the table has a tuner or audio inputs;
        // capabilities adds V4L2_CAP_DEVICE_CAPS to mark device_caps as filled.
        cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING |
                           (m_table.tuner ? V4L2_CAP_TUNER : 0) |
                           (m_table.audioInputs.isEmpty() ? 0 : V4L2_CAP_AUDIO);
        cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto* in = static_cast<v4l2_input*>(arg);
        if (in->index >= quint32(m_table.inputs.size()))
            return EINVAL;
        const auto& entry = m_table.inputs[int(in->index)];
        // The caller's index is saved before the memset wipes the structure, then written back.
        const quint32 index = in->index;
        std::memset(in, 0, sizeof(*in));
        in->index = index;
        copyName(in->name, entry.name);
        in->type = entry.type;
        in->std = entry.std;
        // Every audio input is offered on every video input: 3 audio inputs give the mask 0b111
        // (7), and none gives 0.
        in->audioset = m_table.audioInputs.isEmpty() ? 0 : (1u << m_table.audioInputs.size()) - 1;
        return 0;
    }
    case VIDIOC_G_INPUT:
        // A table with no inputs answers ENOTTY, as for an ioctl the device lacks, rather than
        // EINVAL.
        if (m_table.inputs.isEmpty())
            return ENOTTY;
        *static_cast<int*>(arg) = m_input;
        return 0;
    case VIDIOC_S_INPUT: {
        const int index = *static_cast<int*>(arg);
        if (index < 0 || index >= m_table.inputs.size())
            return EINVAL;
        m_input = index;
        return 0;
    }
    case VIDIOC_ENUMSTD: {
        auto* std = static_cast<v4l2_standard*>(arg);
        if (std->index >= quint32(m_table.standards.size()))
            return EINVAL;
        const quint32 index = std->index;
        const auto& entry = m_table.standards[int(index)];
        std::memset(std, 0, sizeof(*std));
        std->index = index;
        std->id = entry.id;
        copyName(std->name, entry.name);
        // Standards with a 525-line bit report a 1001/30000 frame period (29.97 fps) and 525
        // lines; all others report 1/25 and 625 lines.
        const bool is60 = entry.id & V4L2_STD_525_60;
        std->frameperiod = is60 ? v4l2_fract{1001, 30000} : v4l2_fract{1, 25};
        std->framelines = is60 ? 525 : 625;
        return 0;
    }
    case VIDIOC_G_STD:
        if (m_table.standards.isEmpty())
            return ENODATA;
        *static_cast<v4l2_std_id*>(arg) = m_std;
        return 0;
    case VIDIOC_S_STD: {
        const v4l2_std_id id = *static_cast<v4l2_std_id*>(arg);
        // The first table standard sharing any bit with the requested mask is selected, and its
        // full id, not the caller's mask, is stored.
        for (const auto& s : m_table.standards)
            if (s.id & id) {
                m_std = s.id;
                return 0;
            }
        return m_table.standards.isEmpty() ? ENODATA : EINVAL;
    }
    case VIDIOC_ENUM_FMT: {
        auto* fmt = static_cast<v4l2_fmtdesc*>(arg);
        if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE ||
            fmt->index >= quint32(m_table.formats.size()))
            return EINVAL;
        const quint32 index = fmt->index;
        const auto& entry = m_table.formats[int(index)];
        std::memset(fmt, 0, sizeof(*fmt));
        fmt->index = index;
        fmt->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt->pixelformat = entry.fourcc;
        copyName(fmt->description, entry.description);
        // Only MJPEG is flagged as compressed; every other fourcc reports flags 0.
        if (entry.fourcc == V4L2_PIX_FMT_MJPEG)
            fmt->flags = V4L2_FMT_FLAG_COMPRESSED;
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(arg);
        // Only the first format with the requested fourcc is consulted; an index past its sizes,
        // or a fourcc missing from the table, gives EINVAL, which ends the caller's enumeration.
        for (const auto& f : m_table.formats) {
            if (f.fourcc != size->pixel_format)
                continue;
            if (size->index >= quint32(f.sizes.size()))
                return EINVAL;
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete.width = quint32(f.sizes[int(size->index)].width());
            size->discrete.height = quint32(f.sizes[int(size->index)].height());
            return 0;
        }
        return EINVAL;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* ival = static_cast<v4l2_frmivalenum*>(arg);
        for (const auto& f : m_table.formats) {
            // The size must be one the format lists, and the rates then come from ratesAt, so the
            // bus bound can shorten the list at large sizes.
            if (f.fourcc != ival->pixel_format ||
                !f.sizes.contains(QSize(int(ival->width), int(ival->height))))
                continue;
            const QList<int> rates = f.ratesAt(QSize(int(ival->width), int(ival->height)));
            if (ival->index >= quint32(rates.size()))
                return EINVAL;
            ival->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            // A rate of 30 is reported as an interval of 1/30 second.
            ival->discrete = {1, quint32(rates[int(ival->index)])};
            return 0;
        }
        return EINVAL;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* parm = static_cast<v4l2_streamparm*>(arg);
        if (parm->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return EINVAL;
        // S_PARM stores the requested time per frame only when its denominator is nonzero; both
        // requests then report the stored value back, so a zero denominator acts as a read.
        if (request == VIDIOC_S_PARM && parm->parm.capture.timeperframe.denominator)
            m_timePerFrame = parm->parm.capture.timeperframe;
        parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        parm->parm.capture.timeperframe = m_timePerFrame;
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        const VirtualV4L2Table::Control* found = nullptr;
        // With NEXT_CTRL set, the flag bits are masked off and the smallest id above what remains
        // is chosen, whatever the table's order; id 0 with NEXT_CTRL yields the lowest id. Without
        // the flag, the exact id is looked up.
        if (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) {
            const quint32 after =
                q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
            for (const auto& c : m_table.controls)
                if (c.id > after && (!found || c.id < found->id))
                    found = &c;
        } else {
            found = control(q->id);
        }
        if (!found)
            return EINVAL;
        std::memset(q, 0, sizeof(*q));
        q->id = found->id;
        q->type = found->type;
        copyName(q->name, found->name);
        q->minimum = found->minimum;
        q->maximum = found->maximum;
        q->step = found->step;
        q->default_value = found->defaultValue;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto* m = static_cast<v4l2_querymenu*>(arg);
        const auto* c = control(m->id);
        // Empty item names mark gaps in the menu; querying one gives EINVAL, as writing it does in
        // S_CTRL.
        if (!c || c->type != V4L2_CTRL_TYPE_MENU || m->index >= quint32(c->menu.size()) ||
            c->menu[int(m->index)].isEmpty())
            return EINVAL;
        // Only the name is written, so id, index and the rest of the caller's structure stay as
        // set.
        __u8 name[sizeof(m->name)];
        copyName(name, c->menu[int(m->index)]);
        std::memcpy(m->name, name, sizeof(name));
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto* ctrl = static_cast<v4l2_control*>(arg);
        if (!control(ctrl->id))
            return EINVAL;
        ctrl->value = m_values.value(ctrl->id);
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto* ctrl = static_cast<v4l2_control*>(arg);
        const auto* c = control(ctrl->id);
        if (!c)
            return EINVAL;
        // The checks run in order: unknown id gives EINVAL, then the refusal's own error, then
        // ERANGE for out-of-range values, then EINVAL for menu gaps. Only a value that passes them
        // all is stored and counted.
        if (m_refused.contains(ctrl->id))
            return m_refused.value(ctrl->id);
        if (ctrl->value < c->minimum || ctrl->value > c->maximum)
            return ERANGE;
        if (c->type == V4L2_CTRL_TYPE_MENU &&
            (ctrl->value >= c->menu.size() || c->menu[ctrl->value].isEmpty()))
            return EINVAL;
        m_values.insert(ctrl->id, ctrl->value);
        ++m_writes[ctrl->id];
        return 0;
    }
    case VIDIOC_G_TUNER: {
        auto* t = static_cast<v4l2_tuner*>(arg);
        // There is a single tuner, at index 0.
        if (!m_table.tuner || t->index != 0)
            return EINVAL;
        std::memset(t, 0, sizeof(*t));
        copyName(t->name, "Television");
        t->type = V4L2_TUNER_ANALOG_TV;
        t->capability = V4L2_TUNER_CAP_NORM | V4L2_TUNER_CAP_STEREO;
        t->rangelow = m_table.tunerLowHz / TunerUnitHz;
        t->rangehigh = m_table.tunerHighHz / TunerUnitHz;
        // Signal is read live at the current frequency; a nonzero reading reports a stereo
        // subchannel, and zero reports mono.
        t->signal = quint32(signalAt(m_frequency * TunerUnitHz));
        t->rxsubchans = t->signal ? V4L2_TUNER_SUB_STEREO : V4L2_TUNER_SUB_MONO;
        t->audmode = V4L2_TUNER_MODE_STEREO;
        return 0;
    }
    case VIDIOC_G_FREQUENCY: {
        auto* f = static_cast<v4l2_frequency*>(arg);
        if (!m_table.tuner || f->tuner != 0)
            return EINVAL;
        f->type = V4L2_TUNER_ANALOG_TV;
        f->frequency = m_frequency;
        return 0;
    }
    case VIDIOC_S_FREQUENCY: {
        auto* f = static_cast<v4l2_frequency*>(arg);
        // The frequency arrives in tuner units: with the default 44 to 958 MHz band, values below
        // 704 become 704 and values above 15328 become 15328.
        if (!m_table.tuner || f->tuner != 0 || f->type != V4L2_TUNER_ANALOG_TV)
            return EINVAL;
        // A driver clamps a frequency to its band, as the V4L2 documentation has it.
        m_frequency = std::clamp(f->frequency, m_table.tunerLowHz / TunerUnitHz,
                                 m_table.tunerHighHz / TunerUnitHz);
        return 0;
    }
    case VIDIOC_ENUMAUDIO: {
        auto* a = static_cast<v4l2_audio*>(arg);
        if (a->index >= quint32(m_table.audioInputs.size()))
            return EINVAL;
        const quint32 index = a->index;
        std::memset(a, 0, sizeof(*a));
        a->index = index;
        copyName(a->name, m_table.audioInputs[int(index)]);
        // Every audio input reports the stereo capability.
        a->capability = V4L2_AUDCAP_STEREO;
        return 0;
    }
    case VIDIOC_G_AUDIO: {
        if (m_table.audioInputs.isEmpty())
            return EINVAL;
        auto* a = static_cast<v4l2_audio*>(arg);
        std::memset(a, 0, sizeof(*a));
        a->index = quint32(m_audioInput);
        copyName(a->name, m_table.audioInputs[m_audioInput]);
        return 0;
    }
    case VIDIOC_S_AUDIO: {
        const auto* a = static_cast<const v4l2_audio*>(arg);
        if (a->index >= quint32(m_table.audioInputs.size()))
            return EINVAL;
        m_audioInput = int(a->index);
        return 0;
    }
    default:
        // Any request not handled above answers ENOTTY, the V4L2 error for an unsupported ioctl.
        return ENOTTY;
    }
}
