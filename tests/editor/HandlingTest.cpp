/*
 * Feeds hand-made mouse, wheel and key events straight to the editor's knobs and checks both the
 * parameter's value and what the host hears. The Handling fixture parses a layout, builds the
 * editor on it, finds knobs by name and brings them to a known start with an empty host record.
 * That record's sequence string is the main evidence: "(c)" is one value change wrapped in one
 * gesture. The loops over knobs take their names from one list, so a knob left out of it goes
 * unchecked here.
 */
#include "EditorTestSupport.h"

#include "editor/PluginEditor.h"
#include "config/UiConfigParser.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using editortest::HostRecorder;
using editortest::runPendingMessages;

namespace
{
/** Every knob name the editor knows. */
std::vector<std::string> allKnobNames()
{
    // These 20 names, the 4 layer gains and the 60 SlKg names below make 84 in all.
    std::vector<std::string> names = {
        "SlGain", "SlPan", "SlTune", "SlTuneSt", "SlVelSens", "SlEnvOffset", "SlEnvAttack", "SlEnvHold",
        "SlEnvDecay", "SlEnvSustain", "SlEnvRelease", "SlLegatoRelease", "SlLegatoOffset", "SlLegatoAttack",
        "SlPitchWheelRange", "SlPitchWheelRelease", "SlPitchWheelOffset", "SlPitchWheelAttack",
        "SlPlayRangeShift", "SlKeySwitchRangeShift",
    };

    for (int i = 0; i < 4; ++i)
        names.push_back ("SlLayer" + std::to_string (i) + "Gain");

    // The index goes before the suffix: j = 3 gives SlKg3GainDb, SlKg3Pan, SlKg3TuneSt, SlKg3Tune
    // and SlKg3Bevel.
    for (int j = 0; j < 12; ++j)
        for (const auto* k : { "GainDb", "Pan", "TuneSt", "Tune", "Bevel" })
            names.push_back ("SlKg" + std::to_string (j) + k);

    return names;
}

/** A layout that shows every knob at 10,10 in 40 by 40 pixels, under the given UI attributes. */
std::string everyKnob (const std::string& uiAttributes = {})
{
    std::string text = "<Instrument><UI w='200' h='200' " + uiAttributes + ">";

    // The knobs all lie on top of one another. That does no harm, because the tests hand events to
    // a knob directly instead of hitting it by screen position.
    for (const auto& name : allKnobNames())
        text += "<Element name='" + name + "' x='10' y='10' w='40' h='40' visible='1'/>";

    return text + "</UI></Instrument>";
}

// Both points are relative to c, which is the event's target and its origin. The event counts as
// dragged as soon as `at` differs from `downAt`, and the press gets the same time as the event
// itself.
juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> downAt,
                        int clicks = 1, juce::Time when = juce::Time::getCurrentTime())
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, when, downAt,
                             when, clicks, at != downAt);
}

juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    return w;
}

class Handling : public ::testing::Test
{
protected:
    Handling() { processor->addListener (&host); }

    // The editor goes first, while the processor and config it was built on still exist, then the
    // messages it left behind are run. The listener must be removed by hand because host is
    // destroyed before processor.
    ~Handling() override
    {
        editor.reset();
        runPendingMessages();
        processor->removeListener (&host);
    }

    // A failed ASSERT_TRUE leaves only this function, not the test that called it. The editor gets
    // a pointer to config, so config must stay alive as long as the editor does.
    void open (const std::string& text)
    {
        ASSERT_TRUE (zp::parseUiConfig (text, zp::PictureLookup(), config));
        editor = std::make_unique<SimpleSamplerComponentAudioProcessorEditor> (*processor, &config);
    }

    ParameterSlider& knob (const std::string& name)
    {
        auto* k = dynamic_cast<ParameterSlider*> (editor->findControl (name));
        EXPECT_NE (k, nullptr) << name;
        return *k;
    }

    /** Sets the parameter as the host would and lets the knob follow. */
    void hostSets (ParameterSlider& k, float normalised)
    {
        // The timer tick and the pending messages let the knob catch up with the parameter.
        // Clearing comes last because this call itself reaches the recorder, and the tests expect
        // to see only what the knob sends.
        k.getParameter().setValueNotifyingHost (normalised);
        editor->getUpdateTimer().timerCallback();
        runPendingMessages();
        host.clear();
    }

    /** The framework's drag pop-up is a window of its own, which needs a display. */
    static void noDragPopup (ParameterSlider& k) { k.setPopupDisplayEnabled (false, false, nullptr); }

