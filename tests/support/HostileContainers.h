/*
 * Builds a table of damaged or extreme container files, each paired with the loading reports it
 * must cause and what a note may then give. Small builders make one working container and find
 * offsets inside it; all() cuts that container short, or writes others by hand or through the
 * writer with impossible lengths, counts, offsets and formats. The cuts are byte arithmetic on a
 * layout where a name or text follows its own 32-bit length, so builders and offsets must change
 * together. Nothing is loaded here; that is the caller's part.
 */
#pragma once

// Containers that a damaged download or a malicious file could put next to the plug-in, each
// with what loading it must report. Header-only, so the peak-memory program in bench/ loads the
// same files as the reliability test.

#include "InstrumentFixture.h"
#include "Signals.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostileContainers
{
/** What a note on the loaded instrument may give: nothing, the instrument's sound, or either
    (a damaged sample may play as zeros or as what is left of it). */
enum class Outcome { silent, sounding, either };

struct Report
{
    std::string title, message;
};

// An empty report list is a demand too: loading must stay quiet, even in cases where the note is
// then silent.
struct Case
{
    std::string name;
    juce::MemoryBlock bytes;
    std::vector<Report> reports;   // exactly these, in this order
    Outcome outcome;
};

// The first two are expected as a pair, in this order, when the directory cannot be read to its
// end. The third belongs to a container that reads well but whose setup text does not parse.
inline const Report binNotReady { "SampleBin", "Bin not ready." };
inline const Report notReadySettingPatch { "SampleBin", "Bin not ready setting patch." };
inline const Report unparsablePatches { "SampleBin", "Could not load patch configuration." };

inline std::string onePatch (int numVoices = 8, const std::string& extra = {})
{
    // The sounds member keeps its default, "sine" over keys 0 to 127. The extra text enters the
    // Patch element unescaped, so it must be well-formed XML.
    instrumentFixture::Patch patch { "Lead" };
    patch.numVoices = numVoices;
    patch.extra = extra;
    return instrumentFixture::instrumentXml ({ patch });
}

/** The working instrument: one patch over the whole keyboard playing "sine440". */
inline zp::SampleBinWriter playable (const std::string& xml = onePatch())
{
    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", xml);
    writer.addSample ("sine440", instrumentFixture::sampleRate, 16,
                      testsupport::sine (instrumentFixture::sineHz, instrumentFixture::sampleRate, instrumentFixture::sampleRate / 2));
    return writer;
}

inline juce::MemoryBlock prefix (const juce::MemoryBlock& whole, size_t numBytes)
{
    // The clamp keeps the copy inside the source: asking for more bytes than exist gives the whole
    // block.
    return juce::MemoryBlock (whole.getData(), juce::jmin (numBytes, whole.getSize()));
}

/** Where the "samples" entry starts in a container written by playable(). */
inline size_t samplesEntryOffset (const std::string& xml = onePatch())
{
    // Name length, the 9 characters of "setup.xml", text length, then the text: 17 bytes plus the
    // text's size. Pass the same text that playable() was given.
    return 4 + 9 + 4 + xml.size();
}

/** The setup text: an element nested deeper than any parser's stack should follow, padded out
    to megabytes. */
inline std::string deeplyNestedXml (int depth, size_t paddingBytes)
{
    std::string xml = "<Instrument>";
    // A level costs 7 characters, 3 to open and 4 to close, and 32 covers the root's 25.
    xml.reserve ((size_t) depth * 7 + paddingBytes + 32);

    for (int i = 0; i < depth; ++i)
        xml += "<a>";

    xml += std::string (paddingBytes, 'x');

    for (int i = 0; i < depth; ++i)
        xml += "</a>";

    return xml + "</Instrument>";
}

/** One sample record "sine440" whose data lies wherever the caller says. */
inline juce::MemoryBlock withRecord (int sampleRate, int bitsPerSample, int lengthInFrames, std::int32_t dataOffset)
{
    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", onePatch());
    writer.addRecord ("sine440", sampleRate, bitsPerSample, lengthInFrames, dataOffset);
    return writer.toMemoryBlock();
}

inline std::vector<Case> all()
{
    using O = Outcome;
    const auto whole = playable().toMemoryBlock();
    // The offset, the text size and the container must all come from the same onePatch() text, or
    // the cuts below land elsewhere.
    const auto samplesAt = samplesEntryOffset();
    const auto xml = onePatch();
    constexpr std::int32_t maxInt = 0x7fffffff;

    std::vector<Case> cases;

    cases.push_back ({ "empty file", {}, { binNotReady, notReadySettingPatch }, O::silent });
    cases.push_back ({ "cut inside the first entry length", prefix (whole, 2), { binNotReady, notReadySettingPatch }, O::silent });
    // The 4 length bytes and 4 of the 9 name characters.
    cases.push_back ({ "cut inside the first entry name", prefix (whole, 8), { binNotReady, notReadySettingPatch }, O::silent });
    cases.push_back ({ "cut inside setup.xml", prefix (whole, 4 + 9 + 4 + xml.size() / 2), { binNotReady, notReadySettingPatch }, O::silent });
    cases.push_back ({ "cut inside the sample count", prefix (whole, samplesAt + 4 + 7 + 2), { binNotReady, notReadySettingPatch }, O::silent });
    // After the count, 9 bytes hold the name length and 5 of the 7 characters of "sine440".
    cases.push_back ({ "cut inside the sample record", prefix (whole, samplesAt + 4 + 7 + 4 + 9), { binNotReady, notReadySettingPatch }, O::silent });
    // Only the tail is lost, 500 of the 22050 16-bit frames, so the note must still sound.
    cases.push_back ({ "cut inside the sample data", prefix (whole, whole.getSize() - 1000), {}, O::sounding });
    // The cut follows the record's name and its four 32-bit numbers, so the directory is complete
    // but no frame is left to play.
    cases.push_back ({ "cut after the directory, before any data",
                       prefix (whole, samplesAt + 4 + 7 + 4 + 4 + 7 + 16), {}, O::silent });

    cases.push_back ({ "entry name length 2^31 - 1",
                       testsupport::Bytes().int32 (maxInt).text ("setup.xml").get(), { binNotReady, notReadySettingPatch }, O::silent });

    // 1 << 30 is positive, so a sign check alone does not catch it; the length has to be held
    // against the bytes that remain.
    cases.push_back ({ "sample name length beyond the file",
                       testsupport::Bytes().named ("setup.xml").named (xml).named ("samples").int32 (1)
                              .int32 (1 << 30).text ("sine440").int32 (44100).int32 (100).int32 (16).int32 (0).get(),
                       { binNotReady, notReadySettingPatch }, O::silent });

    cases.push_back ({ "negative sample name length",
                       testsupport::Bytes().named ("setup.xml").named (xml).named ("samples").int32 (1)
                              .int32 (-7).text ("sine440").int32 (44100).int32 (100).int32 (16).int32 (0).get(),
                       { binNotReady, notReadySettingPatch }, O::silent });

    // The one real record is read, then the count runs into the end of the file.
    cases.push_back ({ "sample count 2^31 - 1",
                       testsupport::Bytes().named ("setup.xml").named (xml).named ("samples").int32 (maxInt)
                              .named ("sine440").int32 (44100).int32 (100).int32 (16).int32 (0).get(),
                       { binNotReady, notReadySettingPatch }, O::silent });

    // No directory failure is expected here: the single report names the sample that the patch
    // wanted and did not get.
    cases.push_back ({ "negative sample count",
                       testsupport::Bytes().named ("setup.xml").named (xml).named ("samples").int32 (-5).get(),
                       { { "SampleBin is corrupted", "Samples not loaded:\n\nsine440\n" } }, O::silent });

    cases.push_back ({ "negative data offset", withRecord (44100, 16, 44100, -1000), {}, O::silent });
    // The offset is -2147483648, and 2147483647 frames of 2 bytes need 4294967294 bytes, so the
    // size does not fit a signed 32-bit number either.
    cases.push_back ({ "most negative data offset", withRecord (44100, 16, maxInt, (std::int32_t) 0x80000000), {}, O::silent });
    // Adding the 88200 bytes claimed by the record to this offset overflows a signed 32-bit sum.
    cases.push_back ({ "data offset past the end", withRecord (44100, 16, 44100, maxInt - 10), {}, O::silent });
    // At 4 bytes a frame this claims 8589934588 bytes, which cut down to 32 bits reads as -4.
    cases.push_back ({ "length 2^31 - 1 frames", withRecord (44100, 32, maxInt, 0), {}, O::either });

    {
        zp::SampleBinWriter writer;
        writer.addEntry ("setup.xml", xml);
        // 44100 frames of 12 bits fill 66150 bytes, so the size fits the record and only the depth
        // is unusual.
        writer.addRawSample ("sine440", 44100, 12, 44100, juce::MemoryBlock (44100 * 3 / 2, true));
        cases.push_back ({ "12-bit sample", writer.toMemoryBlock(), {}, O::silent });
    }

    {
        zp::SampleBinWriter writer;
        writer.addEntry ("setup.xml", xml);
        writer.addSample ("sine440", 0, 16, testsupport::sine (440.0, instrumentFixture::sampleRate, 22050));
        cases.push_back ({ "0-rate sample", writer.toMemoryBlock(), {}, O::either });
    }

    {
        zp::SampleBinWriter writer;
        writer.addEntry ("setup.xml", xml);
        writer.addSample ("sine440", -44100, 16, testsupport::sine (440.0, instrumentFixture::sampleRate, 22050));
        cases.push_back ({ "negative-rate sample", writer.toMemoryBlock(), {}, O::either });
    }

    cases.push_back ({ "setup.xml of megabytes nested 200,000 deep",
                       playable (deeplyNestedXml (200000, 3 << 20)).toMemoryBlock(), { unparsablePatches }, O::silent });

    // 2,000,000,000 still fits a signed 32-bit int, so it can arrive as a valid number; the note
    // must sound all the same.
    cases.push_back ({ "numVoices in the billions", playable (onePatch (2000000000)).toMemoryBlock(), {}, O::sounding });

    cases.push_back ({ "numRingBuffers in the billions",
                       playable (onePatch (8, "<Dfd dfd=\"true\" numRingBuffers=\"2000000000\" loadFrames=\"2000000000\""
                                              " preloadFrames=\"2000000000\" loadAtFramesLeft=\"2000000000\"/>"))
                           .toMemoryBlock(),
                       {}, O::sounding });

    return cases;
}
} // namespace hostileContainers
