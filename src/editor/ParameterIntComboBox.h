#pragma once

#include "ParameterComboBox.h"

/** A combo box over an integer parameter whose items (value v is item v + 1) are given by
    setItems, such as the current patch's sound-set names. */
class ParameterIntComboBox final : public zp::ParameterComboBox
{
public:
    ParameterIntComboBox (UIUpdateTimer& timer, juce::AudioParameterInt& parameter)
        : zp::ParameterComboBox (timer, parameter) {}

    /** Replaces the items: each non-empty name becomes item position + 1. */
    void setItems (const juce::StringArray& names) { replaceItems (names); }
};
