#pragma once

#include "ParameterSlider.h"

/** A knob over an integer parameter in its real units; values are truncated toward zero. */
class ParameterIntSlider : public ParameterSlider
{
public:
    ParameterIntSlider (UIUpdateTimer& timer, juce::AudioParameterInt& parameter, const juce::String& suffix, double skew)
        : ParameterSlider (timer, parameter, zp::KnobValueText::wholeNumbers (suffix), skew)
    {
    }
};
