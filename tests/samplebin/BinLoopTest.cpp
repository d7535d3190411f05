/*
 * Checks how loop data comes back from a container, from well-formed loops to damaged ones. A case
 * fills a SampleBinWriter, OpenContainer writes the bytes to a temporary file and reads the
 * directory back, and getLoop is compared with the expected BinLoop or with nullopt. Loops go in
 * as BinLoop values, as LoopRecord numbers or as raw bytes of a "loops" entry, so that malformed
 * states can be written too. The samples are checked alongside, because the loops entry shifts the
 * offsets stored in the directory.
 */
#include "ContainerFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace
{
// Loop ends in the cases are measured against this length: an end of 100 is accepted, 101 is one
// too many.
constexpr int sampleFrames = 100;

/** Two samples of sampleFrames frames; `addLoops` adds whatever loop data the case needs. */
juce::MemoryBlock twoSamples (std::function<void (zp::SampleBinWriter&)> addLoops)
{
    zp::SampleBinWriter w;
    w.addEntry ("setup.xml", std::string ("<Instrument/>"));
    // Runs before the samples are added, so the records refer to samples 0 and 1 by position
    // before the writer knows them.
    addLoops (w);
    w.addSample ("a", 44100, 16, ramp (sampleFrames));
    w.addSample ("b", 44100, 24, ramp (sampleFrames));
    return w.toMemoryBlock();
}

// Lays the numbers out as four-byte integers with no checks. The reader expects a count, then five
// numbers a record (sample index, start, end, mode, cross-fade), then optionally a field count and
// that many numbers a record. {1, 0, 10, 90, continuous, 5} is thus 24 bytes holding one loop on
// sample 0.
juce::MemoryBlock loopPayload (std::initializer_list<std::int32_t> ints)
{
    testsupport::Bytes bytes;

    for (auto v : ints)
        bytes.int32 (v);

    return bytes.get();
}

std::function<void (zp::SampleBinWriter&)> records (std::vector<zp::LoopRecord> rs)
{
    // Captures a copy, since the lambda is stored in the case table and runs after rs is gone.
    return [rs] (zp::SampleBinWriter& w) {
        for (const auto& r : rs)
            w.addLoopRecord (r);
    };
}

// Bypasses the loop encoder by storing the bytes as an ordinary entry, so the count can disagree
// with the records or the data can stop in the middle of a number.
std::function<void (zp::SampleBinWriter&)> payload (juce::MemoryBlock bytes)
{
    return [bytes] (zp::SampleBinWriter& w) { w.addEntry ("loops", bytes); };
}

// The modes as plain integers, because LoopRecord and the raw payloads also have to carry values
// such as 3 or -1 that match no accepted mode.
constexpr std::int32_t continuous = 1, sustain = 2;
constexpr auto power = zp::CrossfadeCurve::power, gain = zp::CrossfadeCurve::gain;
// No curve is given, so this stands for the automatic one; the cases with a damaged extension
// expect it back.
const zp::BinLoop good { 10, 90, zp::LoopMode::continuous, 5 };
} // namespace

// Samples 0 and 2 get loops and sample 1 gets none, so code that assigned loops by order instead
// of by index would put the third loop on sample 1.
TEST (ContainerLoops, RoundTripThroughTheWriterAndReader)
{
    zp::SampleBinWriter w;
    w.addSample ("a", 44100, 16, ramp (sampleFrames));
    w.addSample ("b", 48000, 24, ramp (sampleFrames));
    w.addSample ("c", 44100, 32, ramp (sampleFrames));
    // Covers the whole sample: an end equal to the frame count is the largest valid one.
    const zp::BinLoop first { 0, sampleFrames, zp::LoopMode::continuous, 0 };
    const zp::BinLoop third { 20, 60, zp::LoopMode::sustain, 20 };
    w.addLoop (0, first);
    w.addLoop (2, third);

    OpenContainer c (w);
    ASSERT_TRUE (c.bin.isReady());
    EXPECT_EQ (c.bin.getLoop (0), std::optional<zp::BinLoop> (first));
    EXPECT_EQ (c.bin.getLoop (1), std::nullopt);
    EXPECT_EQ (c.bin.getLoop (2), std::optional<zp::BinLoop> (third));
    // An index outside the three samples, above or below, yields no loop.
    EXPECT_EQ (c.bin.getLoop (3), std::nullopt);
    EXPECT_EQ (c.bin.getLoop (-1), std::nullopt);

    // The entry moves the sample data, and every offset must follow it.
    ASSERT_EQ (c.bin.getSamples().size(), 3u);

    for (auto& entry : c.bin.getSamples())
    {
        // Reading the directory leaves the buffer null, and framesOf returns an empty vector until
        // the sample is loaded.
        c.bin.loadSample (entry);
        const auto frames = framesOf (entry);
        ASSERT_EQ (frames.size(), (size_t) sampleFrames) << entry.name;
        // Neighbouring ramp values differ by 1.8 / 1000 = 0.0018, eighteen times the tolerance, so
        // an offset wrong by a single frame fails, while 16-bit rounding of about 0.00003 passes.
        EXPECT_NEAR (frames[37], ramp (sampleFrames)[37], 1.0e-4f) << entry.name;
    }

    // The predicted size has to include the loops entry, or it would disagree with the bytes
    // written.
    EXPECT_EQ ((juce::int64) w.toMemoryBlock().getSize(), w.getTotalSize());
}

