#pragma once

#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A combo box over an integer parameter whose items (value v is item v + 1) are given by
    setItems, such as the current patch's sound-set names. */
class ParameterIntComboBox : public juce::ComboBox,
                             public TimerUpdateableComponent
{
public:
    ParameterIntComboBox (UIUpdateTimer& timer, juce::AudioParameterInt& parameter);
    ~ParameterIntComboBox() override;

    /** Replaces the items: each non-empty name becomes item position + 1. */
    void setItems (const juce::StringArray& names);

    void setVisible (bool shouldBeVisible) override;

    /** Runs after every change of the selected id, by the user or by the timer. */
    void valueChanged (juce::Value&) override;

    void timerUpdate() override;

private:
    UIUpdateTimer& timer;
    int idSetByRefresh = 0;   // the refresh's own selection, not to be sent back
    juce::AudioParameterInt& parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterIntComboBox)
};
