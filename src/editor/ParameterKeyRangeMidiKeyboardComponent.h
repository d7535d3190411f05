/*
 * Adds polling of host parameters to the key-range keyboard. The component is registered with the
 * timer through setVisible, and each timerUpdate carries the parameter values into the inherited
 * state that the drawing uses.
 */
#pragma once

#include "KeyRangeMidiKeyboardComponent.h"
#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

/** The key-range keyboard whose two shifts follow the play-range and key-switch range shift
    parameters (read only; the knobs edit them). */
class ParameterKeyRangeMidiKeyboardComponent : public KeyRangeMidiKeyboardComponent,
                                               public TimerUpdateableComponent
{
public:
    /* The timer, keyboard state and parameters are held by reference or pointer and must outlive
       the component. With a null sound-set parameter, polling leaves the active sound set alone. */
    ParameterKeyRangeMidiKeyboardComponent (UIUpdateTimer& timer, juce::MidiKeyboardState& state,
                                            juce::AudioParameterInt& playRangeShiftParameter,
                                            juce::AudioParameterInt& keySwitchRangeShiftParameter,
                                            juce::AudioParameterInt* soundSetParameter = nullptr);
    ~ParameterKeyRangeMidiKeyboardComponent() override;

    void setVisible (bool shouldBeVisible) override;
    void timerUpdate() override;

private:
    UIUpdateTimer& timer;
    juce::AudioParameterInt& playRangeShiftParameter;
    juce::AudioParameterInt& keySwitchRangeShiftParameter;
    juce::AudioParameterInt* soundSetParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterKeyRangeMidiKeyboardComponent)
};
