/*
 * Writes small containers, opens them and checks that the stored samples come back with the right
 * values by three routes: a reader over a stream, a memory-mapped reader, and loading into the
 * entry's own buffer. Entries found in the opened container drive all three, since the format
 * object is given a pointer to one and makes both readers from it; the container therefore has to
 * outlive them. A mapped reader must map the file before it reads. Whether loading keeps a sample
 * whole or only its start depends on the streaming sizes set beforehand.
 */
#include "ContainerFixture.h"

#include "samplebin/BinAudioFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One frame as stored, most significant byte first, with the two forms it must decode to. Integer
// samples fill the word from the top, so 12 34 56 becomes 0x12345600; at 32 bits the word is the
// bit pattern of a float.
struct DecodeCase
{
    int bits;
    juce::MemoryBlock bytes;
    std::int32_t word;     // the framework's reader word
    float value;           // through the float entry
};

/** One sample of raw BIN bytes in a container, opened. */
std::unique_ptr<OpenContainer> containerWith (int bits, const juce::MemoryBlock& bytes, int frames)
{
    zp::SampleBinWriter w;
    // The bytes are stored as given, so the frame count has to agree with them: one frame at 24
    // bits is three bytes.
    w.addRawSample ("s", 44100, bits, frames, bytes);
    return std::make_unique<OpenContainer> (w);
}
}

TEST (BinAudio, DecodesTheByteExamplesThroughBothReaders)
{
    // Integers are divided by half their range, so at 8 bits 0x7F gives 127/128 and 0x80 gives
    // exactly -1. Floats that are not finite, or that reach 16 in size, become silence: 0x417FFFFF
    // is the largest float below 16 and is kept, while -16 already gives 0.
    const std::vector<DecodeCase> cases {
        { 16, testsupport::Bytes().bytes ({ 0x7F, 0xFF }).get(), 0x7FFF0000, 32767.0f / 32768.0f },
        { 16, testsupport::Bytes().bytes ({ 0x80, 0x00 }).get(), (std::int32_t) 0x80000000, -1.0f },
        { 24, testsupport::Bytes().bytes ({ 0x80, 0x00, 0x00 }).get(), (std::int32_t) 0x80000000, -1.0f },
        { 24, testsupport::Bytes().bytes ({ 0x12, 0x34, 0x56 }).get(), 0x12345600, (float) 0x123456 / 8388608.0f },
        { 8, testsupport::Bytes().bytes ({ 0x80 }).get(), (std::int32_t) 0x80000000, -1.0f },
        { 8, testsupport::Bytes().bytes ({ 0x7F }).get(), 0x7F000000, 127.0f / 128.0f },
        { 32, testsupport::Bytes().bytes ({ 0x3F, 0x80, 0x00, 0x00 }).get(), 0x3F800000, 1.0f },
        { 32, testsupport::Bytes().bytes ({ 0xBF, 0x00, 0x00, 0x00 }).get(), (std::int32_t) 0xBF000000, -0.5f },
        { 32, testsupport::Bytes().bytes ({ 0x7F, 0xC0, 0x00, 0x00 }).get(), 0, 0.0f },     // NaN never reaches the mix
        { 32, testsupport::Bytes().bytes ({ 0xFF, 0x80, 0x00, 0x00 }).get(), 0, 0.0f },     // -inf neither
        { 32, testsupport::Bytes().bytes ({ 0x41, 0x7F, 0xFF, 0xFF }).get(), 0x417FFFFF, 16.0f - 1.0f / 1048576.0f },   // hot, but a level
        { 32, testsupport::Bytes().bytes ({ 0xC1, 0x80, 0x00, 0x00 }).get(), 0, 0.0f },     // -16: garbage read as floats
        { 32, testsupport::Bytes().bytes ({ 0x6C, 0xE0, 0x00, 0x00 }).get(), 0, 0.0f },     // 2e27 neither
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("bits " + std::to_string (c.bits) + ", value " + std::to_string (c.value));
        auto container = containerWith (c.bits, c.bytes, 1);
        auto& entry = *container->bin.findSample ("s");

        // Declared before the reader that uses it, so it is destroyed after it.
        juce::FileInputStream stream (container->file);
        BinAudioFormat format (&entry);
        std::unique_ptr<BinAudioFormatReader> reader (format.createReaderFor (&stream, false));
        ASSERT_NE (reader, nullptr);
        // This flag tells the framework to take the 32-bit words as floats instead of scaling them
        // as integers.
        EXPECT_EQ (reader->usesFloatingPointData, c.bits == 32);

        // Fetches the raw word, before the conversion that the read into a float buffer below
        // performs.
        int word = 0;
        int* words[] = { &word };
        ASSERT_TRUE (reader->readSamples (words, 1, 0, 0, 1));
        EXPECT_EQ (word, c.word);

        juce::AudioBuffer<float> buffer (1, 1);
        ASSERT_TRUE (reader->read (&buffer, 0, 1, 0, true, false));
        EXPECT_EQ (buffer.getSample (0, 0), c.value);

        std::unique_ptr<MemoryMappedBinReader> mapped (format.createMemoryMappedReader (container->file));
        ASSERT_NE (mapped, nullptr);
        ASSERT_TRUE (mapped->mapEntireFile());
        // Wipes the stream reader's result, which would otherwise pass for the mapped reader's if
        // that wrote nothing.
        buffer.clear();
        ASSERT_TRUE (mapped->read (&buffer, 0, 1, 0, true, false));
        EXPECT_EQ (buffer.getSample (0, 0), c.value);

        // No case expects 99, so an output left untouched fails.
        float single = 99.0f;
        mapped->getSample (0, &single);
        EXPECT_EQ (single, c.value);

        container->bin.loadSample (entry);
        EXPECT_EQ (framesOf (entry), std::vector<float> { c.value });
    }
}

