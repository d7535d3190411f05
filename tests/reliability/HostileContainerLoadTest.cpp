// Damaged and malicious containers loaded the way the host loads the plug-in: the processor is
// built on a folder holding the file, reports what it found, and then has to play a note
// without crashing, without producing anything but finite bounded samples, and without having
// allocated memory in proportion to the numbers in the file.

#include "LiveHeap.h"

#include "support/AudioAnalysis.h"
#include "support/HostileContainers.h"
#include "support/ProcessorFixture.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Rendered
{
    float peak = 0.0f;
    bool finite = true;
};

Rendered playNote (SimpleSamplerComponentAudioProcessor& processor)
{
    constexpr int blockSize = 256;
    processor.setRateAndBufferSizeDetails (44100.0, blockSize);
    processor.prepareToPlay (44100.0, blockSize);

    // The note for 10 blocks, the wheel bent fully up for 30 from the third frame of the first of
    // them, then 20 blocks of release.
    const auto one = [] (const juce::MidiMessage& m, int position)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, position);
        return midi;
    };

    juce::AudioBuffer<float> audio (2, 60 * blockSize);
    testsupport::render (processor, audio, 0, 10 * blockSize, blockSize, one (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0));
    testsupport::render (processor, audio, 10 * blockSize, 30 * blockSize, blockSize, one (juce::MidiMessage::pitchWheel (1, 16383), 3));
    testsupport::render (processor, audio, 40 * blockSize, 20 * blockSize, blockSize, one (juce::MidiMessage::noteOff (1, 69), 0));
    processor.releaseResources();

    Rendered result;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int s = 0; s < audio.getNumSamples(); ++s)
            result.finite = result.finite && std::isfinite (audio.getSample (ch, s));

    result.peak = AudioAnalysis::peak (audio);
    return result;
}

std::string describe (const std::vector<LoadingError>& reports)
{
    std::string text;

    for (const auto& r : reports)
        text += "[" + r.title.toStdString() + "] " + r.message.toStdString() + "\n";

    return text.empty() ? "(none)" : text;
}
} // namespace

TEST (HostileContainerLoad, EveryCaseComesUpReportsAndPlaysBoundedAudio)
{
    // Ring buffers and voices are bounded by their own limits: far below this.
    constexpr std::size_t heapAllowance = (std::size_t) 256 << 20;

    for (const auto& c : hostileContainers::all())
    {
        SCOPED_TRACE (c.name);

        TempFolder temp;
        {
            // Written through a stream: replaceWithData deletes the file for an empty block.
            juce::FileOutputStream out (temp.getChildFile ("Zantor_Perkal.bin"));
            ASSERT_TRUE (out.openedOk());
            if (c.bytes.getSize() > 0)
                out.write (c.bytes.getData(), c.bytes.getSize());
        }

        const auto heapBefore = liveHeapBytes();
        Rendered rendered;

        {
            TestProcessor processor (temp.getFolder());
            const auto heapLoaded = liveHeapBytes();
            EXPECT_LT (heapLoaded > heapBefore ? heapLoaded - heapBefore : 0, heapAllowance);

            const auto& reports = processor.reports.errors;
            bool same = reports.size() == c.reports.size();

            for (size_t i = 0; same && i < reports.size(); ++i)
                same = reports[i].title.toStdString() == c.reports[i].title
                    && reports[i].message.toStdString() == c.reports[i].message;

            EXPECT_TRUE (same) << "reported:\n" << describe (reports);

            EXPECT_LE (processor->getSampler().getNumVoices(), 1024);
            EXPECT_LE (processor->getStreamingRuntime().getPoolSize(), zp::StreamingRuntime::maxRingBuffersPerCall);

            rendered = playNote (*processor);
        }

        EXPECT_TRUE (rendered.finite);
        EXPECT_LE (rendered.peak, 64.0f);

        if (c.outcome == hostileContainers::Outcome::silent)
        {
            EXPECT_EQ (rendered.peak, 0.0f);
        }
        else if (c.outcome == hostileContainers::Outcome::sounding)
        {
            EXPECT_GT (rendered.peak, 0.05f);
        }
    }
}
