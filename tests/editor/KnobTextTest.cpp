// Every knob the editor can show, as the parameter table makes it: the text a knob shows, typed
// back into it, must give the value it showed.

#include "editor/ParameterControls.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using Form = zp::KnobValueText::Form;

namespace
{
/** The knob value in the units its text shows, and half the last digit the text shows. */
struct ShownUnits
{
    // Selects the row, and must match the form the knob reports.
    Form form;
    double (*units) (const juce::RangedAudioParameter&, double knobValue);
    // A text with two decimals is off by at most 0.005 after rounding, one with three by 0.0005.
    // Whole numbers lose nothing.
    double halfStep;
};

double dB (const juce::RangedAudioParameter& p, double v)
{
    const auto g = p.convertFrom0to1 ((float) v);
    // The limit 1.0e-5 is itself -100 dB, so the curve meets the floor without a jump and the
    // logarithm never sees zero.
    return g > 1.0e-5f ? 20.0 * std::log10 ((double) g) : -100.0;   // silence reads -100 dB
}

const ShownUnits shownUnits[] = {
    { Form::decibels, dB, 0.005 },
    { Form::percent, [] (const juce::RangedAudioParameter& p, double v) { return 100.0 * p.convertFrom0to1 ((float) v); }, 0.005 },
    { Form::decimals, [] (const juce::RangedAudioParameter&, double v) { return v; }, 0.0005 },
    { Form::wholeNumbers, [] (const juce::RangedAudioParameter&, double v) { return v; }, 0.0 },
};

const ShownUnits& unitsOf (Form form)
{
    for (const auto& u : shownUnits)
        if (u.form == form)
            return u;

    // A form without a row stops the test here, so values are not compared in the wrong units.
    throw std::logic_error ("a knob form without shown units");
}
} // namespace

TEST (KnobText, EveryKnobsShownTextTypedBackGivesTheSameValue)
{
    TempFolder folder;
    TestProcessor processor (folder.getFolder());
    UIUpdateTimer timer;   // never started
    int knobs = 0;

    for (const auto& row : zp::parameterTable())
    {
        if (row.control != zp::ControlKind::knob)
            continue;

        ++knobs;
        auto& parameter = zp::parameterOf (row, processor->getParameters());
        const auto knob = zp::makeKnob (row, parameter, timer);
        ASSERT_NE (knob, nullptr) << row.id;
        const auto& units = unitsOf (knob->getValueText().getForm());

        for (const auto normalised : { 0.0f, 0.0007f, 0.013f, 0.1f, 0.25f, 0.4999f, 0.5f, 0.618f, 0.77f, 0.999f, 1.0f,
                                       parameter.getDefaultValue() })
        {
            SCOPED_TRACE (row.id + " at normalised " + std::to_string (normalised));
            // setValue notifies no listener and the timer is not running, so the knob is updated
            // by hand next.
            parameter.setValue (normalised);
            knob->timerUpdate();

            const auto value = knob->getValue();
            const auto text = knob->getTextFromValue (value);
            // Rounded text at the end of a range can read back slightly beyond it.
            const auto typed = juce::jlimit (knob->getMinimum(), knob->getMaximum(), knob->getValueFromText (text));

            EXPECT_EQ (knob->getTextFromValue (typed), text);
            // The small extra allowance covers float rounding in the conversions.
            EXPECT_NEAR (units.units (parameter, typed), units.units (parameter, value), units.halfStep + 1.0e-4) << text;

            if (units.form == Form::wholeNumbers)
            {
                EXPECT_EQ (typed, value) << text;
            }
        }
    }

    // Keeps the loop from passing on skipped rows. Adjust it when the table gains or loses a knob.
    EXPECT_EQ (knobs, 84);
}
