#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A simple mixer element of a sound card, named as the card's mixer names it: its name and
// its index among the elements of that name ("Input Source" 0 and 1 on a card with two
// converters).
struct MixerElementId {
    QString name;
    int index = 0;
    bool operator==(const MixerElementId&) const = default;
};

// What an element offers for choosing what the card records from.
struct MixerElement {
    MixerElementId id;
    bool active = true; // an inactive element does not take part at the moment
    // An enumerated capture control ("Input Source"): the card records from one of its items.
    bool captureEnum = false;
    QStringList enumItems;
    // A capture switch: the card records from the element while it is on. Exclusive switches
    // of one capture group are one choice spread over elements: turning one on turns the
    // others of its group off.
    bool captureSwitch = false;
    bool captureSwitchExclusive = false;
    int captureGroup = 0;
};

// The mixer of one sound card as the capture-input code talks to it: the few simple-mixer
// calls it needs. The real card answers through alsa-lib; the simulated devices and the tests
// answer from tables of their own, so the same logic runs on both. Each call returns 0 on
// success, else the errno value of the failure (ENODEV once the card is gone).
class MixerControls {
public:
    virtual ~MixerControls() = default;
    // Every element of the card, in the mixer's order.
    virtual int elements(QList<MixerElement>* out) = 0;
    // The item an enumerated element is set to (its first channel's).
    virtual int enumItem(const MixerElementId& id, int* item) = 0;
    // Sets every channel of an enumerated element to the item.
    virtual int setEnumItem(const MixerElementId& id, int item) = 0;
    // Whether an element's capture switch is on (its first channel's).
    virtual int captureSwitch(const MixerElementId& id, bool* on) = 0;
    // Turns every channel of an element's capture switch on or off.
    virtual int setCaptureSwitch(const MixerElementId& id, bool on) = 0;
};
