#include "DBParameterSlider.h"

#include <cmath>

namespace
{
/** Two decimals, without the "-0.00" that a gain a rounding step below 1 would show. */
juce::String twoDecimals (float value)
{
    const auto rounded = std::round (value * 100.0f) / 100.0f;
    return juce::String (rounded == 0.0f ? 0.0f : rounded, 2);
}
} // namespace

DBParameterSlider::DBParameterSlider (UIUpdateTimer& timerToUse, juce::AudioParameterFloat& parameterToUse, double skew)
    : ParameterSlider (timerToUse, parameterToUse, " dB"), gain (parameterToUse)
{
    setRange (0.0, 1.0, 0.0);
    initialise (skew);
}

void DBParameterSlider::valueChanged()
{
    // Drags, wheel turns and typed values alike: automation, undo and the host's "modified"
    // flag depend on hearing every edit.
    if (! isRefreshing())
        sendToHost ((float) getValue());
}

double DBParameterSlider::getValueFromText (const juce::String& text)
{
    const auto dB = cleanText (text).getFloatValue();
    const auto g = dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    return gain.convertTo0to1 (g);
}

juce::String DBParameterSlider::getTextFromValue (double value)
{
    const auto g = gain.convertFrom0to1 ((float) value);
    const auto dB = g > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (g)) : -100.0f;
    return twoDecimals (dB) + getSuffix();
}

void DBParameterSlider::timerUpdate()
{
    const auto v = parameter.getValue();

    if (v != (float) getValue() && ! isMouseButtonDown())
        refreshTo (v);
}
