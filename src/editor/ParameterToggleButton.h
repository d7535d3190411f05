#pragma once

#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A toggle bound to a bool parameter. A click (or the keyboard's press) tells the host the new
    value inside a change gesture; hovering and the timer's refresh tell it nothing, so no stray
    automation points are recorded. */
class ParameterToggleButton : public juce::ToggleButton,
                              public TimerUpdateableComponent
{
public:
    ParameterToggleButton (UIUpdateTimer& timer, juce::AudioParameterBool& parameter);
    ~ParameterToggleButton() override;

    void setVisible (bool shouldBeVisible) override;
    void timerUpdate() override;

    /** The parameter's name and its value's text. */
    juce::String getTooltip() override;
    juce::AudioParameterBool& getParameter() const noexcept { return parameter; }

protected:
    void clicked() override;

private:
    UIUpdateTimer& timer;
    juce::AudioParameterBool& parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterToggleButton)
};
