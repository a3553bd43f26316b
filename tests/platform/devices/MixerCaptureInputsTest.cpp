#include "platform/devices/MixerCaptureInputs.h"
#include "platform/devices/AlsaMixer.h"
#include "platform/devices/simulated/VirtualMixer.h"

#include <QList>
#include <QPair>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Element = VirtualMixerTable::Element;

// Cards as their mixers lay out the choice of what they record from.

// A card whose converter picks its input with an enumerated control, beside a master capture
// switch and a playback volume that are no inputs.
VirtualMixerTable enumCard() {
    VirtualMixerTable t;
    t.elements = {Element::playbackOnly("Master"), Element::captureSwitchOf("Capture", true),
                  Element::captureSource("Input Source", {"Mic", "Line", "CD"}, 1)};
    return t;
}

// A second, unrelated enumerated capture control comes first in the mixer: the input selector
// is still the one that picks the source.
VirtualMixerTable twoEnumCard() {
    VirtualMixerTable t;
    t.elements = {Element::captureSource("Mic Jack Mode", {"Mono", "Stereo"}, 0),
                  Element::captureSource("Input Source", {"Front Mic", "Rear Mic", "Line"}, 2)};
    return t;
}

// An old card's capture source split over its elements: exclusive switches of one group, a
// switch of another group, and the master capture switch.
VirtualMixerTable exclusiveCard() {
    VirtualMixerTable t;
    t.elements = {Element::captureSwitchOf("Capture", true),
                  Element::exclusiveSwitch("Mic", 1, true),
                  Element::playbackOnly("PCM"),
                  Element::exclusiveSwitch("Line", 1, false),
                  Element::exclusiveSwitch("CD", 1, false),
                  Element::exclusiveSwitch("Aux", 2, true)};
    return t;
}

// A USB interface: plain capture switches, two of them on.
VirtualMixerTable switchCard() {
    VirtualMixerTable t;
    t.elements = {Element::captureSwitchOf("Capture", true), Element::captureSwitchOf("Mic", true),
                  Element::captureSwitchOf("Line", false),
                  Element::captureSwitchOf("Front Mic", true)};
    return t;
}

// An inactive selector (the codec switched it out) leaves the switches to choose with.
VirtualMixerTable inactiveEnumCard() {
    VirtualMixerTable t = switchCard();
    Element selector = Element::captureSource("Input Source", {"Mic", "Line"}, 0);
    selector.active = false;
    t.elements.prepend(selector);
    return t;
}

// Playback only, and the master capture switch: nothing to choose.
VirtualMixerTable noInputCard() {
    VirtualMixerTable t;
    t.elements = {Element::playbackOnly("Master"), Element::playbackOnly("PCM"),
                  Element::captureSwitchOf("Capture", true)};
    return t;
}

struct MixerCase {
    const char* name;
    VirtualMixerTable (*table)();
    std::function<void(VirtualMixer&)> fault; // applied before anything is read
    QStringList inputs;
    int current;
    int choose;
    bool chosen;
    int currentAfter;
    QList<QPair<QString, int>> valuesAfter; // elements' items or switches after the choice
    int error = 0;                          // the errno the failure names, 0 for none
};

void PrintTo(const MixerCase& c, std::ostream* os) {
    *os << c.name;
}

class MixerInputs : public ::testing::TestWithParam<MixerCase> {};

} // namespace

