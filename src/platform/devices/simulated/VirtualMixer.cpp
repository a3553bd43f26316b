/*
 * Implements a mixer whose answers come from a fixed table of elements. m_values holds one int per
 * table element, in table order, so the position find returns for an element is also the index of
 * its current item or switch state. Every public call takes m_mutex. Reads go through locate, and
 * writes go through checkWrite, which adds the per-name refusal on top of the unplugged and lookup
 * checks before any check on the element's kind. reset rebuilds m_values from each element's
 * initial and clears the faults and the write count; the constructor calls it so the values match
 * the table from the start.
 */
#include "platform/devices/simulated/VirtualMixer.h"

#include <cerrno>

// Builds an enumerated capture element whose initial value is the position of the selected entry
// in items; enumItem and value() report that position until a write changes it.
VirtualMixerTable::Element
VirtualMixerTable::Element::captureSource(const char* name, QList<QByteArray> items, int item) {
    Element e;
    e.name = name;
    e.captureItems = std::move(items);
    e.initial = item;
    return e;
}

// A switch keeps 1 or 0 in initial, the same encoding setCaptureSwitch writes and captureSwitch
// reads back as value != 0.
VirtualMixerTable::Element VirtualMixerTable::Element::captureSwitchOf(const char* name, bool on) {
    Element e;
    e.name = name;
    e.captureSwitch = true;
    e.initial = on ? 1 : 0;
    return e;
}

// Built on captureSwitchOf so the element is a capture switch, then joined to group; turning one
// on in setCaptureSwitch turns off every other element with the same group number.
VirtualMixerTable::Element VirtualMixerTable::Element::exclusiveSwitch(const char* name, int group,
                                                                       bool on) {
    Element e = captureSwitchOf(name, on);
    e.exclusiveGroup = group;
    return e;
}

// With neither items nor a capture switch, elements still lists it, but enumItem, captureSwitch
// and both setters answer EINVAL for it.
VirtualMixerTable::Element VirtualMixerTable::Element::playbackOnly(const char* name) {
    Element e;
    e.name = name;
    return e;
}

VirtualMixer::VirtualMixer(VirtualMixerTable table) : m_table(std::move(table)) {
    reset();
}

void VirtualMixer::reset() {
    QMutexLocker lock(&m_mutex);
    m_values.clear();
    // Appended in table order, so m_values[i] always belongs to m_table.elements[i].
    for (const auto& e : m_table.elements)
        m_values << e.initial;
    m_refused.clear();
    m_unplugged = false;
    m_writes = 0;
}

void VirtualMixer::setUnplugged(bool unplugged) {
    QMutexLocker lock(&m_mutex);
    m_unplugged = unplugged;
}

void VirtualMixer::refuseWrites(const QString& name, int error) {
    QMutexLocker lock(&m_mutex);
    // Refusals are keyed by name alone, so one applies to every index of that name.
    if (error)
        m_refused.insert(name, error);
    else
        m_refused.remove(name);
}

int VirtualMixer::value(const QString& name) const {
    QMutexLocker lock(&m_mutex);
    // Only index 0 is looked up; an element of that name at another index gives -1.
    const int at = find({name, 0});
    return at < 0 ? -1 : m_values[at];
}

int VirtualMixer::writes() const {
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

// Linear search matching both index and name, decoding the table's byte names as UTF-8 for each
// comparison; when two entries share name and index, the first one wins.
int VirtualMixer::find(const MixerElementId& id) const {
    for (int i = 0; i < m_table.elements.size(); ++i) {
        const auto& e = m_table.elements[i];
        if (e.index == id.index && QString::fromUtf8(e.name) == id.name)
            return i;
    }
    return -1;
}

int VirtualMixer::elements(QList<MixerElement>* out) {
    QMutexLocker lock(&m_mutex);
    out->clear();
    // out was cleared above, so an unplugged card hands back an empty list with ENODEV.
    if (m_unplugged)
        return ENODEV;
    for (const auto& e : m_table.elements) {
        MixerElement element;
        element.id = {QString::fromUtf8(e.name), e.index};
        element.active = e.active;
        element.captureEnum = !e.captureItems.isEmpty();
        for (const QByteArray& item : e.captureItems)
            element.enumItems << QString::fromUtf8(item);
        element.captureSwitch = e.captureSwitch;
        element.captureSwitchExclusive = e.exclusiveGroup >= 0;
        // A non-exclusive element has exclusiveGroup -1 and is reported as group 0 with
        // captureSwitchExclusive false; groups -1 and 0 both give captureGroup 0 and differ only
        // in that flag.
        element.captureGroup = qMax(0, e.exclusiveGroup);
        *out << element;
    }
    return 0;
}

int VirtualMixer::enumItem(const MixerElementId& id, int* item) {
    QMutexLocker lock(&m_mutex);
    int at = -1;
    // ENODEV and then ENOENT come before the element's kind is checked against the call.
    if (const int error = locate(id, &at))
        return error;
    if (m_table.elements[at].captureItems.isEmpty())
        return EINVAL;
    *item = m_values[at];
    return 0;
}

int VirtualMixer::captureSwitch(const MixerElementId& id, bool* on) {
    QMutexLocker lock(&m_mutex);
    int at = -1;
    if (const int error = locate(id, &at))
        return error;
    if (!m_table.elements[at].captureSwitch)
        return EINVAL;
    *on = m_values[at] != 0;
    return 0;
}

// With the lock held: the element's index, or the error a card that is gone or has no such
// element gives.
int VirtualMixer::locate(const MixerElementId& id, int* at) const {
    if (m_unplugged)
        return ENODEV;
    *at = find(id);
    return *at < 0 ? ENOENT : 0;
}

// With the lock held: whether a write to the element gets through to its value.
int VirtualMixer::checkWrite(const MixerElementId& id, int* at) const {
    if (const int error = locate(id, at))
        return error;
    // The refusal is looked at only after the element is found, so an unknown name answers ENOENT
    // even when it is refused; a hash miss yields 0, which lets the write through.
    return m_refused.value(id.name, 0);
}

int VirtualMixer::setEnumItem(const MixerElementId& id, int item) {
    QMutexLocker lock(&m_mutex);
    int at = -1;
    if (const int error = checkWrite(id, &at))
        return error;
    const auto& e = m_table.elements[at];
    // With 3 items, 0..2 are accepted, while 3 or -1 give EINVAL and leave both the value and the
    // counter unchanged.
    if (e.captureItems.isEmpty() || item < 0 || item >= e.captureItems.size())
        return EINVAL;
    m_values[at] = item;
    ++m_writes;
    return 0;
}

int VirtualMixer::setCaptureSwitch(const MixerElementId& id, bool on) {
    QMutexLocker lock(&m_mutex);
    int at = -1;
    if (const int error = checkWrite(id, &at))
        return error;
    const auto& e = m_table.elements[at];
    if (!e.captureSwitch)
        return EINVAL;
    // The write is counted before the group logic, so turning an exclusive switch off counts as
    // accepted even though no value changes.
    ++m_writes;
    if (e.exclusiveGroup < 0) {
        m_values[at] = on ? 1 : 0;
    } else if (on) {
        // Every member of the group, the target included, is rewritten; for example, with A on and
        // B off in group 0, turning B on leaves A at 0 and B at 1.
        for (int i = 0; i < m_table.elements.size(); ++i)
            if (m_table.elements[i].exclusiveGroup == e.exclusiveGroup)
                m_values[i] = i == at ? 1 : 0;
    }
    return 0;
}
