/*
 * Checks that the editor's knobs, toggles and combo boxes keep in step with the processor's
 * parameters in both directions. A test builds a control on a parameter and a shared timer. It
 * then either edits the control and looks at what the recorder heard, or changes the parameter and
 * ticks the timer to see the control follow. Setting a parameter also reaches the recorder, so
 * tests clear it just before the step they measure. Work that JUCE delivers through the message
 * queue happens when runPendingMessages() is called, and several tests depend on when that is.
 */
#include "EditorTestSupport.h"

#include "editor/DBParameterSlider.h"
#include "editor/ParameterChoiceComboBox.h"
#include "editor/ParameterFloatSlider.h"
#include "editor/ParameterIntComboBox.h"
#include "editor/ParameterIntSlider.h"
#include "editor/ParameterToggleButton.h"
#include "editor/PrcParameterSlider.h"
#include "processor/ChoiceParameter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using editortest::HostRecorder;
using editortest::runPendingMessages;

namespace
{
// Gives a test a real processor in a temporary folder, a timer that moves on request and a
// recorder in the place of a host.
class Controls : public ::testing::Test
{
protected:
    Controls()
    {
        // Draining before the recorder is attached keeps messages left over from the processor's
        // construction out of its record.
        runPendingMessages();
        processor->addListener (&host);
    }

    ~Controls() override
    {
        // Queued messages run while all members are still alive. The recorder must then be removed
        // by hand: members die in reverse order of declaration, so host goes before processor,
        // which would be left with a dangling listener.
        runPendingMessages();
        processor->removeListener (&host);
    }

    PluginParameters& params() { return processor->getPluginParameters(); }

    // Declared before the processor, which takes its path, and therefore destroyed after it.
    TempFolder folder;
    TestProcessor processor { folder.getFolder() };
    UIUpdateTimer timer;   // never started: the tests tick it by hand
    HostRecorder host;
};

// Turns a slider's normalised position back into the parameter's own unit through the parameter's
// range. The percent test uses it for pan too.
float gainOf (juce::AudioParameterFloat& p, double normalised) { return p.convertFrom0to1 ((float) normalised); }
} // namespace

TEST_F (Controls, DecibelTextAndValue)
{
    auto& gain = *params().gain;   // linear 0 .. 15.85
    DBParameterSlider knob (timer, gain, 0.25);

    // The knob works on normalised positions, so a gain is converted before its text is asked for.
    // 0.5 gives 20 * log10(0.5) = -6.02 dB. 1.0e-6 would be -120 dB but stops at the floor of
    // -100, the text that silence gets as well. 0.99999 is slightly below 0 dB and must round to
    // "0.00 dB" without a minus sign.
    const std::pair<float, const char*> toText[] = {
        { 1.0f, "0.00 dB" }, { 0.5f, "-6.02 dB" }, { 0.0f, "-100.00 dB" }, { 15.848932f, "24.00 dB" }, { 1.0e-6f, "-100.00 dB" },
        { 0.99999f, "0.00 dB" },
    };
    for (const auto& [g, text] : toText)
        EXPECT_EQ (knob.getTextFromValue (gain.convertTo0to1 (g)), text) << g;

    // "-6" becomes 10^(-6/20) = 0.501187, with or without the unit. Leading blanks and plus signs
    // are skipped, text without a number means 0 dB (gain 1), -100 dB and below mean silence, and
    // 30 dB is limited to the top of the range, 24 dB.
    const std::pair<const char*, float> fromText[] = {
        { "-6 dB", 0.501187f }, { "-6", 0.501187f }, { "  +6 dB", 1.995262f }, { "+ +6", 1.995262f },
        { "no number", 1.0f }, { "-100", 0.0f }, { "-120 dB", 0.0f }, { "30 dB", 15.848932f },
    };
    for (const auto& [text, g] : fromText)
        EXPECT_NEAR (gainOf (gain, knob.getValueFromText (text)), g, 1.0e-4f) << text;
}