TEST (BinAudio, WriterRoundTripAtEveryWidth)
{
    // 1.0 is the awkward value: integer widths stop one step short of it, at 32767/32768 for 16
    // bits.
    const std::vector<float> values { 0.0f, 0.25f, -0.25f, 0.999f, -1.0f, 1.0f, 0.5f };

    for (int bits : { 8, 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        zp::SampleBinWriter w;
        w.addSample ("s", 48000, bits, values);
        OpenContainer container (w);
        auto& entry = *container.bin.findSample ("s");
        EXPECT_EQ (entry.sampleRate, 48000);
        EXPECT_EQ (entry.bitsPerSample, bits);
        container.bin.loadSample (entry);

        const auto frames = framesOf (entry);
        ASSERT_EQ (frames.size(), values.size());
        // One step of the integer width: 2^-7 = 1/128 at 8 bits, exactly what 1.0 loses when
        // stored as 127/128. Floats must come back unchanged.
        const float tolerance = bits == 32 ? 0.0f : std::ldexp (1.0f, 1 - bits);

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (frames[i], values[i], tolerance) << i;
    }
}

TEST (BinAudio, FramesBeyondTheEndReadAsZeros)
{
    zp::SampleBinWriter w;
    w.addSample ("s", 44100, 24, std::vector<float> (1000, 0.5f));
    w.addSample ("next", 44100, 24, std::vector<float> (1000, -0.25f));   // its data follows: it must not leak in
    OpenContainer container (w);
    auto& entry = *container.bin.findSample ("s");
    BinAudioFormat format (&entry);

    juce::FileInputStream stream (container.file);
    std::unique_ptr<juce::AudioFormatReader> viaStream (format.createReaderFor (&stream, false));
    std::unique_ptr<MemoryMappedBinReader> viaMap (format.createMemoryMappedReader (container.file));
    ASSERT_TRUE (viaMap->mapEntireFile());

    // Both readers must treat the end alike; the cast gives the list a single element type.
    for (auto* reader : { viaStream.get(), static_cast<juce::AudioFormatReader*> (viaMap.get()) })
    {
        juce::AudioBuffer<float> buffer (2, 110);
        buffer.clear();
        buffer.setSample (0, 0, 7.0f);
        // Asks for 100 frames from frame 960 of 1000, placed at index 10: 40 real frames, then 60
        // zeros. Reading on past the sample would bring in -0.25 from its neighbour.
        ASSERT_TRUE (reader->read (&buffer, 10, 100, 960, true, false));

        for (int i = 0; i < 100; ++i)
        {
            EXPECT_EQ (buffer.getSample (0, 10 + i), i < 40 ? 0.5f : 0.0f) << i;
            EXPECT_EQ (buffer.getSample (1, 10 + i), buffer.getSample (0, 10 + i)) << i;   // copy of channel 0
        }

        EXPECT_EQ (buffer.getSample (0, 0), 7.0f);   // before the start index: untouched
    }
}

TEST (BinAudio, StreamingThresholdAndPreload)
{
    struct Case { int frames; bool streaming; bool streamed; int bufferFrames; };
    // A sample is streamed only when longer than the preload plus twice the load size: 44100 + 2 x
    // 22050 = 88200. One frame more leaves just the 44100 preloaded frames in memory. With
    // streaming off, even 200000 frames are held whole.
    const std::vector<Case> cases {
        { 88200, true, false, 88200 },
        { 88201, true, true, 44100 },
        { 200000, false, false, 200000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.frames) + (c.streaming ? " streaming" : " not streaming"));
        const auto source = ramp (c.frames);
        zp::SampleBinWriter w;
        w.addSample ("s", 44100, 16, source);
        OpenContainer container (w);
        // Set before loading, which is when the choice between whole and streamed is made; an
        // empty optional turns streaming off.
        container.bin.setStreamedLoading (c.streaming ? std::optional<zp::StreamedLoading> ({ 44100, 22050 }) : std::nullopt);

        auto& entry = *container.bin.findSample ("s");
        container.bin.loadSample (entry);
        EXPECT_EQ (entry.streamed, c.streamed);
        // Only a streamed entry keeps a reader, as it alone still needs the file after loading.
        EXPECT_EQ (entry.reader != nullptr, c.streamed);

        const auto frames = framesOf (entry);
        ASSERT_EQ ((int) frames.size(), c.bufferFrames);

        for (int i = 0; i < c.bufferFrames; i += 997)
            EXPECT_NEAR (frames[(size_t) i], source[(size_t) i], 1.0f / 32768.0f) << i;

        if (c.streamed)
        {
            // The rest comes from the mapping, as the streaming job will read it.
            juce::AudioBuffer<float> later (1, 1000);
            // Starts 500 frames before the end and asks for 1000. With 88201 frames, index 499 is
            // the last one, frame 88200, and index 500 is already past the end and must be zero.
            ASSERT_TRUE (entry.reader->read (&later, 0, 1000, c.frames - 500, true, false));
            EXPECT_NEAR (later.getSample (0, 0), source[(size_t) c.frames - 500], 1.0f / 32768.0f);
            EXPECT_NEAR (later.getSample (0, 499), source[(size_t) c.frames - 1], 1.0f / 32768.0f);
            EXPECT_EQ (later.getSample (0, 500), 0.0f);
        }

        // Loading a loaded entry changes nothing.
        const auto* before = entry.buffer.get();
        // Comparing addresses shows that the second load builds no new buffer or reader; equal
        // contents would not.
        const auto* readerBefore = entry.reader.get();
        container.bin.loadSample (entry);
        EXPECT_EQ (entry.buffer.get(), before);
        EXPECT_EQ (entry.reader.get(), readerBefore);

        // Unloading drops the audio and the reader but leaves the entry itself in place, so the
        // reference is still valid here.
        container.bin.unloadSamples();
        EXPECT_EQ (entry.buffer, nullptr);
        EXPECT_EQ (entry.reader, nullptr);
    }
}