    TempFolder folder;
    TestProcessor processor { folder.getFolder() };
    UiConfig config;
    HostRecorder host;
    std::unique_ptr<SimpleSamplerComponentAudioProcessorEditor> editor;
};
} // namespace

TEST (UiConfigParser, KnobDragIsCircularUnlessTheLayoutSaysVertical)
{
    // Case and surrounding spaces do not matter, and an unknown or empty value falls back to
    // circular.
    const std::pair<const char*, bool> cases[] = {
        { "<UI/>", false }, { "<UI knobDrag='circular'/>", false }, { "<UI knobDrag='vertical'/>", true },
        { "<UI knobDrag=' Vertical '/>", true }, { "<UI knobDrag='diagonal'/>", false }, { "<UI knobDrag=''/>", false },
    };

    for (const auto& [ui, vertical] : cases)
    {
        UiConfig config;
        ASSERT_TRUE (zp::parseUiConfig (std::string ("<Instrument>") + ui + "</Instrument>", zp::PictureLookup(), config)) << ui;
        EXPECT_EQ (config.verticalKnobDrag, vertical) << ui;
    }
}

TEST_F (Handling, EveryKnobFollowsTheLayoutsDragStyleAndKeepsItAfterARebuild)
{
    open (everyKnob());

    for (const auto& name : allKnobNames())
        EXPECT_EQ (knob (name).getSliderStyle(), juce::Slider::Rotary) << name;

    // The controls go before the config is emptied. The editor keeps its pointer to the same
    // object, so refilling it in place is enough for buildUi to see the new drag style.
    editor->clearUi();
    config.clear();
    ASSERT_TRUE (zp::parseUiConfig (everyKnob ("knobDrag='vertical'"), zp::PictureLookup(), config));
    editor->buildUi();

    for (const auto& name : allKnobNames())
        EXPECT_EQ (knob (name).getSliderStyle(), juce::Slider::RotaryVerticalDrag) << name;
}

TEST_F (Handling, DoubleClickResetsEveryKnobToItsDefaultInsideOneGesture)
{
    open (everyKnob());

    for (const auto& name : allKnobNames())
    {
        SCOPED_TRACE (name);
        auto& k = knob (name);
        auto& p = k.getParameter();
        // Starts well away from the default: a default of 0.3 gives 0.9, one of 0.5 gives 0.1, so
        // the gap is at least 0.4 before any snapping to steps.
        const auto elsewhere = p.getDefaultValue() < 0.5f ? 0.9f : 0.1f;
        hostSets (k, elsewhere);
        ASSERT_NE (p.getValue(), p.getDefaultValue());

        k.mouseDoubleClick (mouse (k, { 20, 20 }, {}, { 20, 20 }, 2));

        EXPECT_NEAR (p.getValue(), p.getDefaultValue(), 1.0e-4f);
        EXPECT_EQ (host.sequence, "(c)");
        ASSERT_EQ (host.changes.size(), 1u);
        EXPECT_EQ (host.changes[0].index, p.getParameterIndex());
        EXPECT_NEAR (host.changes[0].value, p.getDefaultValue(), 1.0e-4f);
    }
}

TEST_F (Handling, TheWheelTurnsEveryKnobInsideOneGesture)
{
    open (everyKnob());
    auto when = juce::Time::getCurrentTime();

    for (const auto& name : allKnobNames())
    {
        SCOPED_TRACE (name);
        auto& k = knob (name);
        auto& p = k.getParameter();
        hostSets (k, 0.5f);

        // The framework drops a wheel event with the time of the one before.
        when += juce::RelativeTime::milliseconds (10);
        k.mouseWheelMove (mouse (k, { 20, 20 }, {}, { 20, 20 }, 1, when), wheel (0.5f));

        EXPECT_GT (p.getValue(), 0.5f);
        EXPECT_EQ (host.sequence, "(c)");
    }
}

