// Loops through the tools: read from the source files' metadata by pack, shown by list, written
// back by extract so that pack after extract keeps them.

#include "ToolsTestSupport.h"

#include "lib/ContainerExtractor.h"
#include "lib/ContainerListing.h"
#include "lib/ContainerPacker.h"
#include "lib/ToolError.h"

#include "samplebin/SampleBin.h"

#include "support/TempFolder.h"

#include <optional>

using namespace tools_test;

namespace
{
// The length of every sample in these tests. A loop over the whole file is therefore 0 to 999 in
// WAV metadata and 0 to 1000 in the container.
constexpr int frames = 1000;

// Metadata for JUCE's WAV writer, which turns it into a smpl chunk. End is the last frame played,
// one less than the container's end. With numLoops "0" the Loop0 values are still set, but the
// chunk declares no loops.
juce::StringPairArray wavLoop (const char* start, const char* end, const char* numLoops = "1")
{
    juce::StringPairArray m;
    m.set ("MidiUnityNote", "60");
    m.set ("NumSampleLoops", numLoops);
    m.set ("Loop0Type", "0");
    m.set ("Loop0Start", start);
    m.set ("Loop0End", end);
    return m;
}

/** An AIFF sustain loop between two markers. */
juce::StringPairArray aiffLoop (const char* type, const char* start, const char* end)
{
    // An AIFF loop holds no positions: it names two markers by identifier, and the markers hold
    // the frames. The end marker stands after the last frame played, so 200 here matches 199 in a
    // WAV loop.
    juce::StringPairArray m;
    m.set ("MidiUnityNote", "60");
    m.set ("Loop0Type", type);
    m.set ("Loop0StartIdentifier", "1");
    m.set ("Loop0EndIdentifier", "2");
    m.set ("NumCuePoints", "2");
    m.set ("Cue0Identifier", "1");
    m.set ("Cue0Offset", start);
    m.set ("Cue1Identifier", "2");
    m.set ("Cue1Offset", end);
    return m;
}

struct Packed
{
    // Empty when the container holds no loop for the sample, which differs from a loop of mode
    // none: that one keeps its bounds.
    std::optional<zp::BinLoop> loop;
    juce::StringArray warnings;
    juce::File container;
};

/** Packs one file (with these manifest attributes on its Sample) and reads its loop back. */
Packed packOne (const TempFolder& temp, const char* fileName, const juce::StringPairArray& metadata, const char* attributes)
{
    const auto folder = temp.getChildFile ("in");
    folder.createDirectory();
    folder.getChildFile ("setup.xml").replaceWithText (oneSoundConfig ("<Sample name=\"s\"/>"));
    writeAudio (folder.getChildFile (fileName), { testsupport::storedSine (441.0, 44100, frames) }, 44100, 16, metadata);
    // The attributes go into the XML as they are, so a caller has to pass well-formed name="value"
    // pairs. The name s ties this entry to the Sample in setup.xml.
    folder.getChildFile ("pack.xml").replaceWithText (juce::String ("<Pack><Setup file=\"setup.xml\"/><Sample name=\"s\" file=\"")
                                                      + fileName + "\" " + attributes + "/></Pack>");
    Packed result;
    result.container = temp.getChildFile ("out.bin");
    // The setup, the audio and the manifest must all be in the folder by now, since the plan is
    // made from it. A ToolError is not caught here; the test of refused manifest words relies on
    // it getting through.
    ContainerPacker::pack (PackPlan::fromFolder (folder, ChannelChoice::refuse, 0), result.container, false, result.warnings);

    SampleBin bin;
    // GoogleTest's ASSERT macros return without a value and cannot be used in a function that
    // returns one, so a failure here is recorded and the function goes on.
    EXPECT_TRUE (bin.open (result.container.getFullPathName().toStdString()));
    bin.readDirectory();
    EXPECT_TRUE (bin.isReady());
    result.loop = bin.getLoop (0);
    return result;
}
} // namespace