TEST (ContainerLoops, CurvesGoBehindTheRecordsAndOnlyWhenOneIsNotAutomatic)
{
    const std::vector<zp::LoopRecord> plain { { 0, 10, 90, continuous, 5 }, { 1, 0, 100, sustain, 0 } };
    auto curved = plain;
    // One curve is enough to add the extension for both records; the first record then gets 0, the
    // automatic curve.
    curved[1].curve = (std::int32_t) gain;

    // Without a curve the entry is what it was before curves; with one, the records come first
    // unchanged, so a reader that stops after them sees the same loops.
    const auto before = zp::LoopEntry::encode (plain), after = zp::LoopEntry::encode (curved);
    EXPECT_EQ (before.getSize(), 4u + 2u * zp::LoopEntry::recordBytes);
    // The extension is a 4-byte field count plus a 4-byte curve for each of the two records, so 44
    // bytes grow to 56.
    EXPECT_EQ (after.getSize(), before.getSize() + 4u + 2u * 4u);
    // Compares the first 44 bytes, the part both encodings share.
    EXPECT_EQ (std::memcmp (before.getData(), after.getData(), before.getSize()), 0);
    EXPECT_EQ ((std::int64_t) before.getSize(), zp::LoopEntry::encodedBytes (plain));
    // encodedBytes has to make the same choice about the extension as encode does.
    EXPECT_EQ ((std::int64_t) after.getSize(), zp::LoopEntry::encodedBytes (curved));

    const auto read = zp::LoopEntry::decode (after.getData(), after.getSize());
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[0].curve, 0);
    EXPECT_EQ (read[1].curve, (std::int32_t) gain);

    // Through the writer and reader, the directory's offsets moved by the longer entry.
    zp::SampleBinWriter w;
    w.addSample ("a", 44100, 16, ramp (sampleFrames));
    w.addSample ("b", 44100, 16, ramp (sampleFrames));
    const zp::BinLoop first { 10, 90, zp::LoopMode::continuous, 5, power };
    const zp::BinLoop second { 0, 100, zp::LoopMode::sustain, 0, gain };
    w.addLoop (0, first);
    w.addLoop (1, second);

    OpenContainer c (w);
    ASSERT_TRUE (c.bin.isReady());
    EXPECT_EQ (c.bin.getLoop (0), std::optional<zp::BinLoop> (first));
    EXPECT_EQ (c.bin.getLoop (1), std::optional<zp::BinLoop> (second));
    EXPECT_EQ ((juce::int64) w.toMemoryBlock().getSize(), w.getTotalSize());

    c.bin.loadSample (c.bin.getSamples()[1]);
    EXPECT_NEAR (framesOf (c.bin.getSamples()[1])[37], ramp (sampleFrames)[37], 1.0e-4f);
}

// With no loops added, no loops entry is written at all, not even one with a count of 0.
TEST (ContainerLoops, AContainerWithoutLoopsIsWrittenAndReadAsBefore)
{
    zp::SampleBinWriter w;
    w.addEntry ("setup.xml", std::string ("<Instrument/>"));
    w.addSample ("a", 44100, 16, { 0.5f, -0.5f });
    const auto bytes = w.toMemoryBlock();

    // Byte for byte the layout from before loops: the entry, then the directory right after it.
    testsupport::Bytes expected;
    // Name length (4), name (9), payload size (4) and payload (13) make 30 bytes.
    expected.out.write (zp::SampleBinWriter::encodeEntry ("setup.xml", juce::MemoryBlock ("<Instrument/>", 13)).getData(), 4 + 9 + 4 + 13);
    expected.named ("samples").int32 (1).named ("a");
    // Sample rate, frame count, bit depth and data offset. The list is built before the loop
    // writes anything, so the size is still 50 and the 16 accounts for these four integers: the
    // audio starts at 66.
    for (auto v : { 44100, 2, 16, (int) expected.out.getDataSize() + 16 })
        expected.int32 (v);
    // Two mono frames of 16 bits take 4 bytes, which brings the file to 70.
    expected.out.write (zp::SampleBinWriter::encodeFrames ({ 0.5f, -0.5f }, 16).getData(), 4);
    EXPECT_EQ (bytes, expected.get());

    OpenContainer c (bytes);
    EXPECT_TRUE (c.bin.isReady());
    EXPECT_TRUE (c.bin.getLoopRecords().empty());
    EXPECT_EQ (c.bin.getLoop (0), std::nullopt);
}

