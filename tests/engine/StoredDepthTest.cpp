#include "EngineRig.h"

#include "support/TempFolder.h"

#include "samplebin/BinAudioFormat.h"
#include "samplebin/BinAudioFormatReader.h"
#include "samplebin/SampleBinWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Samples are held at the depth the container stores them and converted as the voice reads
// them. Whatever the depth and wherever a frame comes from (memory, a streaming ring, the
// mapping offline), a note must sound bit for bit as it did when every sample was widened to
// floats by the framework's reader on loading.

namespace
{
constexpr int numFrames = 20000;
constexpr int preload = 4096, loadFrames = 2048, loadAhead = 1024;
constexpr int blockSize = 512, numSamples = 16384;

/** Random BIN bytes: every value of the narrow widths turns up, and for floats also the huge
    values and NaNs the decoder silences. */
juce::MemoryBlock randomBytes (int bitsPerSample)
{
    juce::MemoryBlock bytes ((size_t) numFrames * (size_t) (bitsPerSample / 8));
    juce::Random random (bitsPerSample);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);

    return bytes;
}

enum class Source { reference, whole, streamed, offline };

/** One sound on one sample of the given depth: held whole, streamed, or (reference) as floats
    decoded from the same container by the framework's reader into an in-memory sample. */
struct DepthRig
{
    DepthRig (int bits, Source source)
    {
        zp::SampleBinWriter writer;
        writer.addEntry ("setup.xml", std::string ("<Instrument/>"));
        writer.addRawSample ("s", 44100, bits, numFrames, randomBytes (bits));
        const auto file = folder.getChildFile ("Depth.bin");
        EXPECT_TRUE (writer.writeTo (file));

        const auto streaming = source == Source::streamed || source == Source::offline;
        rig.bin.open (file.getFullPathName().toStdString());
        rig.bin.readDirectory();
        rig.streaming.setStreamingSettings (streaming, 4, preload, loadFrames, loadAhead);

        if (source == Source::reference)
        {
            auto& entry = *rig.bin.findSample ("s");
            juce::FileInputStream in (file);
            BinAudioFormat format (&entry);
            std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (&in, false));
            juce::AudioBuffer<float> floats (1, numFrames);
            EXPECT_TRUE (reader->read (&floats, 0, numFrames, 0, true, false));
            rig.bin.getSamples().clear();
            rig.bin.getSamples().reserve (1);
            rig.addSample ("s", { floats.getReadPointer (0), floats.getReadPointer (0) + numFrames });
        }
        else
        {
            rig.bin.loadSample (*rig.bin.findSample ("s"));
        }

        rig.addSound (0, 127, 60, { EngineRig::layer ({ "s" }) });
        rig.loader = &loader;
        rig.build (2);

        *rig.params.dfd = streaming;
        *rig.params.dfdPreloadFrames = preload;
        *rig.params.dfdLoadFrames = loadFrames;
        *rig.params.dfdLoadAtFramesLeft = loadAhead;

        // Offline with a loader that never serves a load: every ring frame comes from the mapping.
        if (source == Source::offline)
        {
            rig.streaming.setOfflineRendering (true);
            loader.suspend();
        }
    }

    ~DepthRig()
    {
        loader.resume();
        loader.waitUntilIdle();
    }

    /** The note's left channel; every load a block asks for is done before the next block. */
    std::vector<float> play (int key)
    {
        rig.sampler.noteOn (1, key, 1.0f);
        std::vector<float> out;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const auto block = rig.render (blockSize);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);

            if (! rig.streaming.isOfflineRendering())
                loader.waitUntilIdle();
        }

        return out;
    }

    TempFolder folder;
    EngineRig rig;
    SampleLoader loader;
};
} // namespace

TEST (StoredDepth, EveryDepthSoundsAsTheFloatDecodeWhetherWholeStreamedOrReadOffline)
{
    const struct
    {
        int bits;
        zp::SampleFrames::Format stored;
    } depths[] = {
        { 8, zp::SampleFrames::Format::int8 },
        { 16, zp::SampleFrames::Format::int16 },
        { 24, zp::SampleFrames::Format::float32 },
        { 32, zp::SampleFrames::Format::float32 },
    };

    // Key 60 reads frames at whole positions, 67 and 55 between them.
    for (const auto& d : depths)
    {
        for (const auto key : { 60, 67, 55 })
        {
            const auto expected = DepthRig (d.bits, Source::reference).play (key);

            for (const auto source : { Source::whole, Source::streamed, Source::offline })
            {
                const auto name = std::to_string (d.bits) + "-bit, key " + std::to_string (key)
                                + (source == Source::whole ? " whole" : source == Source::streamed ? " streamed" : " offline");
                DepthRig played (d.bits, source);
                const auto& entry = *played.rig.bin.findSample ("s");
                ASSERT_EQ (entry.streamed, source != Source::whole) << name;
                EXPECT_EQ (entry.buffer->getFormat(), d.stored) << name;
                EXPECT_EQ (entry.buffer->getSizeInBytes(),
                           (size_t) entry.buffer->getNumSamples() * (size_t) zp::SampleFrames::bytesPerValue (d.stored)) << name;

                EXPECT_EQ (played.play (key), expected) << name;
                EXPECT_EQ (played.rig.streaming.getLateLoads(), 0u) << name;

                if (source == Source::streamed)
                    EXPECT_GT (played.rig.streaming.getLoadsQueued(), 0u) << name;
            }
        }
    }
}

TEST (StoredDepth, RingsAreAsWideAsTheWidestSampleThatCanStream)
{
    // A ring a 16-bit container streams through holds half the bytes of a float one; a 24-bit
    // sample anywhere in the container widens the pool.
    for (const auto& [widths, expected] : { std::pair { std::vector<int> { 16 }, zp::SampleFrames::Format::int16 },
                                            { { 8 }, zp::SampleFrames::Format::int8 },
                                            { { 8, 16 }, zp::SampleFrames::Format::int16 },
                                            { { 16, 24 }, zp::SampleFrames::Format::float32 },
                                            { { 32, 8 }, zp::SampleFrames::Format::float32 } })
    {
        TempFolder folder;
        zp::SampleBinWriter writer;

        for (size_t i = 0; i < widths.size(); ++i)
            writer.addRawSample ("s" + std::to_string (i), 44100, widths[i], numFrames, randomBytes (widths[i]));

        const auto file = folder.getChildFile ("Rings.bin");
        ASSERT_TRUE (writer.writeTo (file));
        SampleBin bin;
        bin.open (file.getFullPathName().toStdString());
        bin.readDirectory();
        zp::StreamingRuntime streaming { bin };
        streaming.setStreamingSettings (true, 2, preload, loadFrames, loadAhead);

        auto* ring = streaming.acquireRingBuffer();
        ASSERT_NE (ring, nullptr);
        EXPECT_EQ (ring->getAudio().getFormat(), expected) << widths.size() << " samples, first " << widths[0];
        EXPECT_EQ (ring->getAudio().getSizeInBytes(), (size_t) (2 * loadFrames * zp::SampleFrames::bytesPerValue (expected)));
        streaming.releaseRingBuffer (*ring);
    }
}
