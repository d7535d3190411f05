/*
 * Maps a choice's index to the centre of its slot in 0..1 and back. The two static functions hold
 * the arithmetic, and the parameter's range and default go through them, so both agree.
 */
#include "ChoiceParameter.h"
namespace zp
{


namespace
{
juce::NormalisableRange<float> makeSlotRange (int numChoices)
{
    // An empty list and a single choice both give the range 0..0.
    const auto last = (float) juce::jmax (0, numChoices - 1);

    juce::NormalisableRange<float> range {
        0.0f, last,
        [numChoices] (float, float, float x) { return (float) ChoiceParameter::normalisedToIndex (x, numChoices); },
        [numChoices] (float, float, float v) { return ChoiceParameter::indexToNormalised (juce::roundToInt (v), numChoices); },
        [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
    };
    // Snapping already goes through the rounding function above; the interval only states the
    // step.
    range.interval = 1.0f;
    return range;
}
} // namespace

ChoiceParameter::ChoiceParameter (const juce::String& parameterID, const juce::String& parameterName,
                                  const juce::StringArray& choiceTexts, int defaultIndexToUse)
    : juce::AudioParameterChoice (parameterID, parameterName, choiceTexts, defaultIndexToUse),
      slotRange (makeSlotRange (choiceTexts.size())),
      defaultIndex (defaultIndexToUse)
{
}

float ChoiceParameter::getDefaultValue() const
{
    // The base computes its default before this class's range exists, so it is computed here.
    return indexToNormalised (defaultIndex, choices.size());
}

float ChoiceParameter::indexToNormalised (int index, int numChoices) noexcept
{
    if (numChoices <= 0)
        return 0.0f;

    // Index 2 of 4 gives 2.5 / 4 = 0.625, and back 0.625 * 4 = 2.5 truncates to 2. The half keeps
    // values off slot edges, where rounding could select a neighbour.
    return juce::jlimit (0.0f, 1.0f, ((float) index + 0.5f) / (float) numChoices);
}

int ChoiceParameter::normalisedToIndex (float normalised, int numChoices) noexcept
{
    if (numChoices <= 0 || ! (normalised > 0.0f))   // also catches NaN
        return 0;

    // Exactly 1 times the count would be one past the last index.
    if (normalised >= 1.0f)
        return numChoices - 1;

    return juce::jlimit (0, numChoices - 1, (int) (normalised * (float) numChoices));
}

} // namespace zp
