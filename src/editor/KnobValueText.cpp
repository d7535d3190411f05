/*
 * Converts between a knob's value and its text in both directions, following one of four forms
 * fixed at construction. A table row picks the form through of(); text() and value() then switch
 * on it. Decibel and percent knobs hold a normalised value, so those forms go through the
 * parameter's range conversion, while the other two use the knob value as it is.
 */
#include "KnobValueText.h"

#include <cmath>

namespace zp
{
namespace
{
/** Two decimals, without the "-0.00" that a gain a rounding step below 1 would show. */
juce::String twoDecimals (float value)
{
    const auto rounded = std::round (value * 100.0f) / 100.0f;
    return juce::String (rounded == 0.0f ? 0.0f : rounded, 2);
}

// Floor in both directions: gain 0 is written as -100.00, and a typed -100 or less reads back as
// gain 0.
constexpr float silenceDb = -100.0f;
} // namespace

KnobValueText KnobValueText::of (ValueText text, ParameterType type)
{
    // The row's type decides the number form: 2 seconds reads "2 s" on a whole parameter and
    // "2.000 s" on another.
    const auto units = [type] (const char* suffix)
    {
        return type == ParameterType::whole ? wholeNumbers (suffix) : decimals (suffix);
    };

    switch (text)
    {
        case ValueText::decibels:     return decibels();
        case ValueText::percent:      return percent();
        case ValueText::seconds:      return units (" s");
        case ValueText::semitones:    return units (" st");
        case ValueText::decimals:     return decimals ("");
        case ValueText::wholeNumbers: return wholeNumbers ("");
        case ValueText::choiceText:   break;
    }

    jassertfalse;   // choices are shown by boxes and buttons, not knobs
    return units ("");
}

juce::String KnobValueText::text (const juce::RangedAudioParameter& parameter, double knobValue) const
{
    switch (form)
    {
        case Form::decibels:
        {
            const auto g = parameter.convertFrom0to1 ((float) knobValue);
            // log10 has no finite result at 0, so only positive gains reach it; 0.5 gives -6.02.
            const auto dB = g > 0.0f ? juce::jmax (silenceDb, 20.0f * std::log10 (g)) : silenceDb;
            return twoDecimals (dB) + suffix;
        }
        case Form::percent:
        {
            // Rounded first, so that a pan a rounding step left of centre does not read "-0.00".
            const auto percent = std::round (parameter.convertFrom0to1 ((float) knobValue) * 10000.0f) / 100.0f;
            return juce::String (percent == 0.0f ? 0.0f : percent, 2) + suffix;
        }
        case Form::decimals:
            return juce::String (knobValue, 3) + suffix;
        case Form::wholeNumbers:
            return juce::String ((int) knobValue) + suffix;
    }

    return {};
}

double KnobValueText::value (const juce::RangedAudioParameter& parameter, const juce::String& cleanedText) const
{
    switch (form)
    {
        case Form::decibels:
        {
            const auto dB = cleanedText.getFloatValue();
            // Inverse of text(), 0.05 being 1/20: -6 gives a gain of about 0.501. Text without a
            // number reads as 0 dB, so gain 1.
            return parameter.convertTo0to1 (dB > silenceDb ? std::pow (10.0f, dB * 0.05f) : 0.0f);
        }
        case Form::percent:
            return parameter.convertTo0to1 (cleanedText.getFloatValue() / 100.0f);
        case Form::decimals:
            return cleanedText.getFloatValue();
        case Form::wholeNumbers:
            return cleanedText.getIntValue();
    }

    return 0.0;
}

} // namespace zp
