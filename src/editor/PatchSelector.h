#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zp
{

/** The patch (host program) shown and chosen in the window: the active patch's name, which opens
    a menu of every patch, and buttons for the previous and next one (wrapping round). A choice
    goes through the processor's setCurrentProgram, the very path a host takes, and then tells the
    host its program display changed, since the host did not make this change. Changes made by
    the host arrive through the editor's patch broadcast, which calls refresh on the message
    thread. Message thread only. */
class PatchSelector : public juce::Component
{
public:
    explicit PatchSelector (juce::AudioProcessor& processor);

    /** Shows the processor's current program (its name, or a dash when there is none). */
    void refresh();

    /** Makes this program current through the processor, as the host would; out of range does
        nothing. */
    void selectProgram (int index);

    /** Moves by delta programs, wrapping round at both ends. */
    void step (int delta);

    /** Every patch in program order (item id = index + 1), the current one ticked. */
    juce::PopupMenu createMenu();

    /** What a choice from that menu does (0: dismissed). */
    void menuChosen (int itemId);

    juce::String getShownName() const { return nameButton.getButtonText(); }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getNameButton() noexcept { return nameButton; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void showMenu();

    juce::AudioProcessor& processor;
    juce::TextButton previousButton { "<" }, nextButton { ">" }, nameButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSelector)
};

} // namespace zp
