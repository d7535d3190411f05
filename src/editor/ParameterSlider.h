#pragma once

#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

/** The common part of the parameter knobs: a rotary slider bound directly to one host parameter,
    registered with the update timer while visible, sending the host's change gestures while it
    is dragged, and showing its value in a bubble while hovered when it has no value box.

    The timer's refresh sets the knob with an asynchronous notification; the framework still calls
    valueChanged at once (only its listeners wait), so the echo re-applies the value just read. */
class ParameterSlider : public juce::Slider,
                        public TimerUpdateableComponent
{
public:
    ~ParameterSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void setVisible (bool shouldBeVisible) override;
    void startedDragging() override;
    void stoppedDragging() override;

    /** True: an editable 70 by 15 value box below the knob. False: no box, the framework's value
        pop-up while dragging and the hover bubble. */
    virtual void setShowTextBox (bool shouldShow);

    bool isShowingTextBox() const noexcept { return showTextBox; }
    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }
    const juce::String& getSuffix() const noexcept { return suffix; }

    /** The hover bubble, or null when none is showing. */
    juce::BubbleMessageComponent* getBubble() const noexcept { return bubble.get(); }

protected:
    ParameterSlider (UIUpdateTimer& timer, juce::RangedAudioParameter& parameter, const juce::String& suffix);

    /** Finishes construction once the subclass has set the range: takes the parameter's value
        as the timer would, hides the value box and sets the skew. */
    void initialise (double skew);

    /** Typed text with blanks, the suffix and leading plus signs removed, ready to be read as
        a number. */
    juce::String cleanText (const juce::String& text) const;

    UIUpdateTimer& timer;
    juce::RangedAudioParameter& parameter;

private:
    juce::String suffix;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    bool showTextBox = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
