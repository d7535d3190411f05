#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class SimpleSamplerComponentAudioProcessor;
struct UiConfig;

namespace zp
{

/** What the processor asks of its window when it reads the layout again. The editor, which sits
    above the processor, implements it; the processor knows the window only through this. */
class LayoutView
{
public:
    virtual ~LayoutView() = default;

    /** Removes every control before the layout they were built from is cleared. */
    virtual void clearLayout() = 0;

    /** Builds the controls of the layout over the background pictures (either may be null). */
    virtual void showLayout (UiConfig& layout, const juce::Image* background, const juce::Image* background2x) = 0;
};

/** The plug-in's window for the processor, showing the layout over the background pictures.
    Defined by the editor. */
std::unique_ptr<juce::AudioProcessorEditor> makeEditor (SimpleSamplerComponentAudioProcessor& processor, UiConfig& layout,
                                                        const juce::Image* background, const juce::Image* background2x);

} // namespace zp
