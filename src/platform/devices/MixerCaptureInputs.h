#pragma once

#include "platform/devices/MixerControls.h"

#include <QString>
#include <QStringList>
#include <memory>

// The inputs a sound card records from ("Mic", "Line", "CD"...), read from and chosen on its
// mixer, whichever way the card offers the choice:
//   - an enumerated capture control ("Input Source"): the inputs are its items;
//   - else exclusive capture switches of one capture group: the inputs are those elements,
//     and turning one on turns the others off;
//   - else plain capture switches (the card's master "Capture" switch left out): the inputs
//     are those elements, and the chosen one is switched on and the others off.
// The card is read afresh on every call, so a card that changed or went away is seen at
// once. A refusal or a card that is gone leaves the old input chosen and says why.
// Not tied to a thread; called on the UI thread by the engine.
class MixerCaptureInputs {
public:
    explicit MixerCaptureInputs(std::shared_ptr<MixerControls> mixer);

    // Empty when the card has no inputs to choose from or does not answer.
    QStringList inputs();
    // -1 when none is chosen (no capture switch on) or the card does not answer.
    int currentInput();
    // False when index is not an input, the card is gone or a control refuses; the input
    // chosen before stays chosen then.
    bool setInput(int index);
    // Why the last call failed, for the engine's log; empty after a call that succeeded.
    QString lastError() const { return m_lastError; }

private:
    enum class Kind { None, Enum, ExclusiveSwitches, Switches };
    struct Choice {
        Kind kind = Kind::None;
        MixerElementId selector;        // Enum: the enumerated control
        QList<MixerElementId> switches; // the switch elements, one an input
        QStringList names;              // the inputs, in order
    };
    // How the card offers its inputs now; false when it does not answer.
    bool readChoice(Choice* choice);
    int switchOn(const MixerElementId& id, bool* on);
    bool fail(const QString& what, int error);

    std::shared_ptr<MixerControls> m_mixer;
    QString m_lastError;
};
