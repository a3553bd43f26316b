#pragma once

#include "platform/devices/MixerControls.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>

// What a virtual sound card's mixer offers, as a table of simple elements.
struct VirtualMixerTable {
    struct Element {
        QByteArray name;
        int index = 0;
        QList<QByteArray> captureItems; // an enumerated capture control's items
        bool captureSwitch = false;
        int exclusiveGroup = -1; // 0 or more: an exclusive capture switch of that group
        bool active = true;
        int initial = 0; // the item, or the switch (1 on), of a card just plugged in

        static Element captureSource(const char* name, QList<QByteArray> items, int item);
        static Element captureSwitchOf(const char* name, bool on);
        static Element exclusiveSwitch(const char* name, int group, bool on);
        static Element playbackOnly(const char* name); // a volume, nothing to record from
    };
    QByteArray card;
    QList<Element> elements;
};

// A mixer that answers from its table, like a card's driver: an item out of range or a
// call that does not fit the element is refused (EINVAL), an unknown element is not found
// (ENOENT), and turning on one exclusive switch turns the others of its group off while
// turning one off changes nothing (the group always records from one). It backs the
// simulated audio devices and the tests of the capture-input code. Thread-safe.
class VirtualMixer : public MixerControls {
public:
    explicit VirtualMixer(VirtualMixerTable table);

    int elements(QList<MixerElement>* out) override;
    int enumItem(const MixerElementId& id, int* item) override;
    int setEnumItem(const MixerElementId& id, int item) override;
    int captureSwitch(const MixerElementId& id, bool* on) override;
    int setCaptureSwitch(const MixerElementId& id, bool on) override;

    // Faults: an unplugged card answers ENODEV to everything; a refused element answers the
    // given error to every write (0 accepts writes again).
    void setUnplugged(bool unplugged);
    void refuseWrites(const QString& name, int error);

    // The item or switch (1 on) of the element of that name and index 0; -1 for none.
    int value(const QString& name) const;
    int writes() const; // accepted writes since the reset
    // Puts every element back as the table has it, and takes the faults away.
    void reset();

private:
    int find(const MixerElementId& id) const; // index in the table, -1 for none
    int locate(const MixerElementId& id, int* at) const;
    int checkWrite(const MixerElementId& id, int* at) const;

    mutable QMutex m_mutex;
    VirtualMixerTable m_table;
    QList<int> m_values;
    QHash<QString, int> m_refused;
    bool m_unplugged = false;
    int m_writes = 0;
};