TEST_F (Handling, AShiftDragMovesAKnobFarLessThanAPlainDrag)
{
    // For each drag style: how far a drag 20 pixels up and 20 to the right moves the pan knob,
    // plainly and with Shift. The press lies straight above the centre, where a circular drag
    // already points at the knob's middle value.
    for (const auto* style : { "knobDrag='vertical'", "" })
    {
        SCOPED_TRACE (style);
        editor.reset();
        config.clear();
        open (everyKnob (style));
        auto& k = knob ("SlPan");
        auto& p = k.getParameter();
        noDragPopup (k);

        const auto drag = [&] (juce::ModifierKeys mods)
        {
            hostSets (k, 0.5f);
            const juce::Point<float> start { 20.0f, 5.0f }, end { 40.0f, -15.0f };
            k.mouseDown (mouse (k, start, mods, start));
            // The press alone must not move the value, in either drag style.
            EXPECT_FLOAT_EQ (p.getValue(), 0.5f);
            k.mouseDrag (mouse (k, end, mods, start));
            k.mouseUp (mouse (k, end, mods, start));
            // Only the ends of the sequence are fixed, as a drag may send more than one change
            // between them.
            EXPECT_EQ (host.sequence.front(), '(');
            EXPECT_EQ (host.sequence.back(), ')');
            EXPECT_EQ (host.gestureBegins.size(), 1u);
            return p.getValue() - 0.5f;
        };

        const auto plain = drag ({});
        const auto fine = drag (juce::ModifierKeys::shiftModifier);

        // Fine dragging adds both directions, 20 pixels up plus 20 to the right, and gives the
        // same result in both drag styles.
        EXPECT_NEAR (fine, 40.0 / ParameterSlider::fineDragPixels, 1.0e-4);
        EXPECT_GT (plain, 5.0f * fine);

        if (*style != 0)
        {
            // A plain vertical drag counts only the 20 pixels up, so the value moves by 0.08 and
            // the sideways part adds nothing.
            EXPECT_NEAR (plain, 20.0f / 250.0f, 1.0e-3f);   // the framework's vertical extent
        }
    }

    // Shift pressed during a plain drag turns it fine from there on, in the same gesture.
    auto& k = knob ("SlPan");
    noDragPopup (k);
    hostSets (k, 0.5f);
    const juce::Point<float> start { 20.0f, 5.0f };
    k.mouseDown (mouse (k, start, {}, start));
    // The second drag event comes without Shift, yet the whole 20 pixels from the press are
    // expected at the fine rate. Once a gesture has turned fine it stays so until the button is
    // released.
    k.mouseDrag (mouse (k, { 20.0f, -5.0f }, juce::ModifierKeys::shiftModifier, start));
    k.mouseDrag (mouse (k, { 20.0f, -15.0f }, {}, start));
    k.mouseUp (mouse (k, { 20.0f, -15.0f }, {}, start));
    EXPECT_NEAR (k.getParameter().getValue(), 0.5f + 20.0 / ParameterSlider::fineDragPixels, 1.0e-4);
    EXPECT_EQ (host.gestureBegins.size(), 1u);
    EXPECT_EQ (host.gestureEnds.size(), 1u);
}

TEST_F (Handling, ATypedValueReachesEveryKnobAndEscapeLeavesItAlone)
{
    open (everyKnob());

    for (const auto& name : allKnobNames())
    {
        SCOPED_TRACE (name);
        auto& k = knob (name);
        auto& p = k.getParameter();
        hostSets (k, p.getDefaultValue() < 0.5f ? 0.9f : 0.1f);
        const auto before = p.getValue();

        // A plain double click resets; with Ctrl it opens the field instead.
        k.mouseDoubleClick (mouse (k, { 20, 20 }, juce::ModifierKeys::commandModifier, { 20, 20 }, 2));
        auto* field = k.getValueEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (p.getValue(), before);
        EXPECT_EQ (field->getText(), k.getTextFromValue (k.getValue()));

        // The text is one that would change the knob if it were taken over. After Escape the field
        // is looked up again, since the old pointer may no longer be valid.
        field->setText ("12345", false);
        field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        runPendingMessages();
        EXPECT_EQ (k.getValueEditor(), nullptr);
        EXPECT_EQ (p.getValue(), before);
        EXPECT_TRUE (host.sequence.empty());

        // The knob formats the wanted text itself, so it suits whatever unit the knob shows. The
        // position 0.3 lies apart from both possible starts, 0.1 and 0.9, so there is a change to
        // send.
        const auto wanted = k.getTextFromValue (k.proportionOfLengthToValue (0.3));
        k.mouseDoubleClick (mouse (k, { 20, 20 }, juce::ModifierKeys::commandModifier, { 20, 20 }, 2));
        ASSERT_NE (k.getValueEditor(), nullptr);
        k.getValueEditor()->setText (wanted, false);
        k.getValueEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        runPendingMessages();

        EXPECT_EQ (k.getValueEditor(), nullptr);
        EXPECT_EQ (k.getTextFromValue (k.getValue()), wanted);
        // The record was last cleared before the first field opened, so this also proves that the
        // cancelled entry sent nothing.
        EXPECT_EQ (host.sequence, "(c)");
    }
}