TEST_F (Controls, PercentFloatAndIntTextAndValue)
{
    PrcParameterSlider pan (timer, *params().pan, 1.0);
    EXPECT_EQ (pan.getTextFromValue (params().pan->convertTo0to1 (0.5f)), "50.00 %");
    EXPECT_EQ (pan.getTextFromValue (0.0), "-100.00 %");
    // Just left of the centre the value is a tiny negative percentage, which must not appear as
    // "-0.00 %".
    EXPECT_EQ (pan.getTextFromValue (0.4999999), "0.00 %");
    EXPECT_NEAR (gainOf (*params().pan, pan.getValueFromText ("25 %")), 0.25f, 1.0e-6f);
    // The plus sign is dropped and the minus after it still counts, so the result is -40 %.
    EXPECT_NEAR (gainOf (*params().pan, pan.getValueFromText ("+-40")), -0.4f, 1.0e-6f);

    // Unlike the decibel and percent knobs, this slider holds the parameter's real value: 1.25 is
    // shown as it is, with three decimals and the given suffix.
    ParameterFloatSlider attack (timer, *params().attackT, " s", 0.25);
    EXPECT_EQ (attack.getTextFromValue (1.25), "1.250 s");
    EXPECT_DOUBLE_EQ (attack.getValueFromText ("10"), 10.0);
    EXPECT_DOUBLE_EQ (attack.getValueFromText ("+ 2.5 s"), 2.5);

    ParameterFloatSlider veloSens (timer, *params().veloSens, "", 1.0);
    EXPECT_EQ (veloSens.getTextFromValue (1.5), "1.500");

    ParameterIntSlider tuneSt (timer, *params().tuneSt, " st", 1.0);
    // Fractions are cut towards zero: -3.7 gives -3, where rounding down would give -4 and
    // rounding to nearest would turn 3.7 into 4.
    EXPECT_EQ (tuneSt.getTextFromValue (3.7), "3 st");
    EXPECT_EQ (tuneSt.getTextFromValue (-3.7), "-3 st");
    EXPECT_DOUBLE_EQ (tuneSt.getValueFromText ("+5 st"), 5.0);
    EXPECT_DOUBLE_EQ (tuneSt.getValueFromText ("x"), 0.0);

    // The parameter must receive the same cut value that the text shows. The synchronous
    // notification lets the next line read the result at once.
    tuneSt.setValue (3.7, juce::sendNotificationSync);
    EXPECT_EQ (params().tuneSt->get(), 3);
    tuneSt.setValue (-3.7, juce::sendNotificationSync);
    EXPECT_EQ (params().tuneSt->get(), -3);
}

// A control joins the timer when it becomes visible and leaves it when it is hidden or destroyed,
// so hidden controls cost nothing per tick.
TEST_F (Controls, KnobsFollowTheirParameterOnlyWhileVisible)
{
    auto& attackT = *params().attackT;
    ParameterFloatSlider knob (timer, attackT, " s", 0.25);
    EXPECT_EQ (knob.getValue(), attackT.get());   // takes the value at construction
    EXPECT_EQ (timer.size(), 0);

    attackT = 5.0f;
    timer.timerCallback();
    runPendingMessages();
    // The 0.0 is still the value taken at construction, although the parameter now holds 5.
    EXPECT_EQ (knob.getValue(), 0.0);   // hidden: not refreshed

    knob.setVisible (true);
    // Showing a visible knob again must not register it twice, so the count below stays at 1.
    knob.setVisible (true);
    EXPECT_EQ (timer.size(), 1);
    timer.timerCallback();
    runPendingMessages();
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 5.0f);

    knob.setVisible (false);
    EXPECT_EQ (timer.size(), 0);

    {
        // The block ends with this knob still visible, so its destruction alone has to take it off
        // the timer. A pointer left there would be used on the next tick.
        DBParameterSlider other (timer, *params().gain, 0.25);
        other.setVisible (true);
        EXPECT_EQ (timer.size(), 1);
    }
    EXPECT_EQ (timer.size(), 0);   // a destroyed control leaves the timer
}

