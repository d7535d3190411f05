/*
 * Checks what the editor tells the user about its controls: tooltips, accessibility titles, the
 * grouped controller menu, and the names and marks of key-switch keys. The Help fixture builds an
 * editor from a few layout elements, and the tests write parameters through the processor. Where
 * they do, they refresh before reading the controls, because the editor picks up new values on its
 * timer tick and through pending messages.
 */
#include "EditorTestSupport.h"

#include "editor/PluginEditor.h"
#include "config/UiConfigParser.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using editortest::runPendingMessages;

namespace
{
class Help : public ::testing::Test
{
protected:
    // Deletes the editor and runs what it left in the message queue while the processor and config
    // are still alive.
    ~Help() override
    {
        editor.reset();
        runPendingMessages();
    }

    void open (const std::string& elements)
    {
        ASSERT_TRUE (zp::parseUiConfig ("<Instrument><UI w='400' h='300'>" + elements + "</UI></Instrument>", zp::PictureLookup(), config));
        editor = std::make_unique<SimpleSamplerComponentAudioProcessorEditor> (*processor, &config);
    }

    // Ticks the timer by hand, so no test has to wait for real time to pass.
    void refresh()
    {
        editor->getUpdateTimer().timerCallback();
        runPendingMessages();
    }

    PluginParameters& params() { return processor->getPluginParameters(); }

    TempFolder folder;
    TestProcessor processor { folder.getFolder() };
    UiConfig config;
    std::unique_ptr<SimpleSamplerComponentAudioProcessorEditor> editor;
};

/** What the editor's tip window shows for a control. */
juce::String tipOf (juce::Component* c)
{
    // A control that was not found casts to null as well, so it reads "(no tooltip)" too. An empty
    // tip stays distinguishable from both.
    auto* client = dynamic_cast<juce::TooltipClient*> (c);
    return client != nullptr ? client->getTooltip() : juce::String ("(no tooltip)");
}

// The position is the same for all names, since controls are looked up by name and may overlap.
std::string shown (const char* name) { return std::string ("<Element name='") + name + "' x='0' y='0' w='60' h='40' visible='1'/>"; }
} // namespace

TEST_F (Help, TooltipsNameTheParameterAndShowItsCurrentValueText)
{
    open (shown ("SlGain") + shown ("SlEnvAttack") + shown ("CbLegatoMode") + shown ("BuMonoMode"));
    ASSERT_NE (editor->getTooltipWindow(), nullptr);

    *params().gain = 0.5f;
    *params().attackT = 1.25f;
    // The host-facing setter takes a normalised value, so choice index 1 is converted first.
    params().legatoMode->setValueNotifyingHost (params().legatoMode->convertTo0to1 (1.0f));
    *params().monoMode = true;
    refresh();

    // A gain of 0.5 is 20 * log10 (0.5) = -6.02 dB. The other rows take the name from the
    // parameter, so renaming one does not break them.
    const std::pair<const char*, juce::String> cases[] = {
        { "SlGain", "Gain: -6.02 dB" },
        { "SlEnvAttack", params().attackT->getName (256) + ": 1.250 s" },
        { "CbLegatoMode", params().legatoMode->getName (256) + ": " + params().legatoMode->getCurrentChoiceName() },
        { "BuMonoMode", params().monoMode->getName (256) + ": " + params().monoMode->getCurrentValueAsText() },
    };

    for (const auto& [name, tip] : cases)
        EXPECT_EQ (tipOf (editor->findControl (name)), tip) << name;

    // The tip follows the value, also after the window is rebuilt from the layout.
    editor->clearUi();
    // The rebuild replaces the controls, so the tip is read from a fresh lookup and not from a
    // pointer kept from before.
    editor->buildUi();
    *params().gain = 1.0f;
    refresh();
    ASSERT_NE (editor->getTooltipWindow(), nullptr);
    EXPECT_EQ (tipOf (editor->findControl ("SlGain")), "Gain: 0.00 dB");
}

TEST_F (Help, EveryParameterControlIsAnnouncedByItsParametersName)
{
    std::string layout;

    for (const auto* name : { "SlGain", "SlPan", "SlTuneSt", "SlPlayRangeShift", "SlKg3Bevel", "SlLayer2Gain",
                              "CbPressureMode", "CbPressureController", "CbSoundSet", "BuMonoMode", "BuDfd",
                              "BuKg11Mono", "CoMidiKeyboard" })
        layout += shown (name);

    open (layout);
    ASSERT_EQ (editor->getNumControls(), 13);

    int bound = 0;

    for (int i = 0; i < editor->getContent().getNumChildComponents(); ++i)
    {
        auto* c = editor->getContent().getChildComponent (i);
        // The three control classes are tried in turn, and p stays null for a child bound to no
        // parameter, such as the keyboard.
        const juce::RangedAudioParameter* p = nullptr;

        if (auto* k = dynamic_cast<ParameterSlider*> (c))
            p = &k->getParameter();
        else if (auto* b = dynamic_cast<zp::ParameterComboBox*> (c))
            p = &b->getParameter();
        else if (auto* t = dynamic_cast<ParameterToggleButton*> (c))
            p = &t->getParameter();

        if (p != nullptr)
        {
            ++bound;
            EXPECT_EQ (c->getTitle(), p->getName (256)) << p->getParameterID();
        }
        else if (c->isVisible())
        {
            // A visible child without a parameter needs a title of its own, unless it is a button.
            EXPECT_TRUE (c->getTitle().isNotEmpty() || dynamic_cast<juce::Button*> (c) != nullptr) << c->getName();
        }
    }

    // 13 controls less the keyboard. Without this count the loop would also pass if no cast ever
    // matched.
    EXPECT_EQ (bound, 12);
    EXPECT_EQ (editor->getKeyboard()->getTitle(), "Keyboard");
}

