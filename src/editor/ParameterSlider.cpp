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
                                  const zp::KnobValueText& valueTextToUse, double skew)
    : juce::Slider (parameterToUse.getName (256)),
      timer (timerToUse),
      parameter (parameterToUse),
      decimalParameter (valueTextToUse.getForm() == zp::KnobValueText::Form::decimals ? dynamic_cast<juce::AudioParameterFloat*> (&parameterToUse) : nullptr),
      wholeParameter (valueTextToUse.getForm() == zp::KnobValueText::Form::wholeNumbers ? dynamic_cast<juce::AudioParameterInt*> (&parameterToUse) : nullptr),
      valueText (valueTextToUse),
      suffix (valueTextToUse.getSuffix())
{
    // Decimals read a float parameter, whole numbers an integer one.
    jassert (valueText.runsNormalised() || decimalParameter != nullptr || wholeParameter != nullptr);

    setSliderStyle (juce::Slider::Rotary);
    setTextValueSuffix (suffix);
    // Screen readers announce the parameter as hosts list it, not the layout's element name.
    setTitle (parameter.getName (256));

    if (valueText.runsNormalised())
    {
        setRange (0.0, 1.0, 0.0);
    }
    else
    {
        const auto& range = parameter.getNormalisableRange();
        setRange (range.start, juce::jmax (range.start, range.end), 0.0);
    }

    // Takes the parameter's value as the timer would.
    timerUpdate();
    setShowTextBox (false);
    setSkewFactor (skew, false);
    // The framework frames the reset as a drag, so the host hears it inside a gesture.
    setDoubleClickReturnValue (true, knobValueForNormalised (parameter.getDefaultValue()));
}

ParameterSlider::~ParameterSlider()
{
    // A window rebuilt in the middle of a fine drag still closes the host's gesture.
    fineGesture.reset();
    // Drops any text still being typed; destruction must not turn it into an edit.
    closeValueEditor (false);
    timer.remove (this);
    bubble.reset();
}

double ParameterSlider::knobValueForNormalised (float normalised) const
{
    return valueText.runsNormalised() ? (double) normalised : (double) parameter.convertFrom0to1 (normalised);
}

float ParameterSlider::parameterOnKnob() const noexcept
{
    if (decimalParameter != nullptr)
        return decimalParameter->get();

    if (wholeParameter != nullptr)
        return (float) wholeParameter->get();

    return parameter.getValue();
}

float ParameterSlider::knobReading() const noexcept
{
    // A whole-number knob stands on the integer its value truncates to.
    return wholeParameter != nullptr ? (float) (int) getValue() : (float) getValue();
}

void ParameterSlider::valueChanged()
{
    if (refreshing)
        return;

    const auto v = knobReading();

    if (v != parameterOnKnob())
        sendToHost (valueText.runsNormalised() ? v : parameter.convertTo0to1 (v));
    else if (valueText.runsNormalised() || isMouseButtonDown())
        // The host hears of every move while dragging; a normalised knob's every edit (drags,
        // wheel turns and typed values alike: automation, undo and the host's "modified" flag
        // depend on hearing them).
        sendToHost (parameter.getValue());
}

double ParameterSlider::getValueFromText (const juce::String& text)
{
    return valueText.value (parameter, cleanText (text));
}

juce::String ParameterSlider::getTextFromValue (double value)
{
    return valueText.text (parameter, value);
}

void ParameterSlider::timerUpdate()
{
    const auto v = parameterOnKnob();

    if (v != knobReading() && ! isMouseButtonDown())
        refreshTo (v);
}

void ParameterSlider::setVerticalDrag (bool shouldDragVertically)
{
    const auto style = shouldDragVertically ? juce::Slider::RotaryVerticalDrag : juce::Slider::Rotary;

    if (getSliderStyle() == style)
        return;

    // A new style rebuilds the value box: set it up again as it was.
    setSliderStyle (style);
    setShowTextBox (showTextBox);
}

void ParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    lastDragPosition = e.position;
    fineDrag = false;
    fineGesture.reset();

    // The framework's press would move a circular knob to the pointer's angle at once.
    if (e.mods.isShiftDown() && isEnabled() && getMaximum() > getMinimum())
    {
        fineDrag = true;
        // Creating this object triggers startedDragging and destroying it triggers
        // stoppedDragging, so the host's gesture lasts as long as fineGesture does.
        fineGesture = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
        return;
    }

    juce::Slider::mouseDown (e);
}

void ParameterSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Shift pressed during an ordinary drag switches to fine movement here. The gesture then still
    // belongs to the framework's press, and fineGesture stays null.
    if (e.mods.isShiftDown() && isEnabled())
        fineDrag = true;

    if (! fineDrag)
    {
        juce::Slider::mouseDrag (e);
        lastDragPosition = e.position;
        return;
    }

    // Up and right raise the value, as a vertical drag does.
    const auto moved = (double) (e.position.x - lastDragPosition.x) - (double) (e.position.y - lastDragPosition.y);
    lastDragPosition = e.position;

    if (moved == 0.0)
        return;

    // Works in proportions of the knob's travel, so the skew is respected. Moving 10 pixels right
    // and 15 up gives 25, and 25 / 2500 moves the knob by 0.01 of its travel.
    const auto proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + moved / fineDragPixels);
    setValue (proportionOfLengthToValue (proportion), juce::sendNotificationSync);
}

void ParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    fineDrag = false;

    // A press that began with Shift never reached the framework, so its release must not either.
    // In all other cases the framework has to see the release to end its own drag.
    if (fineGesture != nullptr)
    {
        fineGesture.reset();
        return;
    }

    juce::Slider::mouseUp (e);
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isCommandDown())
        showValueEditor();
    else
        juce::Slider::mouseDoubleClick (e);
}

juce::String ParameterSlider::getTooltip()
{
    return parameter.getName (256) + ": " + getTextFromValue (getValue());
}

void ParameterSlider::showValueEditor()
{
    closeValueEditor (false);
    bubble.reset();

    // The field is placed in the parent where there is one, so it can be wider than the knob: a
    // knob 40 pixels wide gets a field of 70, reaching 15 past each side.
    auto* host = getParentComponent() != nullptr ? getParentComponent() : static_cast<juce::Component*> (this);
    const auto area = (host == this ? getLocalBounds() : getBounds());
    const auto w = juce::jmax (70, area.getWidth());
    const auto h = 20;

    // Cleared for the new field; left set, it would make all three callbacks below return at once.
    valueEditorClosing = false;
    valueEditor = std::make_unique<juce::TextEditor> ("value");
    valueEditor->setTitle (getTitle());
    valueEditor->setJustification (juce::Justification::centred);
    valueEditor->setSelectAllWhenFocused (true);
    valueEditor->setText (getTextFromValue (getValue()), false);
    valueEditor->setBounds (juce::Rectangle<int> (w, h).withCentre (area.getCentre()));

    // Closing destroys the field, which must not happen inside its own callback. The first way
    // out counts: hiding the field after Return also takes its focus away.
    const auto later = [safe = juce::Component::SafePointer<ParameterSlider> (this)] (bool apply)
    {
        return [safe, apply]
        {
            if (safe == nullptr || safe->valueEditor == nullptr || safe->valueEditorClosing)
                return;

            // Must be set before the field is hidden, or the focus loss that follows would queue a
            // second close with apply false.
            safe->valueEditorClosing = true;
            // The knob may be deleted before the message runs, hence the second check of the safe
            // pointer.
            juce::MessageManager::callAsync ([safe, apply] { if (safe != nullptr) safe->closeValueEditor (apply); });
            safe->valueEditor->setVisible (false);
        };
    };
    valueEditor->onReturnKey = later (true);
    valueEditor->onEscapeKey = later (false);
    valueEditor->onFocusLost = later (false);

    host->addAndMakeVisible (*valueEditor);

    if (valueEditor->isShowing())
        valueEditor->grabKeyboardFocus();
}

void ParameterSlider::closeValueEditor (bool apply)
{
    if (valueEditor == nullptr)
        return;

    // Copied first, because the next line destroys the field.
    const auto text = valueEditor->getText();
    valueEditor.reset();   // leaves its parent as it goes

    // Blank text counts as no entry and leaves the value alone.
    if (apply && text.trim().isNotEmpty())
    {
        // Holds the gesture open around setValue, so that sendToHost adds none of its own. A
        // number beyond the range is clamped to the nearer end.
        const juce::Slider::ScopedDragNotification edit (*this);
        setValue (juce::jlimit (getMinimum(), getMaximum(), getValueFromText (text)), juce::sendNotificationSync);
    }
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

    // The bubble gets a desktop window of its own where transparent windows are supported, and
    // otherwise becomes a child of the top-level component. A knob that is itself the top level
    // then gets no bubble.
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

    // Disappears after 2000 milliseconds or on a click. The last argument keeps the bubble from
    // deleting itself, since the unique_ptr owns it.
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
    // The timer refreshes the knob only while it is visible; a change made while it is hidden
    // shows up at the first tick after it is shown again.
    if (shouldBeVisible)
        timer.add (this);
    else
        timer.remove (this);

    juce::Slider::setVisible (shouldBeVisible);
}

void ParameterSlider::startedDragging()
{
    // Tells sendToHost that a gesture is already open, so that values sent during a drag are not
    // each wrapped in a nested one.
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
    // Set before setValue because valueChanged runs inside that call; the old state returns when
    // the function exits.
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
        // Pop-up on drag but not on hover, where mouseEnter shows its own bubble.
        setPopupDisplayEnabled (true, false, getParentComponent());
    }
}

juce::String ParameterSlider::cleanText (const juce::String& text) const
{
    auto t = text.trimStart();

    // The suffix goes before the plus signs: with the suffix " dB", "+3.5 dB" becomes "+3.5" and
    // then "3.5". A suffix typed differently stays in the text.
    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    return t;
}