TEST_F (Controls, EveryEditReachesTheHostAsANotifiedValueInsideAGesture)
{
    auto& p = params();
    const auto indexOf = [] (juce::AudioProcessorParameter& param) { return param.getParameterIndex(); };

    // The framework frames wheel turns, typed values and drags with startedDragging and
    // stoppedDragging; each kind of knob must send its value inside that frame.
    struct Case
    {
        const char* what;
        // A factory rather than a finished knob: the loop builds one knob at a time, and it is
        // gone before the next one joins the timer.
        std::function<std::unique_ptr<ParameterSlider>()> make;
        double newValue;
        // Kept as the base type so that one table holds float and integer parameters, and because
        // JUCE's concrete parameter classes make getValue() private.
        juce::AudioProcessorParameter& parameter;
    };
    // New values are in the slider's own unit: normalised for decibel and percent, real for the
    // other two. The integer case passes 4.2, which has to arrive as 4.
    const Case cases[] = {
        { "decibel", [&] { return std::make_unique<DBParameterSlider> (timer, *p.gain, 0.25); }, 0.3, *p.gain },
        { "percent", [&] { return std::make_unique<PrcParameterSlider> (timer, *p.pan, 1.0); }, 0.75, *p.pan },
        { "float", [&] { return std::make_unique<ParameterFloatSlider> (timer, *p.attackT, " s", 0.25); }, 10.0, *p.attackT },
        { "int", [&] { return std::make_unique<ParameterIntSlider> (timer, *p.tuneSt, " st", 1.0); }, 4.2, *p.tuneSt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto knob = c.make();
        const auto index = indexOf (c.parameter);

        // A wheel turn or a typed value, as the framework delivers it.
        host.clear();
        {
            // Calls startedDragging here and stoppedDragging at the end of the block, which is why
            // the gesture's end is checked after the closing brace.
            const juce::Slider::ScopedDragNotification edit (*knob);
            knob->setValue (c.newValue, juce::sendNotificationSync);
            // ASSERT stops the test here, since the next line reads element 0 of a list that might
            // be empty.
            ASSERT_EQ (host.changes.size(), 1u);
            EXPECT_EQ (host.changes[0].index, index);
            // One begin in total: setting the value inside an open frame must not start a second
            // gesture.
            EXPECT_EQ (host.gestureBegins, std::vector<int> { index });
            EXPECT_TRUE (host.gestureEnds.empty());
        }
        EXPECT_EQ (host.gestureEnds, std::vector<int> { index });
        // The host has to hear what the parameter really stores, after any cut to a whole number,
        // and not the raw slider value.
        EXPECT_FLOAT_EQ (host.changes[0].value, c.parameter.getValue());

        // A change outside any frame gets a gesture of its own.
        host.clear();
        // The minimum differs from the value set above in all four cases, so the slider does have
        // a change to report.
        knob->setValue (knob->getMinimum(), juce::sendNotificationSync);
        ASSERT_EQ (host.changes.size(), 1u);
        EXPECT_EQ (host.gestureBegins, std::vector<int> { index });
        EXPECT_EQ (host.gestureEnds, std::vector<int> { index });

        // The timer's refresh sends nothing back, whatever the host set.
        knob->setVisible (true);
        // This call itself notifies the recorder, hence the clear() after it and before the tick.
        c.parameter.setValueNotifyingHost (0.6f);
        host.clear();
        timer.timerCallback();
        runPendingMessages();
        EXPECT_TRUE (host.changes.empty());
        EXPECT_TRUE (host.gestureBegins.empty());
        // The tolerance is needed because an integer parameter holds whole steps and may not be
        // able to store 0.6 exactly.
        EXPECT_NEAR (c.parameter.getValue(), 0.6f, 0.05f);
    }
}

TEST_F (Controls, AToggleTellsTheHostOnlyWhenClicked)
{
    auto& p = params();
    const auto index = static_cast<juce::AudioProcessorParameter*> (p.monoMode)->getParameterIndex();
    ParameterToggleButton mono (timer, *p.monoMode);
    mono.setVisible (true);
    *p.monoMode = false;
    // Parameter and button both start from off, so the click below has a change to make.
    timer.timerCallback();

    // Hovering, pressing and leaving record no automation points.
    host.clear();
    // These state changes call the button's listeners without any click. A control that sent its
    // value from there would write automation whenever the mouse passed over it.
    for (const auto state : { juce::Button::buttonOver, juce::Button::buttonDown, juce::Button::buttonNormal })
        mono.setState (state);
    EXPECT_TRUE (host.changes.empty());

    // A click sends the new value inside a gesture.
    mono.triggerClick();
    // triggerClick() merely posts a message, so the click takes effect here.
    runPendingMessages();
    EXPECT_TRUE (p.monoMode->get());
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0].index, index);
    EXPECT_EQ (host.changes[0].value, 1.0f);
    EXPECT_EQ (host.gestureBegins, std::vector<int> { index });
    EXPECT_EQ (host.gestureEnds, std::vector<int> { index });

    // The timer follows the host without telling it anything.
    *p.monoMode = false;
    host.clear();
    timer.timerCallback();
    // No messages were run since the tick, so the button must have been updated within the tick
    // itself.
    EXPECT_FALSE (mono.getToggleState());
    EXPECT_TRUE (host.changes.empty());
}