TEST_F (Help, TheControllerListIsGroupedIntoSubmenusAndStillSelectsEveryController)
{
    open (shown ("CbPressureController") + shown ("CbPressureMode"));
    auto& box = *dynamic_cast<zp::ParameterComboBox*> (editor->findControl ("CbPressureController"));
    auto& controller = *params().pressureController;
    ASSERT_EQ (controller.choices.size(), 128);

    auto* root = box.getRootMenu();
    int groups = 0;

    // The iterator does not descend into submenus, so it sees the groups and not the controllers
    // inside them.
    for (juce::PopupMenu::MenuItemIterator it (*root); it.next();)
    {
        ASSERT_NE (it.getItem().subMenu, nullptr) << it.getItem().text;
        EXPECT_EQ (it.getItem().subMenu->getNumItems(), zp::ParameterComboBox::groupSize);
        ++groups;
    }

    // Together with the check that each group is full, this holds only while groupSize divides 128
    // without a remainder.
    EXPECT_EQ (groups, 128 / zp::ParameterComboBox::groupSize);
    EXPECT_EQ (box.getNumItems(), 128);

    // The host's value shows; the user's choice inside a submenu reaches the parameter.
    controller.setValueNotifyingHost (controller.convertTo0to1 (100.0f));
    refresh();
    // Item ids are one above the choice index, because a combo box uses id 0 for "nothing
    // selected". Index 100 therefore shows as id 101, and id 8 below selects index 7.
    EXPECT_EQ (box.getSelectedId(), 101);
    EXPECT_EQ (box.getText(), controller.choices[100]);

    box.setSelectedId (8, juce::sendNotificationSync);
    runPendingMessages();
    EXPECT_EQ (controller.getIndex(), 7);

    // A short list stays flat.
    auto& mode = *dynamic_cast<zp::ParameterComboBox*> (editor->findControl ("CbPressureMode"));
    for (juce::PopupMenu::MenuItemIterator it (*mode.getRootMenu()); it.next();)
        EXPECT_EQ (it.getItem().subMenu, nullptr);
}

TEST_F (Help, KeySwitchKeysCarryTheirNamesAndTheActiveSoundSetsKeyIsMarked)
{
    open ("<Element name='CoMidiKeyboard' x='0' y='0' w='400' h='80' visible='1'/>");
    auto& keyboard = *editor->getKeyboard();

    // The switches sit at offsets 0, 1 and 3 from key 24, so they fall on keys 24, 25 and 27. Keys
    // 26 and 28 lie in the range but switch nothing.
    PatchConfig patch;
    patch.keyswitchRangeFromKey = 24;
    patch.keyswitchRangeToKey = 28;
    patch.keyswitches = { { "Sustain", 0, zp::KeyswitchType::soundSet, 0, false },
                          { "Staccato", 1, zp::KeyswitchType::soundSet, 1, false },
                          { "Legato", 3, zp::KeyswitchType::simpleLegato, -1, false } };
    editor->setCurrentPatch (&patch);

    // Uses the keyboard's own octave setting, so the expected names follow it.
    const auto name = [&] (int key) { return juce::MidiMessage::getMidiNoteName (key, true, true, keyboard.getOctaveForMiddleC()); };

    struct Case { int soundSet, shift, key; juce::String suffix; bool active; };
    // The shift moves the switches along the keys. With shift 2, key 27 is 27 - 24 - 2 = offset 1,
    // which is Staccato, and it is active because sound set 1 is chosen. Key 25 then lies below
    // the shifted range and has only its note name.
    const Case cases[] = {
        { 0, 0, 24, ": Sustain (active)", true }, { 0, 0, 25, ": Staccato", false }, { 0, 0, 26, "", false },
        { 0, 0, 27, ": Legato", false },          { 1, 0, 24, ": Sustain", false },  { 1, 0, 25, ": Staccato (active)", true },
        { 1, 2, 27, ": Staccato (active)", true }, { 1, 2, 25, "", false },          { 0, 0, 60, "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        *params().soundSet = c.soundSet;
        *params().ksRangeShift = c.shift;
        refresh();
        EXPECT_EQ (keyboard.describeKey (c.key), name (c.key) + c.suffix);
        EXPECT_EQ (keyboard.isActiveKeySwitch (c.key), c.active);
    }

    // The marked key is drawn orange below the range strip.
    *params().soundSet = 0;
    *params().ksRangeShift = 0;
    refresh();
    keyboard.setLowestVisibleKey (20);   // key 24 clear of the scroll button
    // The snapshot covers the whole component, so the key rectangles can be used as pixel
    // positions in the image.
    const auto image = keyboard.createComponentSnapshot (keyboard.getLocalBounds());
    const auto at = [&] (int key)
    {
        const auto r = keyboard.getRectangleForKey (key);
        return image.getPixelAt ((int) r.getX() + 3, (int) (KeyRangeMidiKeyboardComponent::stripThickness * 2.0f));   // left of any black key
    };
    EXPECT_EQ (at (24), juce::Colours::orange);
    EXPECT_NE (at (28), juce::Colours::orange);   // a white key of the range that switches nothing
}