TEST (BinAudio, InvalidEntriesMakeNoReader)
{
    TempFolder folder;
    const auto missing = folder.getChildFile ("missing.bin");
    // A usable entry: ten mono frames of 16 bits, or 20 bytes. With it, a failure to map can only
    // come from the absent file.
    SampleEntry good;
    good.sampleRate = 44100;
    good.bitsPerSample = 16;
    good.lengthInFrames = 10;

    juce::MemoryInputStream stream (juce::MemoryBlock (20, true), false);
    EXPECT_EQ (BinAudioFormat (nullptr).createReaderFor (&stream, false), nullptr);
    EXPECT_EQ (BinAudioFormat (&good).createMemoryMappedReader (missing), nullptr);

    // Rate and width are usable but no length is given. The real container written next makes sure
    // the file exists, so the refusal comes from the entry.
    SampleEntry empty;
    empty.sampleRate = 44100;
    empty.bitsPerSample = 16;
    zp::SampleBinWriter w;
    w.addSample ("x", 44100, 16, { 0.0f });
    OpenContainer container (w);
    EXPECT_EQ (BinAudioFormat (&empty).createMemoryMappedReader (container.file), nullptr);

    // The format object is a temporary gone by the end of this statement, so the reader has to
    // work without it; the entry lives on until the test ends.
    std::unique_ptr<BinAudioFormatReader> reader (BinAudioFormat (&good).createReaderFor (&stream, false));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "BIN file");
    EXPECT_EQ (reader->lengthInSamples, 10);
    EXPECT_EQ (reader->numChannels, 1u);
}