TEST_F (Controls, AComboBoxSelectionIsSentInsideAGesture)
{
    auto& p = params();
    const auto index = static_cast<juce::AudioProcessorParameter*> (p.legatoMode)->getParameterIndex();
    ParameterChoiceComboBox box (timer, *p.legatoMode);
    host.clear();
    // Item ids are the choice index plus one, because JUCE reserves id 0 for "nothing selected".
    // Id 2 is the second choice.
    box.setSelectedId (2, juce::sendNotificationSync);
    runPendingMessages();
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.gestureBegins, std::vector<int> { index });
    EXPECT_EQ (host.gestureEnds, std::vector<int> { index });
}

TEST_F (Controls, ChoiceComboBoxSendsTheNormalisedFormThatSelectsTheChoice)
{
    auto& p = params();
    ParameterChoiceComboBox box (timer, *p.pitchWheelMode);   // four choices
    EXPECT_EQ (box.getNumItems(), 4);
    EXPECT_EQ (box.getSelectedId(), 0);   // nothing until the first tick

    box.setVisible (true);
    timer.timerCallback();
    runPendingMessages();
    EXPECT_EQ (box.getSelectedId(), 1);

    // No index repeats the one before it, and the first differs from the current 0, so every pass
    // is a real change. Index 3, for example, is selected as id 4.
    for (const auto index : { 3, 1, 0, 2 })
    {
        host.clear();
        box.setSelectedId (index + 1, juce::sendNotificationSync);
        runPendingMessages();
        EXPECT_EQ (p.pitchWheelMode->getIndex(), index);
        ASSERT_FALSE (host.changes.empty());
        EXPECT_FLOAT_EQ (host.changes.back().value, zp::ChoiceParameter::indexToNormalised (index, 4));
        // What the host was told and what the parameter reports afterwards must agree, or the two
        // would drift apart.
        EXPECT_FLOAT_EQ (host.changes.back().value, static_cast<juce::AudioProcessorParameter*> (p.pitchWheelMode)->getValue());
    }
}

// Ids follow the position in the full list, not in the visible one: "C" is the second item shown
// but has index 2 and so id 3. Renumbering would select the wrong choice.
TEST_F (Controls, ChoiceComboBoxSkipsEmptyChoiceTexts)
{
    zp::ChoiceParameter choice ("c", "C", { "A", "", "C" }, 0);
    ParameterChoiceComboBox box (timer, choice);
    EXPECT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemId (1), 3);

    // The cast reaches the base class's assignment from an index, which a derived class's implicit
    // operator= would hide.
    static_cast<juce::AudioParameterChoice&> (choice) = 1;
    box.setVisible (true);
    timer.timerCallback();
    runPendingMessages();
    // Read through the Value because getSelectedId() returns 0 when no item carries the stored id.
    EXPECT_EQ ((int) box.getSelectedIdAsValue().getValue(), 2);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);   // id 2 is absent: nothing shows
    EXPECT_EQ (box.getText(), "");
    // The blank display must not be taken for a selection and written back.
    EXPECT_EQ (choice.getIndex(), 1);
}

