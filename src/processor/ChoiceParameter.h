#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zp
{

/** A choice parameter whose normalised form is the centre of the choice's slot.

    The host sees index i of n choices as (i + 0.5) / n, and a normalised value x selects the
    index x * n truncated. Saved states and host automation depend on this mapping, so it is used
    everywhere the value shows: the value itself, the default, texts and host automation.
*/
class ChoiceParameter final : public juce::AudioParameterChoice
{
public:
    ChoiceParameter (const juce::String& parameterID, const juce::String& parameterName,
                     const juce::StringArray& choiceTexts, int defaultIndex);

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return slotRange; }
    float getDefaultValue() const override;

    static float indexToNormalised (int index, int numChoices) noexcept;
    static int normalisedToIndex (float normalised, int numChoices) noexcept;

private:
    const juce::NormalisableRange<float> slotRange;
    const int defaultIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceParameter)
};

} // namespace zp
