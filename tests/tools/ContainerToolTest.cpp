// Packing, listing, extracting and packing again: round trips on writer-made and tool-made
// containers, the choice of channel for files that are not mono, and broken inputs.

#include "ToolsTestSupport.h"

#include "lib/ContainerExtractor.h"
#include "lib/ContainerListing.h"
#include "lib/ContainerPacker.h"
#include "lib/ContainerVerifier.h"
#include "lib/ToolError.h"

#include "support/TempFolder.h"

using namespace tools_test;

namespace
{
// Packs a whole folder and drops the warnings. With the default choice a file that is not mono
// ends in a ToolError, so tests of such files must pass a channel.
PackResult packFolder (const juce::File& folder, const juce::File& out, ChannelChoice channels = ChannelChoice::refuse)
{
    juce::StringArray warnings;
    return ContainerPacker::pack (PackPlan::fromFolder (folder, channels, 0), out, false, warnings);
}

// Returns the message of the ToolError that f throws, or an empty text when it throws nothing. A
// caller that looks for a phrase in the result therefore also fails when the expected error never
// came. Other exception types pass through and fail the test.
juce::String toolErrorOf (std::function<void()> f)
{
    try
    {
        f();
    }
    catch (const ToolError& e)
    {
        return e.getMessage();
    }

    return {};
}

/** A container written with the library's writer: every depth, odd names, pictures. */
juce::File writerMadeContainer (const TempFolder& temp)
{
    zp::SampleBinWriter w;
    // The configuration names five samples. The sixth, "empty", is in the container alone, so the
    // round trip also covers a sample without frames that no sound refers to.
    w.addEntry ("setup.xml", oneSoundConfig ("<Sample name=\"a16\"/><Sample name=\"b24\"/><Sample name=\"c8\"/><Sample name=\"d32\"/>"
                                             "<Sample name=\"odd/na:me\"/>"));

    // Width and height differ, so the "8 x 16 pixels" expected of the listing would not match if
    // the two were swapped.
    juce::Image picture (juce::Image::ARGB, 8, 16, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    w.addEntry ("background.png", png.getMemoryBlock());
    w.addEntry ("knob.png", png.getMemoryBlock());
    w.addEntry ("unused.bin", std::string ("skipped by the reader"));

    // Each sine is rounded to its own depth first. For 16 bits a frame becomes a multiple of
    // 1/32768, so storing it loses nothing more and later comparisons can be exact. Rates and
    // lengths differ as well, which makes mixed-up samples show.
    w.addSample ("a16", 44100, 16, testsupport::storedSine (440.0, 44100, 1000, 0.5f, 16));
    w.addSample ("b24", 48000, 24, testsupport::storedSine (220.0, 48000, 777, 0.9f, 24));
    w.addSample ("c8", 22050, 8, testsupport::storedSine (110.0, 22050, 300, 0.7f, 8));
    w.addSample ("d32", 96000, 32, testsupport::storedSine (1000.0, 96000, 500, 1.5f, 32));   // float may exceed 1
    w.addSample ("odd/na:me", 44100, 16, testsupport::storedSine (330.0, 44100, 64, 0.25f, 16));
    w.addSample ("empty", 44100, 16, {});

    const auto file = temp.getChildFile ("writer.bin");
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // file; a failed write is recorded here and the test goes on.
    EXPECT_TRUE (w.writeTo (file));
    return file;
}
} // namespace

// Takes a container through extract and pack twice and compares both results with the first
// container. The folder from the first extraction stays filled, because the last check needs it as
// a target that is not empty.
TEST (ContainerTool, WriterMadeContainerSurvivesExtractAndPack)
{
    TempFolder temp;
    const auto original = writerMadeContainer (temp);

    const auto listing = ContainerListing::describe (ContainerScan::of (original));
    EXPECT_TRUE (listing.contains ("b24")) << listing;
    EXPECT_TRUE (listing.contains ("48000")) << listing;
    EXPECT_TRUE (listing.contains ("8 x 16 pixels")) << listing;
    EXPECT_FALSE (listing.contains ("Problems")) << listing;

    const auto folder = temp.getChildFile ("extracted");
    const auto extracted = ContainerExtractor::extract (original, folder, false, false);
    // Six samples are the five configured ones and "empty"; two pictures are background.png and
    // knob.png. The entry unused.bin counts as neither, yet must not turn up among the skipped
    // ones.
    EXPECT_EQ (extracted.numSamples, 6);
    EXPECT_EQ (extracted.numPictures, 2);
    EXPECT_TRUE (extracted.skipped.isEmpty());
    EXPECT_TRUE (folder.getChildFile ("setup.xml").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("knob.png").existsAsFile());

    const auto repacked = temp.getChildFile ("repacked.bin");
    packFolder (folder, repacked);
    expectEquivalent (original, repacked);

    // And once more, from the repacked container: extraction is stable.
    const auto again = temp.getChildFile ("again");
    ContainerExtractor::extract (repacked, again, false, false);
    const auto twice = temp.getChildFile ("twice.bin");
    packFolder (again, twice);
    // Comparing with the original, not with the first repacked container, also catches small
    // changes that add up over the two rounds.
    expectEquivalent (original, twice);

    // Extracting into a folder that holds files needs --force.
    EXPECT_TRUE (toolErrorOf ([&] { ContainerExtractor::extract (original, folder, false, false); }).contains ("not empty"));
}

// Packs audio files of several formats from nested folders, then checks name, rate, depth and
// length of each stored sample. A last extract and pack shows that a container made by the tool
// survives the round trip too.
TEST (ContainerTool, ToolMadeContainerKeepsEveryFormatsDepthAndRate)
{
    TempFolder temp;
    const auto source = temp.getChildFile ("source");
    source.getChildFile ("audio/sub").createDirectory();
    // Only wav16 is named in the configuration, but all seven files are expected in the container:
    // packing a folder does not depend on which samples the sounds use.
    source.getChildFile ("setup.xml").replaceWithText (oneSoundConfig ("<Sample name=\"wav16\"/>"));

    struct Case { const char* file; int rate, bits, storedBits; };
    const Case cases[] = {
        { "audio/wav16.wav", 44100, 16, 16 },
        { "audio/wav8.wav", 22050, 8, 8 },
        { "audio/sub/aiff24.aiff", 48000, 24, 24 },
        { "audio/flac16.flac", 32000, 16, 16 },
        { "audio/flac24.flac", 96000, 24, 24 },
        { "audio/float.wav", 44100, 32, 32 },
        { "audio/vorbis.ogg", 44100, 16, 32 },   // decoded by the codec as floats
    };

    // The frames are rounded to the depth of the file before writing, so an integer format without
    // loss gives back the same values when it is read.
    for (const auto& c : cases)
        writeAudio (source.getChildFile (c.file), { testsupport::storedSine (441.0, c.rate, 4410, 0.5f, c.bits) }, c.rate, c.bits);

    const auto packed = temp.getChildFile ("packed.bin");
    const auto result = packFolder (source, packed);
    EXPECT_EQ (result.numSamples, (int) std::size (cases));
    EXPECT_GT (result.audioBytes, 0);

    const auto scan = ContainerScan::of (packed);
    ASSERT_EQ (scan.samples.size(), std::size (cases));

    for (const auto& c : cases)
    {
        // The sample name is the file name without folders and extension: "audio/sub/aiff24.aiff"
        // becomes "aiff24". Looking it up by name keeps the check independent of the order in the
        // container.
        const auto name = juce::String (c.file).fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false).toStdString();
        const auto it = std::find_if (scan.samples.begin(), scan.samples.end(), [&] (auto& s) { return s.name == name; });
        // This has to stop the test on failure, since the lines below dereference the iterator.
        ASSERT_NE (it, scan.samples.end()) << name;
        EXPECT_EQ (it->sampleRate, c.rate) << name;
        EXPECT_EQ (it->bitsPerSample, c.storedBits) << name;
        // A lower bound is enough here, as a lossy codec may return more frames than were written;
        // for the integer formats the byte comparison below also fixes the length.
        EXPECT_GE (it->lengthInFrames, 4410) << name;

        // Integer sources arrive bit for bit: the stored frames are the written ones.
        if (c.storedBits != 32)
        {
            const auto expected = zp::SampleBinWriter::encodeFrames (testsupport::storedSine (441.0, c.rate, 4410, 0.5f, c.bits), c.bits);
            EXPECT_TRUE (binBytes (scan, *it) == expected) << name;
        }
    }