TEST_F (Controls, IntComboBoxListsItemsAndNeverSendsAnEmptySelection)
{
    auto& soundSet = *params().soundSet;
    soundSet = 2;
    ParameterIntComboBox box (timer, soundSet);
    host.clear();

    // Refilling the box empties its selection for a moment. If that were sent, the stored 2 would
    // be lost, so the checks below want silence and an unchanged value.
    box.setItems ({ "Soft", "", "Hard" });
    runPendingMessages();
    EXPECT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemId (1), 3);
    EXPECT_TRUE (host.changes.empty());
    EXPECT_EQ (soundSet.get(), 2);

    box.setVisible (true);
    timer.timerCallback();
    runPendingMessages();
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getText(), "Hard");

    host.clear();
    // Id 1 stands for value 0, the lowest, which the host sees as 0.0.
    box.setSelectedId (1, juce::sendNotificationSync);
    runPendingMessages();
    EXPECT_EQ (soundSet.get(), 0);
    ASSERT_FALSE (host.changes.empty());
    EXPECT_FLOAT_EQ (host.changes.back().value, 0.0f);

    // New items for another patch: the parameter keeps its value and the host hears nothing.
    soundSet = 1;
    host.clear();
    box.setItems ({ "x", "y" });
    runPendingMessages();
    EXPECT_EQ (soundSet.get(), 1);
    EXPECT_TRUE (host.changes.empty());
}

// The text box is off at first and is added on request, editable so that typed values can be
// entered. The name "Gain" comes with the parameter, as none is passed in.
TEST_F (Controls, KnobWithValueBoxKeepsTheDragPopupAndHasNoBubble)
{
    DBParameterSlider knob (timer, *params().gain, 0.25);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getSkewFactor(), 0.25);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (knob.getName(), "Gain");

    knob.setShowTextBox (true);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.isTextBoxEditable());
    EXPECT_EQ (knob.getTextBoxWidth(), 70);
    EXPECT_EQ (knob.getTextBoxHeight(), 15);
    EXPECT_EQ (knob.getBubble(), nullptr);
}

// Covers a refresh whose notification would arrive late: a slider set to 0.7 by the tick must not
// push 0.7 over the 0.8 that the host has set meanwhile.
TEST_F (Controls, ARefreshNeverWritesBackAValueTheHostHasSinceReplaced)
{
    auto& p = params();
    DBParameterSlider gain (timer, *p.gain, 0.25);
    ParameterFloatSlider attack (timer, *p.attackT, " s", 0.25);
    gain.setVisible (true);
    attack.setVisible (true);
    // Clears out messages from showing the knobs, so that what is pending later stems from the
    // tick.
    runPendingMessages();

    p.gain->setValueNotifyingHost (0.7f);
    *p.attackT = 7.0f;
    // The queue is deliberately not run here; whatever the tick posted stays pending across the
    // host's next change.
    timer.timerCallback();

    // The host moves on before the message loop runs again.
    p.gain->setValueNotifyingHost (0.8f);
    *p.attackT = 8.0f;
    host.clear();
    runPendingMessages();

    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (p.gain)->getValue(), 0.8f);
    EXPECT_FLOAT_EQ (p.attackT->get(), 8.0f);
    EXPECT_TRUE (host.changes.empty());

    // The next tick catches up with the newer values, and the sliders hold them without the queue
    // being run.
    timer.timerCallback();
    EXPECT_FLOAT_EQ ((float) gain.getValue(), 0.8f);
    EXPECT_FLOAT_EQ ((float) attack.getValue(), 8.0f);
}

// The same race for a combo box, whose change messages JUCE can deliver asynchronously.
TEST_F (Controls, AComboBoxRefreshIsNotSentBackOverALaterChange)
{
    auto& soundSet = *params().soundSet;
    ParameterIntComboBox box (timer, soundSet);
    box.setItems ({ "A", "B", "C" });
    box.setVisible (true);

    soundSet = 1;
    timer.timerCallback();   // selects "B"
    soundSet = 2;            // a key switch moves on before the message loop runs again
    host.clear();
    runPendingMessages();

    EXPECT_EQ (soundSet.get(), 2);
    EXPECT_TRUE (host.changes.empty());

    timer.timerCallback();
    runPendingMessages();
    EXPECT_EQ (box.getText(), "C");
    EXPECT_TRUE (host.changes.empty());

    // Silence is for refreshes alone: a selection made with a notification still gets through,
    // exactly once.
    box.setSelectedId (1, juce::sendNotificationSync);   // the user's choice is sent
    runPendingMessages();
    EXPECT_EQ (soundSet.get(), 0);
    EXPECT_EQ (host.changes.size(), 1u);
}
