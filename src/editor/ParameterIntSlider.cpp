#include "ParameterIntSlider.h"

ParameterIntSlider::ParameterIntSlider (UIUpdateTimer& timerToUse, juce::AudioParameterInt& parameterToUse,
                                        const juce::String& suffixToUse, double skew)
    : ParameterSlider (timerToUse, parameterToUse, suffixToUse), param (parameterToUse)
{
    const auto low = param.getRange().getStart();
    setRange (low, juce::jmax (low, param.getRange().getEnd()), 0.0);
    initialise (skew);
}

void ParameterIntSlider::valueChanged()
{
    // The assignment tells the host only when the integer changes.
    param = (int) getValue();

    // While dragging, the host hears the value on every move, changed or not.
    if (isMouseButtonDown())
        param.setValueNotifyingHost (parameter.getValue());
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

    if (v != (int) getValue() && ! isMouseButtonDown())
        setValue (v, juce::sendNotificationAsync);
}