// One row of the table: addLoops fills the container, and the two optionals are what getLoop must
// give for samples 0 and 1, with nullopt for no loop.
struct LoopEntryCase
{
    const char* name;
    std::function<void (zp::SampleBinWriter&)> addLoops;
    std::optional<zp::BinLoop> loopOfA, loopOfB;
};

// Damage stays confined: a count the payload cannot satisfy drops all loops, a bad record drops
// just itself, and a bad extension drops just the curves.
TEST (ContainerLoops, HostileEntriesDropLoopsButNeverTheSamples)
{
    // Leaves the curve unset, so these records are encoded without an extension.
    const auto rec = [] (std::int32_t index, std::int32_t start, std::int32_t end, std::int32_t mode, std::int32_t fade) {
        return zp::LoopRecord { index, start, end, mode, fade };
    };
    // As a record count, max times 20 bytes does not fit in 32 bits; as loop bounds, max minus min
    // does not either. Arithmetic in 32 bits would overflow and could let such values through.
    const auto max = std::numeric_limits<std::int32_t>::max(), min = std::numeric_limits<std::int32_t>::min();

    // In the extension cases the field count follows the last record. The ending 2, 1, 77, 2, 77
    // means two fields a record, giving the pairs (1, 77) and (2, 77): the first of a pair is the
    // curve, power for sample 0 and gain for sample 1, and the 77s are skipped. The ending 1, 2
    // after two records lacks the second curve, so neither is applied and sample 0 stays automatic
    // although its number is there.
    const std::vector<LoopEntryCase> cases {
        { "a good loop on each sample", records ({ rec (0, 10, 90, continuous, 5), rec (1, 0, 100, sustain, 0) }),
          good, zp::BinLoop { 0, 100, zp::LoopMode::sustain, 0 } },
        { "mode none is a loop that is not played", records ({ rec (0, 10, 90, 0, 5) }),
          zp::BinLoop { 10, 90, zp::LoopMode::none, 5 }, std::nullopt },
        { "a cross-fade longer than the frames before the loop is kept", records ({ rec (0, 10, 90, continuous, 50) }),
          zp::BinLoop { 10, 90, zp::LoopMode::continuous, 50 }, std::nullopt },
        { "empty payload", payload ({}), std::nullopt, std::nullopt },
        { "count cut to two bytes", payload (testsupport::Bytes().bytes ({ 1, 0 }).get()), std::nullopt, std::nullopt },
        { "record cut by one byte",
          payload ([] { auto b = loopPayload ({ 1, 0, 10, 90, continuous, 5 }); b.setSize (b.getSize() - 1); return b; }()),
          std::nullopt, std::nullopt },
        { "count one more than the records", payload (loopPayload ({ 2, 0, 10, 90, continuous, 5 })), std::nullopt, std::nullopt },
        { "count near the largest int", payload (loopPayload ({ max, 0, 10, 90, continuous, 5 })), std::nullopt, std::nullopt },
        { "negative count", payload (loopPayload ({ -1, 0, 10, 90, continuous, 5 })), std::nullopt, std::nullopt },
        { "trailing bytes after the records are ignored", payload (loopPayload ({ 1, 0, 10, 90, continuous, 5, 77 })),
          good, std::nullopt },
        { "end past the sample", records ({ rec (0, 10, sampleFrames + 1, continuous, 0), rec (1, 0, 100, sustain, 0) }),
          std::nullopt, zp::BinLoop { 0, 100, zp::LoopMode::sustain, 0 } },
        { "negative start", records ({ rec (0, -1, 50, continuous, 0) }), std::nullopt, std::nullopt },
        { "end equal to start", records ({ rec (0, 50, 50, continuous, 0) }), std::nullopt, std::nullopt },
        { "end before start", records ({ rec (0, 60, 50, continuous, 0) }), std::nullopt, std::nullopt },
        { "extreme numbers", records ({ rec (0, min, max, continuous, 0) }), std::nullopt, std::nullopt },
        { "unknown mode 3", records ({ rec (0, 10, 90, 3, 0) }), std::nullopt, std::nullopt },
        { "negative mode", records ({ rec (0, 10, 90, -1, 0) }), std::nullopt, std::nullopt },
        { "negative cross-fade", records ({ rec (0, 10, 90, continuous, -5) }), std::nullopt, std::nullopt },
        { "sample index past the directory", records ({ rec (2, 10, 90, continuous, 0), rec (max, 10, 90, continuous, 0) }),
          std::nullopt, std::nullopt },
        { "negative sample index", records ({ rec (-1, 10, 90, continuous, 0) }), std::nullopt, std::nullopt },
        { "a dropped record leaves the sample's next one", records ({ rec (0, 10, 900, continuous, 0), rec (0, 10, 90, continuous, 5) }),
          good, std::nullopt },
        { "of two playable records the first counts", records ({ rec (0, 10, 90, continuous, 5), rec (0, 0, 20, sustain, 0) }),
          good, std::nullopt },
        { "the extension's curve", payload (loopPayload ({ 1, 0, 10, 90, continuous, 5, 1, 2 })),
          zp::BinLoop { 10, 90, zp::LoopMode::continuous, 5, gain }, std::nullopt },
        { "two fields a record: the curve, then one a later writer adds",
          payload (loopPayload ({ 2, 0, 10, 90, continuous, 5, 1, 0, 100, sustain, 0, 2, 1, 77, 2, 77 })),
          zp::BinLoop { 10, 90, zp::LoopMode::continuous, 5, power }, zp::BinLoop { 0, 100, zp::LoopMode::sustain, 0, gain } },
        { "extension without its fields", payload (loopPayload ({ 1, 0, 10, 90, continuous, 5, 1 })), good, std::nullopt },
        { "extension cut within its fields", payload (loopPayload ({ 2, 0, 10, 90, continuous, 5, 1, 0, 100, sustain, 0, 1, 2 })),
          good, zp::BinLoop { 0, 100, zp::LoopMode::sustain, 0 } },
        { "extension cut by one byte",
          payload ([] { auto b = loopPayload ({ 1, 0, 10, 90, continuous, 5, 1, 2 }); b.setSize (b.getSize() - 1); return b; }()),
          good, std::nullopt },
        { "extension of no fields", payload (loopPayload ({ 1, 0, 10, 90, continuous, 5, 0, 2 })), good, std::nullopt },
        { "extension of a negative number of fields", payload (loopPayload ({ 1, 0, 10, 90, continuous, 5, -1, 2 })), good, std::nullopt },
        { "extension fields near the largest int", payload (loopPayload ({ 1, 0, 10, 90, continuous, 5, max, 2 })), good, std::nullopt },
        { "an unknown curve fades automatically", payload (loopPayload ({ 2, 0, 10, 90, continuous, 5, 1, 0, 100, sustain, 0, 1, 3, -1 })),
          good, zp::BinLoop { 0, 100, zp::LoopMode::sustain, 0 } },
        { "of two entries the last counts", [] (zp::SampleBinWriter& w) {
              // The second entry replaces this one instead of adding to it, so the loop given here
              // for sample 1 is gone.
              w.addEntry ("loops", zp::LoopEntry::encode ({ { 1, 0, 20, sustain, 0 } }));
              w.addEntry ("loops", zp::LoopEntry::encode ({ { 0, 10, 90, continuous, 5 } }));
          },
          good, std::nullopt },
    };

    for (const auto& c : cases)
    {
        // Puts the row's name into failure messages, since the checks below are shared by the
        // whole table.
        SCOPED_TRACE (c.name);
        OpenContainer open (twoSamples (c.addLoops));
        ASSERT_TRUE (open.bin.isReady());
        // Must hold before element 1 is read below; a failure ends the whole test, later rows
        // included.
        ASSERT_EQ (open.bin.getSamples().size(), 2u);
        EXPECT_EQ (open.bin.getSamples()[1].name, "b");
        EXPECT_EQ (open.bin.getConfigurationText(), "<Instrument/>");
        EXPECT_EQ (open.bin.getLoop (0), c.loopOfA);
        EXPECT_EQ (open.bin.getLoop (1), c.loopOfB);
    }
}

TEST (ContainerLoops, ALoopIsCheckedAgainstTheFramesTheFileCanHold)
{
    // The record claims a million frames; the reader bounds the length by the file, and a loop
    // beyond that bound is dropped with it.
    zp::SampleBinWriter w;
    // Stores 50 frames, which is 100 bytes at 16 bits, under a record that states 1000000.
    w.addRawSample ("cut", 44100, 16, 1000000, zp::SampleBinWriter::encodeFrames (ramp (50), 16));
    // An end of 900000 fits the stated length, so a check against that number alone would accept
    // the loop.
    w.addLoop (0, { 100, 900000, zp::LoopMode::continuous, 0 });
    OpenContainer c (w);
    ASSERT_TRUE (c.bin.isReady());
    EXPECT_LT (c.bin.getSamples()[0].lengthInFrames, 900000);
    EXPECT_EQ (c.bin.getLoop (0), std::nullopt);
}
