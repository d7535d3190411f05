#pragma once

#include "ParameterSlider.h"

/** A knob over a linear gain parameter that shows and takes decibels. The knob runs over the
    parameter's normalised value; -100 dB stands for silence. */
class DBParameterSlider : public ParameterSlider
{
public:
    DBParameterSlider (UIUpdateTimer& timer, juce::AudioParameterFloat& parameter, double skew);

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    void timerUpdate() override;

protected:
    // This knob runs over the normalised form itself.
    double sliderValueForNormalised (float normalised) const override { return normalised; }

private:
    juce::AudioParameterFloat& gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DBParameterSlider)
};
