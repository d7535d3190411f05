#pragma once

#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A combo box listing a choice parameter's choices (choice i is item i + 1; empty texts are
    left out) and setting the parameter when the selection changes. */
class ParameterChoiceComboBox : public juce::ComboBox,
                                public TimerUpdateableComponent
{
public:
    ParameterChoiceComboBox (UIUpdateTimer& timer, juce::AudioParameterChoice& parameter);
    ~ParameterChoiceComboBox() override;

    void setVisible (bool shouldBeVisible) override;

    /** Runs after every change of the selected id, by the user or by the timer. */
    void valueChanged (juce::Value&) override;

    void timerUpdate() override;

private:
    UIUpdateTimer& timer;
    int idSetByRefresh = 0;   // the refresh's own selection, not to be sent back
    juce::AudioParameterChoice& parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterChoiceComboBox)
};
