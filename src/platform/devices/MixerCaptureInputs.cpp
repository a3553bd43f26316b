/*
 * Reads all of the card's elements into a Choice on every call to decide how the card offers its
 * inputs. It then reads or sets the input through MixerControls according to the Choice's kind.
 * readChoice clears m_lastError first and every failure path writes a message, so lastError
 * describes only the latest public call. Setting a switch turns the chosen one on and reads it
 * back. For plain switches, the others are then turned off and restored if one of them refuses.
 */
#include "platform/devices/MixerCaptureInputs.h"

#include <cstring>

namespace {

// The names drivers give the control that picks what the card records from.
bool isSourceSelector(const MixerElement& e) {
    return e.id.name == QLatin1String("Input Source") ||
           e.id.name == QLatin1String("Capture Source");
}

// The card-wide capture switch turns all recording on or off; it is not an input.
bool isMasterCapture(const MixerElement& e) {
    return e.id.name == QLatin1String("Capture");
}

// Elements of one name are told apart by number, counted from 1 as people count.
QString displayName(const MixerElementId& id) {
    // Example: index 0 of "Mic" shows as "Mic", and index 1 as "Mic 2".
    return id.index == 0 ? id.name : QStringLiteral("%1 %2").arg(id.name).arg(id.index + 1);
}

} // namespace

MixerCaptureInputs::MixerCaptureInputs(std::shared_ptr<MixerControls> mixer)
    : m_mixer(std::move(mixer)) {}

// Returns false so callers can return its result directly; error is an errno value turned into
// text.
bool MixerCaptureInputs::fail(const QString& what, int error) {
    m_lastError = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

bool MixerCaptureInputs::readChoice(Choice* choice) {
    *choice = {};
    m_lastError.clear();
    QList<MixerElement> all;
    if (const int error = m_mixer->elements(&all))
        return fail(QStringLiteral("read the sound card's mixer"), error);

    const MixerElement* selector = nullptr;
    // The first usable enumerated control is taken, and it is replaced only by a later one named
    // as a source selector when the one held is not; e.g. "Digital Mode" then "Capture Source"
    // picks the second.
    for (const MixerElement& e : all)
        if (e.active && e.captureEnum && !e.enumItems.isEmpty() &&
            (!selector || (isSourceSelector(e) && !isSourceSelector(*selector))))
            selector = &e;
    if (selector) {
        choice->kind = Kind::Enum;
        choice->selector = selector->id;
        choice->names = selector->enumItems;
        return true;
    }

    const MixerElement* firstExclusive = nullptr;
    // The first exclusive switch fixes the capture group; only switches of that group become
    // inputs, in mixer order.
    for (const MixerElement& e : all) {
        if (!e.active || !e.captureSwitch || !e.captureSwitchExclusive)
            continue;
        if (!firstExclusive)
            firstExclusive = &e;
        if (e.captureGroup == firstExclusive->captureGroup)
            choice->switches << e.id;
    }
    if (firstExclusive) {
        choice->kind = Kind::ExclusiveSwitches;
    } else {
        for (const MixerElement& e : all)
            if (e.active && e.captureSwitch && !isMasterCapture(e))
                choice->switches << e.id;
        // With no switches at all, the kind stays None and names stays empty, yet the card did
        // answer, so the result is still true.
        if (!choice->switches.isEmpty())
            choice->kind = Kind::Switches;
    }
    for (const MixerElementId& id : choice->switches)
        choice->names << displayName(id);
    return true;
}

int MixerCaptureInputs::switchOn(const MixerElementId& id, bool* on) {
    *on = false;
    return m_mixer->captureSwitch(id, on);
}

QStringList MixerCaptureInputs::inputs() {
    Choice choice;
    return readChoice(&choice) ? choice.names : QStringList();
}

int MixerCaptureInputs::currentInput() {
    Choice choice;
    if (!readChoice(&choice))
        return -1;
    if (choice.kind == Kind::Enum) {
        int item = -1;
        if (const int error = m_mixer->enumItem(choice.selector, &item)) {
            fail(QStringLiteral("read %1").arg(displayName(choice.selector)), error);
            return -1;
        }
        // An item the card reports outside the listed names counts as none chosen.
        return item >= 0 && item < choice.names.size() ? item : -1;
    }
    // The first switch found on is the current input; kind None has no switches and gives -1.
    for (int i = 0; i < choice.switches.size(); ++i) {
        bool on = false;
        if (const int error = switchOn(choice.switches[i], &on)) {
            fail(QStringLiteral("read %1").arg(choice.names[i]), error);
            return -1;
        }
        if (on)
            return i;
    }
    return -1;
}

bool MixerCaptureInputs::setInput(int index) {
    Choice choice;
    if (!readChoice(&choice))
        return false;
    if (index < 0 || index >= choice.names.size()) {
        m_lastError = QStringLiteral("no audio input %1").arg(index);
        return false;
    }
    const QString what = QStringLiteral("select %1").arg(choice.names[index]);

    if (choice.kind == Kind::Enum) {
        if (const int error = m_mixer->setEnumItem(choice.selector, index))
            return fail(what, error);
        int item = -1;
        if (const int error = m_mixer->enumItem(choice.selector, &item))
            return fail(what, error);
        // The card may keep another item without reporting an error, so the item is read back and
        // compared.
        if (item != index) {
            m_lastError = QStringLiteral("%1: the card stays on %2")
                              .arg(what, choice.names.value(item, QString::number(item)));
            return false;
        }
        return true;
    }

    // Switches: the chosen one goes on before the others go off, so the card never records
    // from nothing in between. A refusal puts back what was changed.
    const MixerElementId chosen = choice.switches[index];
    // Whether the chosen switch was already on decides whether a later rollback turns it off
    // again.
    bool wasOn = false;
    if (const int error = switchOn(chosen, &wasOn))
        return fail(what, error);
    if (const int error = m_mixer->setCaptureSwitch(chosen, true))
        return fail(what, error);
    bool nowOn = false;
    // Read back, as a card may accept the write and still leave the switch off.
    if (const int error = switchOn(chosen, &nowOn))
        return fail(what, error);
    if (!nowOn) {
        m_lastError = QStringLiteral("%1: the card keeps it off").arg(what);
        return false;
    }
    if (choice.kind == Kind::ExclusiveSwitches)
        return true; // the card turned the others of the group off itself

    QList<MixerElementId> turnedOff;
    for (const MixerElementId& other : std::as_const(choice.switches)) {
        if (other == chosen)
            continue;
        bool on = false;
        int error = switchOn(other, &on);
        // Switches already off are neither written nor recorded, so a rollback turns back on only
        // those this loop turned off.
        if (!error && on) {
            error = m_mixer->setCaptureSwitch(other, false);
            if (!error)
                turnedOff << other;
        }
        // A failed read or write of any other switch triggers the rollback; errors during the
        // rollback itself are not checked, and the first error is the one reported.
        if (error) {
            for (const MixerElementId& id : std::as_const(turnedOff))
                m_mixer->setCaptureSwitch(id, true);
            if (!wasOn)
                m_mixer->setCaptureSwitch(chosen, false);
            return fail(QStringLiteral("%1: switch off %2").arg(what, displayName(other)), error);
        }
    }
    return true;
}
