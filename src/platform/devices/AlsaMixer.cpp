/*
 * Reads and sets the ALSA simple-mixer controls of one sound card. Each public call opens the
 * card's mixer anew through the scoped OpenMixer, does its work and closes it again, so no handle
 * outlives a call and the card's current state is read every time. Errors travel as positive errno
 * values: ALSA's negative results are negated, 0 means success, ENODEV stands for a negative card
 * number and ENOENT for a missing element.
 */
#include "platform/devices/AlsaMixer.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <functional>

namespace {

// The card's mixer, open for one call.
class OpenMixer {
public:
    // Each step runs only after the previous one succeeded, and the first negative result becomes
    // m_error; a handle that did open is closed by the destructor. Example: attach returning
    // -ENOENT leaves m_error at ENOENT.
    explicit OpenMixer(int card) {
        if (card < 0) {
            m_error = ENODEV;
            return;
        }
        int result = snd_mixer_open(&m_mixer, 0);
        if (result < 0) {
            // Cleared so that the destructor closes nothing after a failed open.
            m_mixer = nullptr;
        } else {
            const QByteArray name = "hw:" + QByteArray::number(card);
            result = snd_mixer_attach(m_mixer, name.constData());
            if (result >= 0)
                result = snd_mixer_selem_register(m_mixer, nullptr, nullptr);
            if (result >= 0)
                result = snd_mixer_load(m_mixer);
        }
        m_error = result < 0 ? -result : 0;
    }
    ~OpenMixer() {
        if (m_mixer)
            snd_mixer_close(m_mixer);
    }
    OpenMixer(const OpenMixer&) = delete;
    OpenMixer& operator=(const OpenMixer&) = delete;

    int error() const { return m_error; }
    snd_mixer_t* get() const { return m_mixer; }

    // Runs f on the element; ENOENT when the card has no such element.
    int withElement(const MixerElementId& id, const std::function<int(snd_mixer_elem_t*)>& f) {
        if (m_error)
            return m_error;
        // The id is allocated on the stack, so it is valid only within this call, as is elem,
        // which belongs to m_mixer.
        snd_mixer_selem_id_t* sid = nullptr;
        snd_mixer_selem_id_alloca(&sid);
        snd_mixer_selem_id_set_name(sid, id.name.toUtf8().constData());
        snd_mixer_selem_id_set_index(sid, unsigned(qMax(0, id.index)));
        snd_mixer_elem_t* elem = snd_mixer_find_selem(m_mixer, sid);
        if (!elem)
            return ENOENT;
        const int result = f(elem);
        // f keeps ALSA's convention (negative errno); it is turned into the positive form here.
        return result < 0 ? -result : 0;
    }

private:
    snd_mixer_t* m_mixer = nullptr;
    int m_error = 0;
};

} // namespace

AlsaMixer::AlsaMixer(int card) : m_card(card) {}

// The list is cleared first, so on an error it is left empty.
int AlsaMixer::elements(QList<MixerElement>* out) {
    out->clear();
    OpenMixer mixer(m_card);
    if (mixer.error())
        return mixer.error();
    for (snd_mixer_elem_t* elem = snd_mixer_first_elem(mixer.get()); elem;
         elem = snd_mixer_elem_next(elem)) {
        MixerElement e;
        e.id = {QString::fromUtf8(snd_mixer_selem_get_name(elem)),
                int(snd_mixer_selem_get_index(elem))};
        e.active = snd_mixer_selem_is_active(elem) != 0;
        // Only enumerated capture controls get item names; an item without a readable name is
        // listed by its 1-based position, e.g. "3" for item 2.
        if (snd_mixer_selem_is_enum_capture(elem)) {
            e.captureEnum = true;
            const int items = snd_mixer_selem_get_enum_items(elem);
            for (int i = 0; i < items; ++i) {
                char name[128] = {};
                if (snd_mixer_selem_get_enum_item_name(elem, unsigned(i), sizeof(name) - 1, name) <
                    0)
                    name[0] = '\0';
                e.enumItems << (name[0] ? QString::fromUtf8(name) : QString::number(i + 1));
            }
        }
        e.captureSwitch = snd_mixer_selem_has_capture_switch(elem) != 0;
        e.captureSwitchExclusive =
            e.captureSwitch && snd_mixer_selem_has_capture_switch_exclusive(elem) != 0;
        // The capture group is read only for exclusive switches, where it names the set of
        // elements the switch belongs to.
        if (e.captureSwitchExclusive)
            e.captureGroup = snd_mixer_selem_get_capture_group(elem);
        *out << e;
    }
    return 0;
}

int AlsaMixer::enumItem(const MixerElementId& id, int* item) {
    OpenMixer mixer(m_card);
    return mixer.withElement(id, [&](snd_mixer_elem_t* elem) {
        unsigned value = 0;
        // The front-left channel stands for the whole control.
        const int result = snd_mixer_selem_get_enum_item(elem, SND_MIXER_SCHN_FRONT_LEFT, &value);
        if (result >= 0)
            *item = int(value);
        return result;
    });
}

int AlsaMixer::setEnumItem(const MixerElementId& id, int item) {
    OpenMixer mixer(m_card);
    return mixer.withElement(id, [&](snd_mixer_elem_t* elem) {
        // Checked against the control's own item count, so an out-of-range item is refused
        // (EINVAL) before anything changes.
        if (item < 0 || item >= snd_mixer_selem_get_enum_items(elem))
            return -EINVAL;
        // Every channel the control has; the simple mixer refuses the channels past them,
        // so only the first channel's answer counts.
        const int result =
            snd_mixer_selem_set_enum_item(elem, SND_MIXER_SCHN_FRONT_LEFT, unsigned(item));
        if (result < 0)
            return result;
        for (int channel = SND_MIXER_SCHN_FRONT_LEFT + 1; channel <= SND_MIXER_SCHN_LAST; ++channel)
            if (snd_mixer_selem_set_enum_item(elem, snd_mixer_selem_channel_id_t(channel),
                                              unsigned(item)) < 0)
                break;
        return 0;
    });
}

int AlsaMixer::captureSwitch(const MixerElementId& id, bool* on) {
    OpenMixer mixer(m_card);
    return mixer.withElement(id, [&](snd_mixer_elem_t* elem) {
        // A control without a capture switch is refused with EINVAL rather than read.
        if (!snd_mixer_selem_has_capture_switch(elem))
            return -EINVAL;
        int value = 0;
        const int result =
            snd_mixer_selem_get_capture_switch(elem, SND_MIXER_SCHN_FRONT_LEFT, &value);
        if (result >= 0)
            *on = value != 0;
        return result;
    });
}

int AlsaMixer::setCaptureSwitch(const MixerElementId& id, bool on) {
    OpenMixer mixer(m_card);
    return mixer.withElement(id, [&](snd_mixer_elem_t* elem) {
        if (!snd_mixer_selem_has_capture_switch(elem))
            return -EINVAL;
        // Sets every channel at once; the library's result goes back through withElement.
        return snd_mixer_selem_set_capture_switch_all(elem, on ? 1 : 0);
    });
}
