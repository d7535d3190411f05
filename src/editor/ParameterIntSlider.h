#pragma once

#include "ParameterSlider.h"

/** A knob over an integer parameter in its real units; values are truncated toward zero. */
class ParameterIntSlider : public ParameterSlider
{
public:
    ParameterIntSlider (UIUpdateTimer& timer, juce::AudioParameterInt& parameter,
                        const juce::String& suffix, double skew);

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    void timerUpdate() override;

private:
    juce::AudioParameterInt& param;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterIntSlider)
};
