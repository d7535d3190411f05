#pragma once

#include "KnobValueText.h"
#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

/** The parameter knob: a rotary slider bound directly to one host parameter, writing and reading
    its value as a zp::KnobValueText says (decibels, percent, decimals, whole numbers),
    registered with the update timer while visible, sending the host's change gestures while it
    is dragged, and showing its value in a bubble while hovered when it has no value box.

    Every edit reaches the host as a notified value inside a change gesture: the framework frames
    drags, wheel turns, typed values and double clicks with startedDragging/stoppedDragging, and an
    edit outside such a frame gets a gesture of its own. The timer's refresh sets the knob with an
    asynchronous notification; the framework still calls valueChanged at once (only its listeners
    wait), and that echo of the parameter's own value is never sent back. */
class ParameterSlider : public juce::Slider,
                        public TimerUpdateableComponent
{
public:
    /** Skew: how much of the travel the low end gets (1 is linear). */
    ParameterSlider (UIUpdateTimer& timer, juce::RangedAudioParameter& parameter, const zp::KnobValueText& valueText, double skew);
    ~ParameterSlider() override;

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    void timerUpdate() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The parameter's name and the value as the knob writes it. */
    juce::String getTooltip() override;
    void setVisible (bool shouldBeVisible) override;
    void startedDragging() override;
    void stoppedDragging() override;

    /** True: an editable 70 by 15 value box below the knob. False: no box, the framework's value
        pop-up while dragging and the hover bubble. */
    virtual void setShowTextBox (bool shouldShow);

    /** True: the knob follows an up-and-down drag (the way most instrument windows work). False:
        the pointer's angle around the knob's centre, as before. */
    void setVerticalDrag (bool shouldDragVertically);

    /** Opens a text field over the knob to type a value in (Ctrl or Cmd with a double click, for
        knobs with or without a value box); Return sets it as one edit, Escape or leaving it
        closes it unchanged. */
    void showValueEditor();

    /** The open text field, or null. */
    juce::TextEditor* getValueEditor() const noexcept { return valueEditor.get(); }

    /** Pixels a drag with Shift held must travel to cross the whole range, ten times the
        framework's distance for a vertical drag. */
    static constexpr double fineDragPixels = 2500.0;

    bool isShowingTextBox() const noexcept { return showTextBox; }
    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }
    const juce::String& getSuffix() const noexcept { return suffix; }

    /** The hover bubble, or null when none is showing. */
    juce::BubbleMessageComponent* getBubble() const noexcept { return bubble.get(); }

    const zp::KnobValueText& getValueText() const noexcept { return valueText; }

private:
    /** The knob's own value for a normalised parameter value. */
    double knobValueForNormalised (float normalised) const;

    /** The parameter's value as the knob holds it, and the knob's as it holds the parameter's. */
    float parameterOnKnob() const noexcept;
    float knobReading() const noexcept;

    /** Typed text with blanks, the suffix and leading plus signs removed, ready to be read as
        a number. */
    juce::String cleanText (const juce::String& text) const;

    /** Sets the knob to the parameter's value without telling the host (the timer's refresh). */
    void refreshTo (double newValue);

    /** Sends a normalised value to the host inside the open gesture, or inside one of its own. */
    void sendToHost (float normalisedValue);

    void closeValueEditor (bool apply);

    UIUpdateTimer& timer;
    juce::RangedAudioParameter& parameter;
    // The typed parameter a units knob reads (the other one is null); a normalised knob needs neither.
    juce::AudioParameterFloat* const decimalParameter;
    juce::AudioParameterInt* const wholeParameter;
    const zp::KnobValueText valueText;
    juce::String suffix;
    std::unique_ptr<juce::TextEditor> valueEditor;
    bool valueEditorClosing = false;
    // A Shift drag moves by distance rather than to the pointer; once started it stays fine until
    // the button is released, since the framework's own drag would jump back to the pointer.
    std::unique_ptr<juce::Slider::ScopedDragNotification> fineGesture;
    juce::Point<float> lastDragPosition;
    bool fineDrag = false;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    bool showTextBox = false;
    bool gestureOpen = false;
    bool refreshing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
