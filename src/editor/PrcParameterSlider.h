#pragma once

#include "ParameterSlider.h"

/** A knob that shows its parameter's real value as a percentage (a pan of -1..1 reads -100 %
    to 100 %). The knob runs over the parameter's normalised value. */
class PrcParameterSlider : public ParameterSlider
{
public:
    PrcParameterSlider (UIUpdateTimer& timer, juce::AudioParameterFloat& parameter, double skew)
        : ParameterSlider (timer, parameter, zp::KnobValueText::percent(), skew)
    {
    }
};
