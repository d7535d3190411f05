#include "ParameterFloatSlider.h"

ParameterFloatSlider::ParameterFloatSlider (UIUpdateTimer& timerToUse, juce::AudioParameterFloat& parameterToUse,
                                            const juce::String& suffixToUse, double skew)
    : ParameterSlider (timerToUse, parameterToUse, suffixToUse), param (parameterToUse)
{
    const auto& range = param.getNormalisableRange();
    setRange (range.start, range.end, 0.0);
    initialise (skew);
}

void ParameterFloatSlider::valueChanged()
{
    const auto v = (float) getValue();

    if (param.get() != v)
        param.setValueNotifyingHost (param.convertTo0to1 (v));

    // While dragging, the host hears the value on every move, changed or not.
    if (isMouseButtonDown())
        param.setValueNotifyingHost (parameter.getValue());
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

    if (v != (float) getValue() && ! isMouseButtonDown())
        setValue (v, juce::sendNotificationAsync);
}
