/*
 * Binds a knob to an integer parameter. The knob itself moves continuously, and every comparison,
 * text and sent value uses its position cut to an integer.
 */
#include "ParameterIntSlider.h"

ParameterIntSlider::ParameterIntSlider (UIUpdateTimer& timerToUse, juce::AudioParameterInt& parameterToUse,
                                        const juce::String& suffixToUse, double skew)
    : ParameterSlider (timerToUse, parameterToUse, suffixToUse), param (parameterToUse)
{
    const auto low = param.getRange().getStart();
    // The interval of 0.0 sets no steps, so the knob can rest between integers; jmax keeps the end
    // from falling below the start.
    setRange (low, juce::jmax (low, param.getRange().getEnd()), 0.0);
    initialise (skew);
}

void ParameterIntSlider::valueChanged()
{
    if (isRefreshing())
        return;

    // The host hears of a new integer, and while dragging of every move, changed or not.
    const auto v = (int) getValue();

    if (v != param.get())
        sendToHost (param.convertTo0to1 ((float) v));
    else if (isMouseButtonDown())
        sendToHost (parameter.getValue());
}

double ParameterIntSlider::getValueFromText (const juce::String& text)
{
    return cleanText (text).getIntValue();
}

juce::String ParameterIntSlider::getTextFromValue (double value)
{
    return juce::String ((int) value) + getSuffix();
}

void ParameterIntSlider::timerUpdate()
{
    const auto v = param.get();

    // Compares the truncated position: a knob at 2.7 already matches a parameter value of 2 and is
    // not moved back to 2.0.
    if (v != (int) getValue() && ! isMouseButtonDown())
        refreshTo (v);
}
