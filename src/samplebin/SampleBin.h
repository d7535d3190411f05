#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

/** The open sample container. (Placeholder until the container reader lands.) */
class SampleBin
{
public:
    SampleBin() = default;

    bool isReady() const noexcept { return ready; }
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

private:
    juce::Image backgroundImage;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBin)
};