    const auto folder = temp.getChildFile ("extracted");
    ContainerExtractor::extract (packed, folder, false, false);
    const auto repacked = temp.getChildFile ("repacked.bin");
    packFolder (folder, repacked);
    expectEquivalent (packed, repacked);
}

// Without a choice, packing must fail with a message that names the file, its channel count and
// the options, and must leave no output file. With a choice, the stored bytes must match that
// channel or the mean of both.
TEST (ContainerTool, FilesThatAreNotMonoNeedAChoiceOfChannel)
{
    TempFolder temp;
    const auto source = temp.getChildFile ("source");
    source.createDirectory();
    source.getChildFile ("setup.xml").replaceWithText (oneSoundConfig ("<Sample name=\"duo\"/>"));
    // The channels differ in pitch and level, so taking the wrong one, or mixing when one was
    // asked for, changes the bytes.
    const auto left = testsupport::storedSine (300.0, 44100, 2000, 0.5f, 16), right = testsupport::storedSine (500.0, 44100, 2000, 0.25f, 16);
    writeAudio (source.getChildFile ("duo.wav"), { left, right }, 44100, 16);

    const auto error = toolErrorOf ([&] { packFolder (source, temp.getChildFile ("x.bin")); });
    EXPECT_TRUE (error.contains ("duo.wav")) << error;
    EXPECT_TRUE (error.contains ("2 channels")) << error;
    EXPECT_TRUE (error.contains ("--channel=left") && error.contains ("--channel=mix")) << error;
    EXPECT_FALSE (temp.getChildFile ("x.bin").exists());

    // The mean is left unrounded, because it can fall between two 16-bit steps: 3/32768 and
    // 2/32768 give 2.5/32768. The rounding is left to encodeFrames, and the packer has to arrive
    // at the same bytes.
    std::vector<float> mix (left.size());
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = (left[i] + right[i]) * 0.5f;

    const struct { ChannelChoice choice; const std::vector<float>* frames; } cases[] = {
        { ChannelChoice::left, &left }, { ChannelChoice::right, &right }, { ChannelChoice::mix, &mix }
    };

    for (const auto& c : cases)
    {
        // Every round writes to the same duo.bin with different expected frames, so packing must
        // also replace a container that is already there.
        const auto out = temp.getChildFile ("duo.bin");
        packFolder (source, out, c.choice);
        const auto scan = ContainerScan::of (out);
        ASSERT_EQ (scan.samples.size(), 1u);
        EXPECT_TRUE (binBytes (scan, scan.samples[0]) == zp::SampleBinWriter::encodeFrames (*c.frames, 16));
    }
}

