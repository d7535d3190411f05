#pragma once

#include "ProcessorFixture.h"

#include "samplebin/SampleBinWriter.h"

#include <string>

/** Plays an instrument the way a musician would: the container and the instrument XML are
    written as Zantor_Perkal.bin into a fresh folder, the processor is built on that folder (so
    it loads them and activates the first patch), and timed MIDI goes in while the audio it
    renders is recorded.

        PlayingHarness play (container, xml);
        play.press (60, 100).wait (0.5).wheel (16383).wait (0.2).release (60).wait (0.3);
        auto audio = play.recording();

    Every action happens at the current time; wait() renders and moves the time on.
*/
class PlayingHarness
{
public:
    /** The container's own entries and samples come first; the XML is added as "setup.xml". */
    PlayingHarness (const zp::SampleBinWriter& container, const std::string& instrumentXml,
                    double sampleRate = 44100.0, int blockSize = 256, int numOutputChannels = 2);
    ~PlayingHarness();

    PlayingHarness& press (int key, int velocity = 100, int channel = 1);
    PlayingHarness& release (int key, int channel = 1);
    PlayingHarness& wheel (int value, int channel = 1);
    PlayingHarness& controller (int number, int value, int channel = 1);
    PlayingHarness& message (const juce::MidiMessage& m);

    /** Renders for a while, in blocks, with the pending MIDI at its place. */
    PlayingHarness& wait (double seconds);
    PlayingHarness& waitSamples (int numSamples);

    /** Everything rendered so far, one channel per output. */
    const juce::AudioBuffer<float>& recording() const noexcept { return recorded; }

    /** Seconds rendered so far. */
    double now() const noexcept { return (double) recordedSamples / rate; }
    double getSampleRate() const noexcept { return rate; }

    SimpleSamplerComponentAudioProcessor& processor() noexcept { return *proc; }
    PluginParameters& parameters() noexcept { return proc->getPluginParameters(); }
    const std::vector<LoadingError>& reports() const noexcept { return proc.reports.errors; }
    const juce::File& folder() const noexcept { return temp.getFolder(); }

private:
    TempFolder temp;
    TestProcessor proc;
    double rate;
    int blockSize;
    juce::MidiBuffer pending;
    juce::AudioBuffer<float> recorded;
    int recordedSamples = 0;

    static const juce::File& writeContainer (const TempFolder&, const zp::SampleBinWriter&, const std::string&);

    JUCE_DECLARE_NON_COPYABLE (PlayingHarness)
};
