/*
 * Keeps the keyboard's shifts and active sound set in step with host parameters by polling. While
 * the component is visible the timer calls timerUpdate, which copies changed values into the base
 * class's fields and repaints. Data flows one way: nothing here writes to a parameter.
 */
#include "ParameterKeyRangeMidiKeyboardComponent.h"

ParameterKeyRangeMidiKeyboardComponent::ParameterKeyRangeMidiKeyboardComponent (UIUpdateTimer& timerToUse,
                                                                                juce::MidiKeyboardState& state,
                                                                                juce::AudioParameterInt& playShift,
                                                                                juce::AudioParameterInt& keySwitchShift,
                                                                                juce::AudioParameterInt* soundSet)
    : KeyRangeMidiKeyboardComponent (state, horizontalKeyboard),
      timer (timerToUse),
      playRangeShiftParameter (playShift),
      keySwitchRangeShiftParameter (keySwitchShift),
      soundSetParameter (soundSet)
{
    setTitle ("Keyboard");

    // Only the sound set is read here; the shifts start at 0 and are picked up by the first
    // timerUpdate.
    if (soundSetParameter != nullptr)
        activeSoundSet = soundSetParameter->get();
}

ParameterKeyRangeMidiKeyboardComponent::~ParameterKeyRangeMidiKeyboardComponent()
{
    timer.remove (this);
}

void ParameterKeyRangeMidiKeyboardComponent::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        timer.add (this);
    else
        timer.remove (this);

    KeyRangeMidiKeyboardComponent::setVisible (shouldBeVisible);
}

void ParameterKeyRangeMidiKeyboardComponent::timerUpdate()
{
    if (soundSetParameter != nullptr)
        setActiveSoundSet (soundSetParameter->get());

    // The parameter is the authority: a shift set directly on the base class is overwritten at the
    // next tick.
    if (const auto n = playRangeShiftParameter.get(); n != playRangeShift)
    {
        playRangeShift = n;
        repaint();
        // Comes after the new shift is stored, since the lowest marked key moves with it.
        showLowestRangeKey();
        repaint();
    }

    if (const auto n = keySwitchRangeShiftParameter.get(); n != keySwitchRangeShift)
    {
        keySwitchRangeShift = n;
        repaint();
        showLowestRangeKey();
        repaint();
    }
}