// Covers a manifest in place of a folder: names and depth come from its attributes, and each
// faulty manifest must be refused with a message that points to the cause.
TEST (ContainerTool, ManifestNamesSamplesAndRefusesClashes)
{
    TempFolder temp;
    const auto dir = temp.getFolder();
    // The configuration uses the name that the manifest gives to a.wav, not the name of the file.
    dir.getChildFile ("setup.xml").replaceWithText (oneSoundConfig ("<Sample name=\"Soft C4\"/>"));
    writeAudio (dir.getChildFile ("a.wav"), { testsupport::storedSine (262.0, 44100, 100) }, 44100, 16);
    writeAudio (dir.getChildFile ("b.wav"), { testsupport::storedSine (262.0, 44100, 100) }, 44100, 16);

    const auto manifest = dir.getChildFile ("m.xml");
    // The source of the first sample has 16 bits, so the 24 found in the container can only come
    // from the bits attribute. The second name is given as hex because it holds bytes that XML
    // text cannot carry, such as zero.
    manifest.replaceWithText ("<Pack><Setup file=\"setup.xml\"/><Sample file=\"a.wav\" name=\"Soft C4\" bits=\"24\"/>"
                              "<Sample file=\"b.wav\" nameHex=\"00ff41\"/></Pack>");
    juce::StringArray warnings;
    const auto out = dir.getChildFile ("m.bin");
    ContainerPacker::pack (PackPlan::fromManifest (manifest, ChannelChoice::refuse, 0), out, false, warnings);
    const auto scan = ContainerScan::of (out);
    ASSERT_EQ (scan.samples.size(), 2u);
    EXPECT_EQ (scan.samples[0].name, "Soft C4");
    EXPECT_EQ (scan.samples[0].bitsPerSample, 24);
    // The explicit length keeps the leading zero byte from ending the string. The literal is split
    // because "\xffA" would be read as one longer hex escape.
    EXPECT_EQ (scan.samples[1].name, std::string ("\0\xff" "A", 3));

    // Each body is paired with a phrase its error must contain. In the first, a.wav has no name
    // attribute and is called "a" after its file, which clashes with the explicit "a". In the
    // last, "<Pack>" takes 6 columns and the Setup element 42, so the unfinished tag starts at
    // column 49.
    const struct { const char* body; const char* expected; } faults[] = {
        { "<Setup file=\"setup.xml\"/><Sample file=\"a.wav\"/><Sample file=\"b.wav\" name=\"a\"/>", "two samples named \"a\"" },
        { "<Setup file=\"setup.xml\"/><Sample file=\"missing.wav\"/>", "missing.wav: no such file" },
        { "<Sample file=\"a.wav\"/>", "Setup" },
        { "<Setup file=\"setup.xml\"/><Picture file=\"a.wav\" name=\"x.png\"/>", "cannot be stored as a picture" },
        { "<Setup file=\"setup.xml\"/><Sample file=\"a.wav\" bits=\"12\"/>", "bits must be" },
        { "<Setup file=\"setup.xml\"/><Sample file=\"setup.xml\"/>", "not a readable WAV" },
        { "<Setup file=\"setup.xml\"/><Sample file=\"a.wav\" channel=\"centre\"/>", "unknown channel choice" },
        { "<Setup file=\"setup.xml\"/><Sample", "m.xml:1:" },
        { "<Setup file=\"setup.xml\" file=\"setup.xml\"/><Sample", "m.xml:1:49: tag <Sample> is not finished" },   // after a warning
    };

    for (const auto& f : faults)
    {
        // Bodies that end in "<Sample" get no closing Pack tag, so the text breaks off inside the
        // tag and the parser has to report that position.
        manifest.replaceWithText (juce::String ("<Pack>") + f.body + (juce::String (f.body).endsWith ("<Sample") ? "" : "</Pack>"));
        const auto error = toolErrorOf ([&] {
            ContainerPacker::pack (PackPlan::fromManifest (manifest, ChannelChoice::refuse, 0), dir.getChildFile ("f.bin"), false, warnings);
        });
        EXPECT_TRUE (error.contains (f.expected)) << f.body << " -> " << error;
    }
}

