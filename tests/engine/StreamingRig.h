#pragma once

// A long sample in a real container, played streamed or whole by the engine with a loader of its
// own, for the streaming tests.

#include "EngineRig.h"

#include "support/TempFolder.h"

#include "engine/StreamingPlan.h"
#include "samplebin/SampleBinWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace streamingTest
{
/** Smooth but never repeating within a ring, so a frame from the wrong block shows. */
inline std::vector<float> signal (int numFrames)
{
    std::vector<float> frames ((size_t) numFrames);

    for (int i = 0; i < numFrames; ++i)
        frames[(size_t) i] = 0.4f * (float) std::sin (i * 0.0113) + 0.3f * (float) std::sin (i * 0.000731 + 0.2);

    return frames;
}

struct StreamingSettings
{
    int preload = 44100, load = 22050, loadAhead = 11025;
};

/** The same kind of signal, different throughout: a frame of one never passes for the other's. */
inline std::vector<float> otherSignal (int numFrames)
{
    auto frames = signal (numFrames);

    for (auto& f : frames)
        f = -0.5f * f + 0.1f;

    return frames;
}

/** One sound playing one long 16-bit sample from a real container, streamed or held whole,
    with voices that queue their loads on the loader. With two sounds, keys from 64 up
    play a second long sample, "other", at its recorded pitch on key 72. */
struct StreamingRig
{
    StreamingRig (int numFrames, bool streaming, StreamingSettings s = {}, int numRings = 4, int numVoices = 4,
                  bool twoSounds = false)
        : settings (s), rings (numRings), voices (numVoices)
    {
        zp::SampleBinWriter writer;
        writer.addEntry ("setup.xml", std::string ("<Instrument/>"));
        writer.addSample ("long", 44100, 16, signal (numFrames));
        writer.addSample ("other", 44100, 16, otherSignal (numFrames));
        const auto file = folder.getChildFile ("Streaming.bin");
        EXPECT_TRUE (writer.writeTo (file));

        rig.bin.open (file.getFullPathName().toStdString());
        rig.bin.readDirectory();
        rig.streaming.setStreamingSettings (streaming, numRings, s.preload, s.load, s.loadAhead);
        rig.bin.loadSample (*rig.bin.findSample ("long"));
        rig.addSound (0, twoSounds ? 63 : 127, 60, { EngineRig::layer ({ "long" }) });

        if (twoSounds)
        {
            rig.bin.loadSample (*rig.bin.findSample ("other"));
            rig.addSound (64, 127, 72, { EngineRig::layer ({ "other" }) });
        }

        rig.loader = &loader;
        rig.build (numVoices);

        rig.settings.dfdPreloadFrames = s.preload;
        rig.settings.dfdLoadFrames = s.load;
        rig.settings.dfdLoadAtFramesLeft = s.loadAhead;
    }

    ~StreamingRig() { drain(); }

    /** Sizes the rings as patch activation does, for host blocks of up to maxBlock frames at
        44.1 kHz, and the loader's queue for every segment of every voice's ring. */
    void plan (int maxBlock)
    {
        const auto p = zp::StreamingPlan::forPatch (rig.patch, rig.bin, 44100.0, maxBlock, settings.loadAhead,
                                                    settings.preload, settings.load);
        rig.streaming.setStreamingSettings (true, rings, settings.preload, settings.load, settings.loadAhead, p);
        loader.setCapacity (voices * rig.streaming.getRingFrames() / rig.streaming.getLoadFrames());
    }

    /** Lets every queued load finish: a loader that always keeps up. */
    void drain() { loader.resume(); loader.waitUntilIdle(); }

    void waitForLoads() { loader.waitUntilIdle(); }

    const LayerState& layer (int voice = 0) { return rig.voice (voice).getLayerStates().at (0); }

    /** Plays a note for numSamples in blocks. With betweenBlocks the loads queued by a block
        run after it and complete before the next one starts; `check` runs before every block. */
    template <typename Check>
    std::vector<float> play (int key, int numSamples, int blockSize, bool betweenBlocks, Check&& check)
    {
        rig.sampler.noteOn (1, key, 1.0f);
        return playOn (numSamples, blockSize, betweenBlocks, check);
    }

    /** Goes on rendering what plays, as play() does after its note-on. */
    template <typename Check>
    std::vector<float> playOn (int numSamples, int blockSize, bool betweenBlocks, Check&& check)
    {
        std::vector<float> out;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            if (betweenBlocks)
            {
                waitForLoads();

                // Loads queued by this render run only after it: a loader that is never early.
                loader.suspend();
            }

            check();
            const auto block = rig.render (blockSize);

            if (betweenBlocks)
                loader.resume();

            if (betweenBlocks)
                waitForLoads();
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        return out;
    }

    std::vector<float> play (int key, int numSamples, int blockSize, bool betweenBlocks)
    {
        return play (key, numSamples, blockSize, betweenBlocks, [] {});
    }

    /** The container file, for readers made in a test. */
    juce::File file() const { return folder.getChildFile ("Streaming.bin"); }

    StreamingSettings settings;
    int rings, voices;
    TempFolder folder;
    EngineRig rig;
    SampleLoader loader;
};
} // namespace streamingTest
