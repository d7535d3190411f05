/*
 * Binds a knob to a float parameter without converting to the normalised form until a value is
 * sent. User edits arrive in valueChanged and go out through sendToHost; parameter changes come
 * back through timerUpdate and refreshTo.
 */
#include "ParameterFloatSlider.h"

ParameterFloatSlider::ParameterFloatSlider (UIUpdateTimer& timerToUse, juce::AudioParameterFloat& parameterToUse,
                                            const juce::String& suffixToUse, double skew)
    : ParameterSlider (timerToUse, parameterToUse, suffixToUse), param (parameterToUse)
{
    const auto& range = param.getNormalisableRange();
    setRange (range.start, range.end, 0.0);
    // Must follow setRange: it calls timerUpdate, which puts the parameter's value into the knob
    // and needs the real limits.
    initialise (skew);
}

void ParameterFloatSlider::valueChanged()
{
    if (isRefreshing())
        return;

    const auto v = (float) getValue();

    if (param.get() != v)
        sendToHost (param.convertTo0to1 (v));
    else if (isMouseButtonDown())
        sendToHost (parameter.getValue());   // while dragging the host hears every move
}

double ParameterFloatSlider::getValueFromText (const juce::String& text)
{
    return cleanText (text).getFloatValue();
}

juce::String ParameterFloatSlider::getTextFromValue (double value)
{
    return juce::String (value, 3) + getSuffix();
}

void ParameterFloatSlider::timerUpdate()
{
    const auto v = param.get();

    // A held mouse button wins over the parameter, so a refresh cannot pull the knob away
    // mid-drag.
    if (v != (float) getValue() && ! isMouseButtonDown())
        refreshTo (v);
}
