#include "ParameterSlider.h"

namespace
{
bool hasDisplay()
{
    // A window opened without a display crashes the framework.
    return juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}
} // namespace

ParameterSlider::ParameterSlider (UIUpdateTimer& timerToUse, juce::RangedAudioParameter& parameterToUse,
                                  const juce::String& suffixToUse)
    : juce::Slider (parameterToUse.getName (256)),
      timer (timerToUse),
      parameter (parameterToUse),
      suffix (suffixToUse)
{
    setSliderStyle (juce::Slider::Rotary);
    setTextValueSuffix (suffix);
}

ParameterSlider::~ParameterSlider()
{
    timer.remove (this);
    bubble.reset();
}

void ParameterSlider::initialise (double skew)
{
    timerUpdate();
    setShowTextBox (false);
    setSkewFactor (skew, false);
}

void ParameterSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    if (showTextBox)
        return;

    bubble.reset();

    if (! hasDisplay())
        return;

    bubble = std::make_unique<juce::BubbleMessageComponent>();

    if (juce::Desktop::canUseSemiTransparentWindows())
    {
        bubble->setAlwaysOnTop (true);
        bubble->addToDesktop (0);
    }
    else if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
    {
        top->addChildComponent (*bubble);
    }
    else
    {
        bubble.reset();
        return;
    }

    juce::AttributedString text;
    text.append (getTextFromValue (getValue()));
    text.setJustification (juce::Justification::centred);

    bubble->showAt (this, text, 2000, true, false);
}

void ParameterSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    if (! showTextBox)
        bubble.reset();
}

void ParameterSlider::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        timer.add (this);
    else
        timer.remove (this);

    juce::Slider::setVisible (shouldBeVisible);
}

void ParameterSlider::startedDragging()
{
    gestureOpen = true;
    parameter.beginChangeGesture();
}

void ParameterSlider::stoppedDragging()
{
    gestureOpen = false;
    parameter.endChangeGesture();
}

void ParameterSlider::refreshTo (double newValue)
{
    const juce::ScopedValueSetter<bool> whileRefreshing (refreshing, true);
    setValue (newValue, juce::sendNotificationAsync);
}

void ParameterSlider::sendToHost (float normalisedValue)
{
    if (gestureOpen)
    {
        parameter.setValueNotifyingHost (normalisedValue);
        return;
    }

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void ParameterSlider::setShowTextBox (bool shouldShow)
{
    showTextBox = shouldShow;

    if (shouldShow)
    {
        setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 15);
    }
    else
    {
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        setPopupDisplayEnabled (true, false, getParentComponent());
    }
}

juce::String ParameterSlider::cleanText (const juce::String& text) const
{
    auto t = text.trimStart();

    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    return t;
}
