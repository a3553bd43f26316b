#pragma once

#include "platform/devices/MixerControls.h"

// The mixer of an ALSA sound card ("hw:N") through alsa-lib's simple mixer. Every call opens
// the card's mixer, reads it afresh and closes it again: the few calls the device dialog
// makes cost a moment each, and a card that was unplugged, or plugged in again under the
// same number, is answered as it is now. Not tied to a thread.
class AlsaMixer : public MixerControls {
public:
    explicit AlsaMixer(int card);

    int elements(QList<MixerElement>* out) override;
    int enumItem(const MixerElementId& id, int* item) override;
    int setEnumItem(const MixerElementId& id, int item) override;
    int captureSwitch(const MixerElementId& id, bool* on) override;
    int setCaptureSwitch(const MixerElementId& id, bool on) override;

private:
    int m_card;
};
