#pragma once

#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zp
{

/** How a knob writes its value and reads a typed one back. Decibel and percent knobs run over
    the parameter's normalised value, the others over its own units. */
class KnobValueText
{
public:
    enum class Form
    {
        decibels,       ///< a linear gain as decibels, two decimals; -100 dB stands for silence
        percent,        ///< the real value times 100, two decimals
        decimals,       ///< the real value, three decimals
        wholeNumbers    ///< a whole-number parameter's value
    };

    static KnobValueText decibels() { return { Form::decibels, " dB" }; }
    static KnobValueText percent() { return { Form::percent, " %" }; }
    static KnobValueText decimals (const juce::String& suffix) { return { Form::decimals, suffix }; }
    static KnobValueText wholeNumbers (const juce::String& suffix) { return { Form::wholeNumbers, suffix }; }

    /** The strategy for a table row's value text; the number form of units follows its type. */
    static KnobValueText of (ValueText text, ParameterType type);

    Form getForm() const noexcept { return form; }
    const juce::String& getSuffix() const noexcept { return suffix; }

    /** True when the knob's own value is the parameter's normalised value. */
    bool runsNormalised() const noexcept { return form == Form::decibels || form == Form::percent; }

    /** The text for a knob value (normalised or in units, as runsNormalised says). */
    juce::String text (const juce::RangedAudioParameter& parameter, double knobValue) const;

    /** The knob value for typed text, with blanks, the suffix and plus signs already removed. */
    double value (const juce::RangedAudioParameter& parameter, const juce::String& cleanedText) const;

private:
    KnobValueText (Form f, juce::String s) : form (f), suffix (std::move (s)) {}

    Form form;
    juce::String suffix;
};

} // namespace zp
