#pragma once

#include "ParameterSlider.h"

/** A knob that shows its parameter's real value as a percentage (a pan of -1..1 reads -100 %
    to 100 %). The knob runs over the parameter's normalised value. */
class PrcParameterSlider : public ParameterSlider
{
public:
    PrcParameterSlider (UIUpdateTimer& timer, juce::AudioParameterFloat& parameter, double skew);

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    void timerUpdate() override;

protected:
    // This knob runs over the normalised form itself.
    double sliderValueForNormalised (float normalised) const override { return normalised; }

private:
    juce::AudioParameterFloat& param;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrcParameterSlider)
};
