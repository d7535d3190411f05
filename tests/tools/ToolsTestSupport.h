#pragma once

// Helpers shared by the tools' tests: audio files in every format, fixture containers made with
// the project's writer, and measurements on rendered audio.

#include "lib/ContainerScanner.h"

#include "samplebin/SampleBinWriter.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tools_test
{
/** What a command-line tool printed (standard output and error together) and its exit code. */
struct Run
{
    int exitCode = -1;
    juce::String output;
};

/** Runs a tool to its end (at most two minutes). */
inline Run run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    Run r;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;

    r.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

/** Writes an audio file with JUCE's writer for the file's extension (wav, aiff, flac, ogg), with
    the metadata the format's writer takes (loops, markers). */
inline void writeAudio (const juce::File& file, const std::vector<std::vector<float>>& channels, int rate, int bits,
                        const juce::StringPairArray& metadata = {})
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFileName();

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels.size(),
                                                                              bits, metadata, format->getQualityOptions().size() > 0 ? 5 : 0));
    ASSERT_NE (writer, nullptr) << file.getFileName() << " at " << bits << " bits";
    stream.release();

    const auto frames = (int) channels[0].size();
    std::vector<std::vector<int>> ints (channels.size(), std::vector<int> ((size_t) frames));
    std::vector<const int*> pointers;

    for (size_t c = 0; c < channels.size(); ++c)
    {
        for (int i = 0; i < frames; ++i)
        {
            // Left-justified exactly (JUCE's float path scales by 2^31 - 1).
            const auto v = (double) channels[c][(size_t) i] * 2147483648.0;
            ints[c][(size_t) i] = (int) juce::jlimit (-2147483648.0, 2147483647.0, std::round (v));
        }

        pointers.push_back (ints[c].data());
    }

    pointers.push_back (nullptr);

    if (writer->isFloatingPoint())
    {
        std::vector<const float*> fp;

        for (auto& c : channels)
            fp.push_back (c.data());

        ASSERT_TRUE (writer->writeFromFloatArrays (fp.data(), (int) fp.size(), frames));
    }
    else
    {
        ASSERT_TRUE (writer->write (pointers.data(), frames));
    }
}

/** The frames of a container's sample as stored (BIN bytes), for exact comparisons. */
inline juce::MemoryBlock binBytes (const zp::ContainerScan& scan, const zp::ContainerScan::Sample& s)
{
    juce::MemoryBlock block;
    juce::FileInputStream in (scan.file);
    in.setPosition (s.dataOffset);
    in.readIntoMemoryBlock (block, (ssize_t) s.dataBytes());
    return block;
}

/** The same bytes. The framework's own comparison hands memcmp a null pointer for two empty
    blocks, which the undefined-behaviour sanitizer rightly stops on. */
inline bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

/** Two containers have the same directory (names, rates, depths, lengths, in order) and the
    same frames. */
inline void expectEquivalent (const juce::File& a, const juce::File& b)
{
    const auto sa = zp::ContainerScan::of (a), sb = zp::ContainerScan::of (b);
    ASSERT_EQ (sa.samples.size(), sb.samples.size());
    EXPECT_TRUE (sa.problems.isEmpty()) << sa.problems.joinIntoString ("; ");
    EXPECT_TRUE (sb.problems.isEmpty()) << sb.problems.joinIntoString ("; ");

    for (size_t i = 0; i < sa.samples.size(); ++i)
    {
        const auto &x = sa.samples[i], &y = sb.samples[i];
        EXPECT_EQ (x.name, y.name);
        EXPECT_EQ (x.sampleRate, y.sampleRate) << x.name;
        EXPECT_EQ (x.bitsPerSample, y.bitsPerSample) << x.name;
        EXPECT_EQ (x.lengthInFrames, y.lengthInFrames) << x.name;
        EXPECT_TRUE (sameBytes (binBytes (sa, x), binBytes (sb, y))) << "frames of " << x.name;
    }

    const auto* ca = sa.findLast (zp::ContainerScan::Kind::configuration);
    const auto* cb = sb.findLast (zp::ContainerScan::Kind::configuration);
    ASSERT_TRUE (ca != nullptr && cb != nullptr);
    EXPECT_TRUE (sameBytes (sa.readPayload (*ca), sb.readPayload (*cb)));
}

/** A minimal instrument: one sound over the given samples (one layer each), in one patch. */
inline std::string oneSoundConfig (const std::string& samplesXml, const std::string& patchExtras = {},
                                   int from = 0, int to = 127, int centre = 69)
{
    return "<Instrument><Sounds><Sound name=\"Tone\"><SoundElement velocityRangeFrom=\"0\" velocityRangeTo=\"1\">"
           + samplesXml + "</SoundElement></Sound></Sounds><Patches><Patch name=\"Tone\"><Setup numVoices=\"8\"/>"
           + patchExtras + "<Sounds><Sound name=\"Tone\" noteRangeFrom=\"" + std::to_string (from) + "\" noteRangeTo=\""
           + std::to_string (to) + "\" centerNote=\"" + std::to_string (centre) + "\"/></Sounds></Patch></Patches></Instrument>";
}
} // namespace tools_test