TEST (LoopTool, PackTakesTheLoopFromTheFilesMetadata)
{
    using L = zp::BinLoop;
    const auto none = std::optional<zp::BinLoop>();

    struct Case
    {
        const char* what;
        const char* file;
        juce::StringPairArray metadata;
        const char* attributes;
        std::optional<zp::BinLoop> expected;
        // Part of the expected warning; an empty string demands that there be no warnings at all,
        // not just that none is checked.
        const char* warning;
    };

    // WAV ends gain one: 199 becomes 200, 999 becomes 1000 and just fits, and 1000 becomes 1001
    // and lies outside. 4294967295 plus one no longer fits 32 bits, and that loop is dropped
    // without a warning. The manifest can change the mode of a loop the file has, but
    // loop="sustain" on a file without one creates none.
    const Case cases[] = {
        { "WAV smpl loop: its end is the last frame played", "a.wav", wavLoop ("100", "199"), "",
          L { 100, 200, zp::LoopMode::continuous, 0 }, "" },
        { "WAV loop made sustain with a cross-fade by the manifest", "a.wav", wavLoop ("100", "199"), "loop=\"sustain\" crossfade=\"32\"",
          L { 100, 200, zp::LoopMode::sustain, 32 }, "" },
        { "WAV loop with the seam's curve fixed by the manifest", "a.wav", wavLoop ("100", "199"),
          "crossfade=\"32\" crossfadeCurve=\"gain\"", L { 100, 200, zp::LoopMode::continuous, 32, zp::CrossfadeCurve::gain }, "" },
        { "WAV loop kept but not played", "a.wav", wavLoop ("100", "199"), "loop=\"none\"", L { 100, 200, zp::LoopMode::none, 0 }, "" },
        { "WAV loop over the whole file", "a.wav", wavLoop ("0", "999"), "", L { 0, frames, zp::LoopMode::continuous, 0 }, "" },
        { "WAV without smpl chunk", "a.wav", {}, "loop=\"sustain\"", none, "" },
        { "WAV smpl chunk with no loops", "a.wav", wavLoop ("100", "199", "0"), "", none, "" },
        { "WAV loop past the end is left out", "a.wav", wavLoop ("100", "1000"), "", none, "lies outside the sample" },
        { "WAV loop ending before it starts is left out", "a.wav", wavLoop ("500", "100"), "", none, "is not after its start" },
        { "WAV loop beyond 32 bits", "a.wav", wavLoop ("100", "4294967295"), "", none, "" },
        { "AIFF sustain loop between markers", "a.aiff", aiffLoop ("1", "100", "200"), "", L { 100, 200, zp::LoopMode::sustain, 0 }, "" },
        { "AIFF back-and-forth loop", "a.aiff", aiffLoop ("2", "100", "200"), "", L { 100, 200, zp::LoopMode::sustain, 0 }, "" },
        { "AIFF loop made continuous by the manifest", "a.aiff", aiffLoop ("1", "100", "200"), "loop=\"continuous\"",
          L { 100, 200, zp::LoopMode::continuous, 0 }, "" },
        { "AIFF loop of type no-looping", "a.aiff", aiffLoop ("0", "100", "200"), "", none, "" },
        { "FLAC carries no loop", "a.flac", {}, "", none, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new folder for each case, so an audio file or container from the case before cannot
        // affect the result.
        TempFolder temp;
        const auto packed = packOne (temp, c.file, c.metadata, c.attributes);
        EXPECT_EQ (packed.loop, c.expected);

        if (*c.warning != 0)
            EXPECT_TRUE (packed.warnings.joinIntoString ("\n").contains (c.warning)) << packed.warnings.joinIntoString ("\n");
        else
            EXPECT_TRUE (packed.warnings.isEmpty()) << packed.warnings.joinIntoString ("\n");
    }
}

TEST (LoopTool, ManifestRefusesUnknownLoopWords)
{
    // One unknown mode, one number refused for its sign, one text that is no number and one
    // unknown curve. The WAV loop passed along is valid, so the attribute alone causes the throw.
    for (const auto* attributes : { "loop=\"pingpong\"", "crossfade=\"-3\"", "crossfade=\"a lot\"", "crossfadeCurve=\"loud\"" })
    {
        SCOPED_TRACE (attributes);
        TempFolder temp;
        EXPECT_THROW (packOne (temp, "a.wav", wavLoop ("100", "199"), attributes), ToolError);
    }
}

TEST (LoopTool, ListShowsLoopsAndExtractThenPackKeepsThem)
{
    TempFolder temp;
    zp::SampleBinWriter w;
    // The four samples cover 16, 24, 8 and 32 bits. addLoop refers to them by index in the order
    // they are added, so 1, 2 and 3 are held, kept and pad, while plain stays without a valid
    // loop.
    w.addEntry ("setup.xml", oneSoundConfig ("<Sample name=\"plain\"/><Sample name=\"held\"/><Sample name=\"kept\"/><Sample name=\"pad\"/>"));
    w.addSample ("plain", 44100, 16, testsupport::storedSine (440.0, 44100, frames));
    w.addSample ("held", 48000, 24, testsupport::storedSine (220.0, 48000, frames, 0.7f, 24));
    w.addSample ("kept", 44100, 8, testsupport::storedSine (110.0, 44100, frames, 0.7f, 8));
    w.addSample ("pad", 44100, 32, testsupport::storedSine (330.0, 44100, frames, 0.7f, 32));
    w.addLoop (1, { 100, 900, zp::LoopMode::sustain, 64, zp::CrossfadeCurve::gain });
    w.addLoop (2, { 0, frames, zp::LoopMode::none, 0 });
    w.addLoop (3, { 500, 999, zp::LoopMode::continuous, 12, zp::CrossfadeCurve::power });
    w.addLoopRecord ({ 0, 10, 5000, 1, 0 });   // beyond the sample: dropped
    const auto original = temp.getChildFile ("loops.bin");
    ASSERT_TRUE (w.writeTo (original));

    const auto listing = ContainerListing::describe (ContainerScan::of (original));
    EXPECT_TRUE (listing.contains ("loop 100..900 sustain, cross-fade 64")) << listing;
    EXPECT_TRUE (listing.contains ("loop 0..1000 none, cross-fade 0")) << listing;
    EXPECT_TRUE (listing.contains ("loop 500..999 continuous, cross-fade 12")) << listing;
    // The line end in these fragments matters: it shows that the curve's word comes last, and that
    // a loop with no curve given prints nothing after its cross-fade. The dropped record's line
    // cannot satisfy the third check, as its 0 is followed by more text.
    EXPECT_TRUE (listing.contains ("cross-fade 64 gain\n")) << listing;
    EXPECT_TRUE (listing.contains ("cross-fade 12 power\n")) << listing;
    EXPECT_TRUE (listing.contains ("cross-fade 0\n")) << listing;
    EXPECT_TRUE (listing.contains ("loop 10..5000 continuous, cross-fade 0  (dropped: loop 10..5000 lies outside")) << listing;
    EXPECT_TRUE (listing.contains ("loops")) << listing;

    const auto folder = temp.getChildFile ("extracted");
    ContainerExtractor::extract (original, folder, false, false);

    // Each WAV file carries its loop for other programs too.
    juce::AudioFormatManager formats;
    // Without registered formats the manager has no reader to offer and createReaderFor returns
    // null. The caller owns the reader it returns, hence the unique_ptr.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> held (formats.createReaderFor (folder.getChildFile ("samples/held.wav")));
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held->metadataValues["Loop0Start"], "100");
    // The container's end of 900 is written as the last frame played, 899. Packing adds the one
    // again, so the bounds survive the round trip.
    EXPECT_EQ (held->metadataValues["Loop0End"], "899");

    // What the WAV loop cannot say is on the manifest's Sample.
    const auto manifest = juce::parseXML (folder.getChildFile ("pack.xml"));
    ASSERT_NE (manifest, nullptr);
    auto* heldSample = manifest->getChildByAttribute ("file", "samples/held.wav");
    ASSERT_NE (heldSample, nullptr);
    EXPECT_EQ (heldSample->getStringAttribute ("crossfadeCurve"), "gain");
    // The attribute is written only for a loop that has a curve set; kept has none, so its entry
    // must not gain one that the source did not state.
    EXPECT_FALSE (manifest->getChildByAttribute ("file", "samples/kept.wav")->hasAttribute ("crossfadeCurve"));

    const auto repacked = temp.getChildFile ("repacked.bin");
    juce::StringArray warnings;
    ContainerPacker::pack (PackPlan::fromFolder (folder, ChannelChoice::refuse, 0), repacked, false, warnings);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");

    // The dropped record is not carried over; everything else comes back byte for byte.
    zp::SampleBinWriter clean;
    // The setup comes from the extracted folder, so the byte comparison takes it as extraction
    // wrote it. The samples and loops are built anew and added in the same order as above, because
    // the order decides the indices and the bytes.
    juce::MemoryBlock setup;
    ASSERT_TRUE (folder.getChildFile ("setup.xml").loadFileAsData (setup));
    clean.addEntry ("setup.xml", setup);
    clean.addSample ("plain", 44100, 16, testsupport::storedSine (440.0, 44100, frames));
    clean.addSample ("held", 48000, 24, testsupport::storedSine (220.0, 48000, frames, 0.7f, 24));
    clean.addSample ("kept", 44100, 8, testsupport::storedSine (110.0, 44100, frames, 0.7f, 8));
    clean.addSample ("pad", 44100, 32, testsupport::storedSine (330.0, 44100, frames, 0.7f, 32));
    clean.addLoop (1, { 100, 900, zp::LoopMode::sustain, 64, zp::CrossfadeCurve::gain });
    clean.addLoop (2, { 0, frames, zp::LoopMode::none, 0 });
    clean.addLoop (3, { 500, 999, zp::LoopMode::continuous, 12, zp::CrossfadeCurve::power });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (repacked.loadFileAsData (bytes));
    EXPECT_TRUE (bytes == clean.toMemoryBlock());
    // The original still holds the record that was dropped, so it cannot equal the repacked file
    // byte for byte; these two are compared for equivalence instead.
    expectEquivalent (original, repacked);
}