TEST (ContainerTool, BrokenContainersGiveMessagesNotCrashes)
{
    TempFolder temp;
    const auto good = writerMadeContainer (temp);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));

    // Every truncation, and a handful of corrupted integers: the scanner, the listing, the
    // verifier (without activation) and the extractor must each end with a result or a
    // ToolError, never a crash.
    std::vector<juce::MemoryBlock> broken;

    // The step is a 97th of the size, which gives roughly a hundred lengths spread over the file.
    // The first cut is 0, an empty file.
    for (size_t cut = 0; cut < bytes.getSize(); cut += juce::jmax ((size_t) 1, bytes.getSize() / 97))
        broken.emplace_back (bytes.getData(), cut);

    // Negative and very large values for whatever number sits at the offset. A count of 1 << 30 is
    // positive, yet times four bytes it is 2^32, which wraps to 0 in 32 bits.
    const int poisons[] = { -1, 0x7fffffff, (int) 0x80000000, 1 << 30 };

    // With the first 400 bytes in steps of 4 and four values for each, this adds 400 damaged
    // copies. Each starts from the good bytes, so only one place is wrong at a time.
    for (size_t at = 0; at + 4 <= juce::jmin ((size_t) 400, bytes.getSize()); at += 4)
        for (auto p : poisons)
        {
            auto copy = bytes;
            std::memcpy (static_cast<char*> (copy.getData()) + at, &p, 4);
            broken.push_back (copy);
        }

    const auto file = temp.getChildFile ("broken.bin");
    int failuresSeen = 0;

    for (size_t i = 0; i < broken.size(); ++i)
    {
        // A FileOutputStream on an existing file writes after its old content, so the previous
        // case must be removed first.
        file.deleteFile();

        if (! broken[i].isEmpty())
            juce::FileOutputStream (file).write (broken[i].getData(), broken[i].getSize());
        else
            file.create();

        // Scan, listing and verifier run outside the try block: they have to report damage in
        // their results, and a ToolError from them would fail the test. Only the extractor may
        // throw.
        const auto scan = ContainerScan::of (file);
        ContainerListing::describe (scan);

        ContainerVerifier::Options noActivation;
        noActivation.activate = false;
        const auto report = ContainerVerifier::verify (file, noActivation);

        // The check goes one way: whatever the scan finds, the verifier must turn into exit code
        // 1. Cases where the scan finds nothing wrong only have to run to their end.
        if (! scan.problems.isEmpty())
        {
            EXPECT_EQ (report.exitCode (false), 1) << "case " << i;
            ++failuresSeen;
        }

        const auto out = temp.getChildFile ("out");
        out.deleteRecursively();

        try
        {
            ContainerExtractor::extract (file, out, true, false);
        }
        catch (const ToolError&)
        {
        }
    }

    // Without this the loop could pass even if the scan never noticed any damage, because the
    // check on the exit code would then never run.
    EXPECT_GT (failuresSeen, 50);
    // A path that cannot be read as a file at all is a ToolError, unlike a damaged container,
    // which gives a scan with problems.
    EXPECT_TRUE (toolErrorOf ([&] { ContainerScan::of (temp.getChildFile ("nothing.bin")); }).contains ("cannot be opened"));
    EXPECT_TRUE (toolErrorOf ([&] { ContainerScan::of (temp.getFolder()); }).contains ("folder"));
}

