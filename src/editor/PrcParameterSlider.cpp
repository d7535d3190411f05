#include "PrcParameterSlider.h"

#include <cmath>

PrcParameterSlider::PrcParameterSlider (UIUpdateTimer& timerToUse, juce::AudioParameterFloat& parameterToUse, double skew)
    : ParameterSlider (timerToUse, parameterToUse, " %"), param (parameterToUse)
{
    setRange (0.0, 1.0, 0.0);
    initialise (skew);
}

void PrcParameterSlider::valueChanged()
{
    // Drags, wheel turns and typed values alike: automation, undo and the host's "modified"
    // flag depend on hearing every edit.
    if (! isRefreshing())
        sendToHost ((float) getValue());
}

double PrcParameterSlider::getValueFromText (const juce::String& text)
{
    return param.convertTo0to1 (cleanText (text).getFloatValue() / 100.0f);
}

juce::String PrcParameterSlider::getTextFromValue (double value)
{
    // Rounded first, so that a pan a rounding step left of centre does not read "-0.00".
    const auto percent = std::round (param.convertFrom0to1 ((float) value) * 10000.0f) / 100.0f;
    return juce::String (percent == 0.0f ? 0.0f : percent, 2) + getSuffix();
}

void PrcParameterSlider::timerUpdate()
{
    const auto v = parameter.getValue();

    if (v != (float) getValue() && ! isMouseButtonDown())
        refreshTo (v);
}
