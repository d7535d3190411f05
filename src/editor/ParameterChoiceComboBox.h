#pragma once

#include "ParameterComboBox.h"

/** A combo box listing a choice parameter's choices (choice i is item i + 1; empty texts are
    left out) and setting the parameter when the selection changes. */
class ParameterChoiceComboBox final : public zp::ParameterComboBox
{
public:
    ParameterChoiceComboBox (UIUpdateTimer& timer, juce::AudioParameterChoice& parameter)
        : zp::ParameterComboBox (timer, parameter)
    {
        replaceItems (parameter.choices);
    }
};