// The same cut picture is tried on both ways in: as a file that the packer must refuse, and inside
// a finished container, where listing and verifier must report it.
TEST (ContainerTool, DamagedPicturesAreCaughtBeforeAnyDecoderSeesThem)
{
    TempFolder temp;
    juce::Image picture (juce::Image::RGB, 4, 4, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    // In a PNG file the signature takes 8 bytes and the header's length and type 8 more, so 27
    // bytes keep 11 of the 13 header bytes. Width and height are still whole, and a check of those
    // alone would not notice the damage.
    const juce::MemoryBlock truncated (png.getData(), 27);   // the header's checksum is cut off

    const auto folder = temp.getChildFile ("src");
    folder.createDirectory();
    folder.getChildFile ("setup.xml").replaceWithText (oneSoundConfig ("<Sample name=\"s\"/>"));
    folder.getChildFile ("knob.png").replaceWithData (truncated.getData(), truncated.getSize());
    writeAudio (folder.getChildFile ("s.wav"), { testsupport::storedSine (440.0, 44100, 100) }, 44100, 16);

    const auto error = toolErrorOf ([&] { packFolder (folder, temp.getChildFile ("x.bin")); });
    EXPECT_TRUE (error.contains ("knob.png: damaged PNG file")) << error;

    // The packer has just refused this picture, so the container is built with the writer
    // directly.
    zp::SampleBinWriter w;
    w.addEntry ("setup.xml", oneSoundConfig ("<Sample name=\"s\"/>"));
    w.addEntry ("knob.png", truncated);
    w.addSample ("s", 44100, 16, testsupport::storedSine (440.0, 44100, 100));
    const auto container = temp.getChildFile ("damaged.bin");
    ASSERT_TRUE (w.writeTo (container));

    EXPECT_TRUE (ContainerListing::describe (ContainerScan::of (container)).contains ("does not decode")) << "listing";
    // Default options are used here, unlike in the test above, which turns activation off. The
    // report must still say that the patches were not activated, so it is the damaged picture that
    // holds activation back.
    const auto report = ContainerVerifier::verify (container, {});
    EXPECT_EQ (report.exitCode (false), 1);
    EXPECT_TRUE (report.toText().contains ("picture \"knob.png\"")) << report.toText();
    EXPECT_TRUE (report.toText().contains ("patches were not activated")) << report.toText();
}
