#pragma once

#include "ParameterSlider.h"

/** A knob over a float parameter in its real units, shown with three decimals and a suffix. */
class ParameterFloatSlider : public ParameterSlider
{
public:
    ParameterFloatSlider (UIUpdateTimer& timer, juce::AudioParameterFloat& parameter,
                          const juce::String& suffix, double skew);

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    void timerUpdate() override;

private:
    juce::AudioParameterFloat& param;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterFloatSlider)
};
