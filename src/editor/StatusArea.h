#pragma once

#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SimpleSamplerComponentAudioProcessor;

namespace zp
{

/** One line of what the instrument is doing: voices sounding, streamed blocks that arrived late
    since the patch was activated, and a button that lists the loading warnings since the
    container was loaded (it can be pressed again at any time). The update timer refreshes it
    while it is visible; it only reads the processor's atomics and a copied list. */
class StatusArea : public juce::Component,
                   public TimerUpdateableComponent
{
public:
    StatusArea (UIUpdateTimer& timer, SimpleSamplerComponentAudioProcessor& processor);
    ~StatusArea() override;

    void setVisible (bool shouldBeVisible) override;
    void timerUpdate() override;
    void resized() override;

    juce::String getText() const { return line.getText(); }
    juce::TextButton& getWarningsButton() noexcept { return warningsButton; }

    /** The warnings as the list shows them, one per line. */
    juce::String getWarningsText() const;

private:
    void showWarnings();

    UIUpdateTimer& timer;
    SimpleSamplerComponentAudioProcessor& processor;
    juce::Label line;
    juce::TextButton warningsButton;
    int shownWarnings = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusArea)
};

} // namespace zp
