#pragma once

#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A toggle bound to a bool parameter. It tells the host its state whenever the button's state
    changes (hover, press, release, toggle), not only when the value changes. */
class ParameterToggleButton : public juce::ToggleButton,
                              public TimerUpdateableComponent
{
public:
    ParameterToggleButton (UIUpdateTimer& timer, juce::AudioParameterBool& parameter);
    ~ParameterToggleButton() override;

    void setVisible (bool shouldBeVisible) override;
    void timerUpdate() override;

protected:
    void buttonStateChanged() override;

private:
    UIUpdateTimer& timer;
    juce::AudioParameterBool& parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterToggleButton)
};
