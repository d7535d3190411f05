#pragma once

#include "ParameterSlider.h"

/** A knob over a float parameter in its real units, shown with three decimals and a suffix. */
class ParameterFloatSlider : public ParameterSlider
{
public:
    ParameterFloatSlider (UIUpdateTimer& timer, juce::AudioParameterFloat& parameter, const juce::String& suffix, double skew)
        : ParameterSlider (timer, parameter, zp::KnobValueText::decimals (suffix), skew)
    {
    }
};
