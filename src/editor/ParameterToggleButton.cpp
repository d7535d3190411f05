/*
 * Keeps a toggle and a bool parameter in step both ways: clicks write to the parameter, and while
 * the button is shown the timer copies the parameter's value back.
 */
#include "ParameterToggleButton.h"

ParameterToggleButton::ParameterToggleButton (UIUpdateTimer& timerToUse, juce::AudioParameterBool& parameterToUse)
    : timer (timerToUse), parameter (parameterToUse)
{
    setName (parameter.getName (256));
    setTitle (parameter.getName (256));
}

juce::String ParameterToggleButton::getTooltip()
{
    return parameter.getName (256) + ": " + parameter.getCurrentValueAsText();
}

ParameterToggleButton::~ParameterToggleButton()
{
    // The timer must not keep a pointer to a destroyed button.
    timer.remove (this);
}

void ParameterToggleButton::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        timer.add (this);
    else
        timer.remove (this);

    juce::ToggleButton::setVisible (shouldBeVisible);
}

void ParameterToggleButton::clicked()
{
    // The framework has flipped the toggle state before it calls this.
    juce::ToggleButton::clicked();
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (getToggleState() ? 1.0f : 0.0f);
    parameter.endChangeGesture();
}

void ParameterToggleButton::timerUpdate()
{
    // The cast is needed because AudioParameterBool makes getValue private.
    const auto on = static_cast<juce::AudioProcessorParameter&> (parameter).getValue() >= 0.5f;

    // A held mouse button postpones the refresh; dontSendNotification keeps it from triggering
    // clicked.
    if (on != getToggleState() && ! isMouseButtonDown())
        setToggleState (on, juce::dontSendNotification);
}
