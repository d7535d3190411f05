#pragma once

#include "ParameterSlider.h"

/** A knob over a linear gain parameter that shows and takes decibels. The knob runs over the
    parameter's normalised value; -100 dB stands for silence. */
class DBParameterSlider : public ParameterSlider
{
public:
    DBParameterSlider (UIUpdateTimer& timer, juce::AudioParameterFloat& parameter, double skew)
        : ParameterSlider (timer, parameter, zp::KnobValueText::decibels(), skew)
    {
    }
};