TEST_P(MixerInputs, ListsReadsAndChoosesTheCardsCaptureInput) {
    const MixerCase& c = GetParam();
    auto mixer = std::make_shared<VirtualMixer>(c.table());
    if (c.fault)
        c.fault(*mixer);
    MixerCaptureInputs inputs(mixer);

    EXPECT_EQ(inputs.inputs(), c.inputs);
    EXPECT_EQ(inputs.currentInput(), c.current);
    EXPECT_EQ(inputs.setInput(c.choose), c.chosen);
    if (c.chosen) {
        EXPECT_TRUE(inputs.lastError().isEmpty()) << inputs.lastError().toStdString();
    } else {
        EXPECT_FALSE(inputs.lastError().isEmpty());
        if (c.error) {
            EXPECT_TRUE(inputs.lastError().contains(QString::fromLocal8Bit(std::strerror(c.error))))
                << inputs.lastError().toStdString();
        }
    }
    EXPECT_EQ(inputs.currentInput(), c.currentAfter);
    for (const auto& [element, value] : c.valuesAfter)
        EXPECT_EQ(mixer->value(element), value) << element.toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cards, MixerInputs,
    ::testing::Values(
        MixerCase{"EnumeratedSource", enumCard, {}, {"Mic", "Line", "CD"}, 1, 2, true, 2,
                  {{"Input Source", 2}, {"Capture", 1}}},
        MixerCase{"EnumeratedSourceOutOfRange", enumCard, {}, {"Mic", "Line", "CD"}, 1, 3, false, 1,
                  {{"Input Source", 1}}},
        MixerCase{"SelectorBeforeOtherEnumerations", twoEnumCard, {},
                  {"Front Mic", "Rear Mic", "Line"}, 2, 0, true, 0,
                  {{"Input Source", 0}, {"Mic Jack Mode", 0}}},
        MixerCase{"ExclusiveSwitches", exclusiveCard, {}, {"Mic", "Line", "CD"}, 0, 2, true, 2,
                  {{"Mic", 0}, {"Line", 0}, {"CD", 1}, {"Aux", 1}, {"Capture", 1}}},
        MixerCase{"PlainSwitches", switchCard, {}, {"Mic", "Line", "Front Mic"}, 0, 1, true, 1,
                  {{"Mic", 0}, {"Line", 1}, {"Front Mic", 0}, {"Capture", 1}}},
        MixerCase{"InactiveSelectorLeavesTheSwitches", inactiveEnumCard, {},
                  {"Mic", "Line", "Front Mic"}, 0, 2, true, 2,
                  {{"Input Source", 0}, {"Mic", 0}, {"Front Mic", 1}}},
        MixerCase{"NoCaptureInputs", noInputCard, {}, {}, -1, 0, false, -1, {{"Capture", 1}}},
        MixerCase{"RefusedSelectorKeepsTheOldItem", enumCard,
                  [](VirtualMixer& m) { m.refuseWrites(QStringLiteral("Input Source"), EBUSY); },
                  {"Mic", "Line", "CD"}, 1, 0, false, 1, {{"Input Source", 1}}, EBUSY},
        MixerCase{"RefusedExclusiveSwitchKeepsTheOldOne", exclusiveCard,
                  [](VirtualMixer& m) { m.refuseWrites(QStringLiteral("Line"), EPERM); },
                  {"Mic", "Line", "CD"}, 0, 1, false, 0, {{"Mic", 1}, {"Line", 0}}, EPERM},
        MixerCase{"RefusedChosenSwitchChangesNothing", switchCard,
                  [](VirtualMixer& m) { m.refuseWrites(QStringLiteral("Line"), EIO); },
                  {"Mic", "Line", "Front Mic"}, 0, 1, false, 0,
                  {{"Mic", 1}, {"Line", 0}, {"Front Mic", 1}}, EIO},
        // Mic goes off before Front Mic refuses: both are put back as they were.
        MixerCase{"RefusedSwitchOffPutsEverythingBack", switchCard,
                  [](VirtualMixer& m) { m.refuseWrites(QStringLiteral("Front Mic"), EBUSY); },
                  {"Mic", "Line", "Front Mic"}, 0, 1, false, 0,
                  {{"Mic", 1}, {"Line", 0}, {"Front Mic", 1}}, EBUSY},
        MixerCase{"CardGone", enumCard, [](VirtualMixer& m) { m.setUnplugged(true); },
                  {}, -1, 0, false, -1, {}, ENODEV}),
    [](const ::testing::TestParamInfo<MixerCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(MixerInputs, ACardUnpluggedBetweenReadingAndChoosingRefusesAndComesBackAsItWas) {
    auto mixer = std::make_shared<VirtualMixer>(switchCard());
    MixerCaptureInputs inputs(mixer);
    ASSERT_EQ(inputs.inputs().size(), 3);
    mixer->setUnplugged(true);
    EXPECT_FALSE(inputs.setInput(1));
    EXPECT_EQ(inputs.currentInput(), -1);
    mixer->setUnplugged(false);
    EXPECT_EQ(inputs.currentInput(), 0);
    EXPECT_EQ(mixer->value(QStringLiteral("Line")), 0);
}

TEST(MixerInputs, ElementsOfOneNameAreToldApartByNumber) {
    VirtualMixerTable t;
    Element second = Element::captureSwitchOf("Mic", false);
    second.index = 1;
    t.elements = {Element::captureSwitchOf("Mic", true), second};
    auto mixer = std::make_shared<VirtualMixer>(t);
    MixerCaptureInputs inputs(mixer);
    EXPECT_EQ(inputs.inputs(), QStringList({"Mic", "Mic 2"}));
    EXPECT_TRUE(inputs.setInput(1));
    EXPECT_EQ(inputs.currentInput(), 1);
    EXPECT_EQ(mixer->value(QStringLiteral("Mic")), 0); // index 0's switch went off
}

// The real card's code on a card number no machine has: it answers with an error, and the
// inputs read as none, without a crash.
TEST(AlsaMixer, ACardThatIsNotThereAnswersWithAnError) {
    for (int card : {-1, 31}) {
        auto mixer = std::make_shared<AlsaMixer>(card);
        QList<MixerElement> elements;
        EXPECT_NE(mixer->elements(&elements), 0) << card;
        EXPECT_TRUE(elements.isEmpty());
        bool on = true;
        EXPECT_NE(mixer->captureSwitch({QStringLiteral("Mic"), 0}, &on), 0);
        EXPECT_NE(mixer->setEnumItem({QStringLiteral("Input Source"), 0}, 0), 0);
        MixerCaptureInputs inputs(mixer);
        EXPECT_TRUE(inputs.inputs().isEmpty());
        EXPECT_FALSE(inputs.lastError().isEmpty());
        EXPECT_EQ(inputs.currentInput(), -1);
        EXPECT_FALSE(inputs.setInput(0));
    }
}
