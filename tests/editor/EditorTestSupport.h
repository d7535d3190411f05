#pragma once

#include "config/UiConfigParser.h"
#include "support/PendingMessages.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>
#include <vector>

namespace editortest
{
using ::runPendingMessages;

/** The colour that frame i of a test strip is filled with: each frame is told apart by its red. */
inline juce::Colour frameColour (int frame)
{
    return juce::Colour ((juce::uint8) (frame * 3 + 1), (juce::uint8) 200, (juce::uint8) 17, (juce::uint8) 255);
}

/** A vertical strip of numFrames frames, each filled with frameColour (index). */
inline juce::Image makeStrip (int frameWidth, int frameHeight, int numFrames)
{
    juce::Image image (juce::Image::ARGB, frameWidth, frameHeight * juce::jmax (1, numFrames), true);
    juce::Graphics g (image);

    for (int i = 0; i < numFrames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, i * frameHeight, frameWidth, frameHeight);
    }

    return image;
}

/** What the host hears from the processor. */
struct HostRecorder : public juce::AudioProcessorListener
{
    struct Change { int index; float value; };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
        sequence += "c";
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestureBegins.push_back (index);
        sequence += "(";
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestureEnds.push_back (index);
        sequence += ")";
    }

    void clear()
    {
        changes.clear();
        gestureBegins.clear();
        gestureEnds.clear();
        sequence.clear();
        programChanges = 0;
    }

    std::vector<Change> changes;
    std::vector<int> gestureBegins, gestureEnds;
    std::string sequence;   ///< "(" gesture begins, "c" value changes, ")" gesture ends, in order
    int programChanges = 0; ///< the host told that its program display changed
};
/** Parses a layout into `config`, its pictures looked up by name in `pictures`. */
inline bool parseWithPictures (const std::string& text, const std::map<std::string, juce::Image>& pictures, UiConfig& config)
{
    return zp::parseUiConfig (text, [&pictures] (const std::string& name) -> const juce::Image*
    {
        const auto it = pictures.find (name);
        return it != pictures.end() ? &it->second : nullptr;
    }, config);
}
} // namespace editortest
