// The SFZ reader and its mapping: instruments written by the test into a folder with their WAV
// files, read, mapped, and the configuration parsed with the plug-in's own parser.

#include "ImportTestSupport.h"
#include "ToolsTestSupport.h"

#include "lib/import/SfzParser.h"
#include "lib/import/SfzReader.h"

#include "support/TempFolder.h"

#include <set>

using import_test::mapAll;

namespace
{
// Gives a test its own temporary folder with three mono WAV files under samples/. read() puts
// test.sfz in the folder's root, so relative sample and include paths in a test's text start
// there. A second read() on the same object overwrites the first text.
struct SfzFolder
{
    TempFolder temp;

    SfzFolder()
    {
        wav ("samples/a.wav");
        wav ("samples/b.wav");
        wav ("samples/c.wav");
    }

    // Every channel gets the same 440 Hz sine of 2205 frames, 50 ms at 44100 Hz. The loop test's
    // bounds depend on that length: a longer file would turn its loop_end=5000 case into a valid
    // loop.
    void wav (const juce::String& path, int channels = 1)
    {
        const auto file = temp.getChildFile (path);
        file.getParentDirectory().createDirectory();
        std::vector<std::vector<float>> data ((size_t) channels, testsupport::storedSine (440.0, 44100, 2205));
        tools_test::writeAudio (file, data, 44100, 16);
    }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        const auto file = temp.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    import::Instrument read (const juce::String& text) { return SfzReader::read (write ("test.sfz", text)); }
};

// Searches the reader's warnings for part of a line, case-sensitively. What the mapping has to say
// is in another list, the one Mapped::reports searches, so a message looked for in the wrong one
// is not found.
bool contains (const juce::StringArray& lines, const juce::String& fragment)
{
    for (const auto& l : lines)
        if (l.contains (fragment))
            return true;

    return false;
}
} // namespace

TEST (ImportSfz, OpcodesMapToTheSoundWithInheritance)
{
    SfzFolder f;
    // default_path turns sample=a.wav into samples/a.wav. The comment in the group line runs to
    // the line's end, so the \n closing that literal is needed: without it the first region would
    // be part of the comment.
    const auto instrument = f.read ("<control> default_path=samples/\n"
                                    "<global> volume=-6 amp_veltrack=50\n"
                                    "<group> lokey=c3 hikey=b3 pitch_keycenter=c#3 // a comment\n"
                                    "<region> sample=a.wav tune=-30 transpose=1 pan=100\n"
                                    "<region> sample=b.wav lokey=c4 hikey=c5 pitch_keycenter=60 volume=0 ampeg_release=0.5\n");

    ASSERT_TRUE (instrument.warnings.isEmpty()) << instrument.warnings.joinIntoString ("\n");
    const auto m = mapAll (instrument);
    ASSERT_EQ (m.patch().sounds.size(), 2u);

    // c3 is 48 and b3 is 59, so key 50 lies in the first region's range alone; key 65 lies in the
    // second's, 60 to 72. That makes element 0 the wanted sound in both lookups.
    const auto& a = *m.soundsOn (50).at (0);
    EXPECT_EQ (a.noteRangeFrom, 48);
    EXPECT_EQ (a.noteRangeTo, 59);
    EXPECT_EQ (a.centerNote, 49);
    // transpose and tune stay apart: 1 semitone and -30 cents, not a single sum of 70 cents.
    EXPECT_EQ (a.tuneSt, 1);
    EXPECT_NEAR (a.tuneCt, -30.0f, 1e-4);
    // The region gives no volume, so the -6 dB is inherited from the global header. It lands on
    // the element, while the level that comes from panning lands on the sound's own gainDb: 10 *
    // log10 (2) = 3.0103 dB, a factor of the square root of 2.
    EXPECT_NEAR (a.elements.at (0).gainDb, -6.0f, 1e-4);
    EXPECT_NEAR (a.pan, 1.0f, 1e-4);           // hard right: left side silent,
    EXPECT_NEAR (a.gainDb, 3.0103f, 1e-3);     // the right at the constant-power law's level

    const auto& b = *m.soundsOn (65).at (0);
    EXPECT_EQ (b.noteRangeFrom, 60);
    EXPECT_EQ (b.noteRangeTo, 72);
    // An explicit volume=0 must replace the inherited -6. Taking zero to mean "not given" would
    // leave -6 here.
    EXPECT_NEAR (b.elements.at (0).gainDb, 0.0f, 1e-4);

    // amp_veltrack 50: half the decibels of the square law, a linear curve.
    EXPECT_NEAR (m.patch().veloSens, 1.0f, 1e-4);

    // b's release differs from a's: b gives it as its own, a follows the patch.
    EXPECT_FALSE (a.envelope.givesAny());
    EXPECT_NEAR (b.envelope.releaseTime, 0.5f, 1e-6);
    // Each of the two envelopes occurs once, so neither is more common. The patch takes that of a,
    // the first region, whose release is 0 because no header gives it one.
    EXPECT_NEAR (m.patch().envelope.releaseTime, 0.0f, 1e-6);
}

TEST (ImportSfz, ZoneEnvelopesThatDifferFromThePatchsBecomeTheirSoundsOwnStages)
{
    SfzFolder f;
    const auto instrument = f.read ("<group> sample=samples/a.wav ampeg_release=0.2\n"
                                    "<region> key=36\n<region> key=38\n<region> key=40\n"
                                    "<region> key=42 ampeg_release=0.05\n"
                                    "<region> key=49 ampeg_release=2.5 ampeg_decay=3 ampeg_sustain=25\n"
                                    "<region> key=51 ampeg_release=30\n"
                                    "<region> key=60 hivel=64\n<region> key=60 lovel=65 ampeg_release=0.9\n"
                                    "<region> key=62 hivel=40 ampeg_release=0.3\n<region> key=62 lovel=41 hivel=90 ampeg_release=0.6\n"
                                    "<region> key=62 lovel=91 ampeg_release=0.9\n"
                                    "<region> key=64 ampeg_delay=0.5\n");
    const auto m = mapAll (instrument);
    // Four of the twelve zones have release 0.2 and nothing else: keys 36, 38, 40 and the lower
    // layer of key 60. The next most common, release 0.9, occurs twice.
    EXPECT_NEAR (m.patch().envelope.releaseTime, 0.2f, 1e-6) << "the most common envelope is the patch's";

    // The value of a stage that a sound leaves to the patch. No time or level can be negative, so
    // it cannot be mistaken for a real 0.
    constexpr float none = -1.0f;
    struct Case { int key; float decay, sustain, release; };
    // Key 62 has releases 0.3, 0.6 and 0.9 for velocities 0-40, 41-90 and 91-127, one zone each;
    // the middle velocity falls in the second, hence 0.6. At key 60 the middle falls in the layer
    // up to 64, whose 0.2 is the patch's envelope already, so the sound has no stage of its own.
    // ampeg_sustain is a percentage: 25 becomes 0.25.
    const Case cases[] = {
        { 36, none, none, none },
        { 40, none, none, none },
        { 42, none, none, 0.05f },          // only the stage that differs
        { 49, 3.0f, 0.25f, 2.5f },
        { 51, none, none, 20.0f },          // held within the knobs' range
        { 60, none, none, none },           // velocity layers differ: the sound keeps its most common,
        { 62, none, none, 0.6f },           // of as common ones the middle velocity's
        { 64, none, none, none },           // a delay has no stage to go to
    };

    for (const auto& c : cases)
    {
        const auto on = m.soundsOn (c.key);
        // Velocity layers on one key must end up in one sound; that is why keys 60 and 62 have to
        // settle on a single envelope.
        ASSERT_EQ (on.size(), 1u) << c.key;
        const auto& own = on[0]->envelope;
        EXPECT_FLOAT_EQ (own.offsetTime, none) << c.key;
        EXPECT_FLOAT_EQ (own.attackTime, none) << c.key;
        EXPECT_FLOAT_EQ (own.holdTime, none) << c.key;
        EXPECT_NEAR (own.decayTime, c.decay, 1e-6) << c.key;
        EXPECT_NEAR (own.sustainLevel, c.sustain, 1e-6) << c.key;
        EXPECT_NEAR (own.releaseTime, c.release, 1e-6) << c.key;
    }

    EXPECT_FALSE (m.reports ("per-zone envelopes differ")) << m.reportText();
    // The three zones are the 0.9 layer of key 60 and the 0.3 and 0.9 layers of key 62. The four
    // sounds counted in the summary below are keys 42, 49, 51 and 62.
    EXPECT_TRUE (m.reports ("zones of one sound with envelopes of their own: each sound keeps its most common (3 zones differ)")) << m.reportText();
    EXPECT_TRUE (m.reports ("sounds' own envelope times beyond 20 s shortened to 20 s (1 time)")) << m.reportText();
    EXPECT_TRUE (m.reports ("envelope delays of sounds' own envelopes not kept (1 sound)")) << m.reportText();
    EXPECT_TRUE (m.result.summary.joinIntoString ("\n").contains ("4 sounds with envelope stages of their own"))
        << m.result.summary.joinIntoString ("\n");
}

TEST (ImportSfz, DefinesIncludesAndTheirCycles)
{
    SfzFolder f;
    // The two files include each other, so the chain is test.sfz, keys, more and then keys again,
    // where it must stop. Both include paths start at the folder of test.sfz, even though the
    // including file is in parts/. $NAME and $LO are defined in test.sfz and have to reach the
    // included text.
    f.write ("parts/keys.sfzh", "<region> sample=samples/$NAME lokey=$LO hikey=$LO\n#include \"parts/more.sfzh\"\n");
    f.write ("parts/more.sfzh", "<region> sample=samples/c.wav key=70\n#include \"parts/keys.sfzh\"\n");
    const auto instrument = f.read ("#define $NAME b.wav\n#define $LO 40\n#include \"parts/keys.sfzh\"\n");

    const auto m = mapAll (instrument);
    // Exactly two: a second pass through keys.sfzh would repeat the region on key 40, and dropping
    // the whole chain would lose the one on key 70.
    ASSERT_EQ (m.patch().sounds.size(), 2u);
    EXPECT_EQ (m.soundsOn (40).size(), 1u);
    EXPECT_EQ (m.soundsOn (70).size(), 1u);
    EXPECT_TRUE (contains (instrument.warnings, "a cycle")) << instrument.warnings.joinIntoString ("\n");
}

TEST (ImportSfz, PathsStayInsideTheInstrumentsFolder)
{
    struct Case
    {
        const char* region;
        const char* message;
    };

    // The second path goes down into samples and up twice, ending one level above the folder, so
    // it is caught only if backslashes count as separators and the path is judged as a whole, not
    // by how it begins.
    const Case cases[] = { { "<region> sample=../outside.wav", "leaves the instrument's folder" },
                           { "<region> sample=samples\\..\\..\\outside.wav", "leaves the instrument's folder" },
                           { "<region> sample=/etc/passwd", "is absolute" },
                           { "<region> sample=samples/missing.wav", "is missing" },
                           { "#include \"../outside.sfz\"", "leaves the instrument's folder" } };

    for (const auto& c : cases)
    {
        SfzFolder f;
        // The file really exists beside the temporary folder, so the sample cases that leave the
        // folder cannot pass merely because nothing is there. The expected message tells the two
        // refusals apart.
        f.temp.getFolder().getParentDirectory().getChildFile ("outside.wav").replaceWithText ("not audio");
        // The good region follows the bad line, so reading has to go on after a refusal. The count
        // of one below also shows that the refused region is not kept as an empty one.
        const auto instrument = f.read (juce::String (c.region) + "\n<region> sample=samples/a.wav key=60\n");

        EXPECT_TRUE (contains (instrument.warnings, c.message)) << c.region << ": " << instrument.warnings.joinIntoString ("\n");
        ASSERT_EQ (instrument.presets.size(), 1u);
        EXPECT_EQ (instrument.presets[0].regions.size(), 1u) << c.region << ": the good region still imports";
    }
}

TEST (ImportSfz, UnknownOpcodesAreReportedNeverFatal)
{
    SfzFolder f;
    // cutoff and fil_type on one region make one report, counted by zone, whereas an unknown
    // opcode is reported by its name. The skipped curve header is the reader's warning; the other
    // three messages come from the mapping.
    const auto instrument = f.read ("<region> sample=samples/a.wav cutoff=500 fil_type=lpf_2p made_up_opcode=3\n"
                                    "<curve> v000=0\n<region> sample=samples/b.wav key=80 trigger=release\n");
    const auto m = mapAll (instrument);
    EXPECT_EQ (m.patch().sounds.size(), 1u);
    EXPECT_TRUE (m.reports ("filters not kept (1 zone)")) << m.reportText();
    EXPECT_TRUE (m.reports ("opcode made_up_opcode not kept")) << m.reportText();
    EXPECT_TRUE (contains (instrument.warnings, "1 <curve> headers are not read")) << instrument.warnings.joinIntoString ("\n");
    EXPECT_TRUE (m.reports ("trigger=release regions (left out)")) << m.reportText();
}

TEST (ImportSfz, RoundRobinKeySwitchesStereoChokesAndOneShots)
{
    SfzFolder f;
    f.wav ("samples/stereo.wav", 2);
    // The first group lists sequence position 2 before 1, so the expected order a, b comes from
    // seq_position and not from the text. The regions on keys 64, 66 and 67 replace the group's
    // key=62 but inherit its switch range; with no sw_last they belong to both sound sets.
    const auto m = mapAll (f.read (
        "<group> key=60 seq_length=2\n"
        "<region> sample=samples/b.wav seq_position=2\n"
        "<region> sample=samples/a.wav seq_position=1\n"
        "<group> sw_lokey=24 sw_hikey=25 key=62\n"
        "<region> sw_last=24 sample=samples/a.wav\n"
        "<region> sw_last=25 sample=samples/b.wav\n"
        "<region> sample=samples/stereo.wav key=64\n"
        "<region> sample=samples/c.wav key=66 group=1 off_by=1 loop_mode=one_shot\n"
        "<region> sample=samples/a.wav key=67 group=1 off_by=1\n"));

    const auto& p = m.patch();

    // Round robin: one layer, samples in sequence order, cycling (in both sound sets).
    const auto rr = m.soundsOn (60);
    // One sound for each of the two sound sets, not one for each sample. For the same reason the
    // stereo file on key 64 gives 2 x 2 = 4 sounds.
    ASSERT_EQ (rr.size(), 2u);
    ASSERT_EQ (rr[0]->elements.size(), 1u);
    EXPECT_EQ (rr[0]->elements[0].roundRobinType, zp::RoundRobinMode::cycle);
    EXPECT_EQ (rr[0]->elements[0].samples, (std::vector<std::string> { "a", "b" }));

    // Key switches: keys 24 and 25 select sound sets 0 and 1.
    EXPECT_EQ (p.keyswitchRangeFromKey, 24);
    EXPECT_EQ (p.keyswitchRangeToKey, 25);
    ASSERT_EQ (p.keyswitches.size(), 2u);
    // The key is counted from the start of the switch range: 25 - 24 = 1.
    EXPECT_EQ (p.keyswitches[1].key, 1);
    EXPECT_EQ (p.keyswitches[1].parameter, 1);
    const auto switched = m.soundsOn (62);
    ASSERT_EQ (switched.size(), 2u);
    // Each of these regions names its own sw_last, so it appears in one set only: two sounds in
    // all, where an unswitched pair would give four.
    EXPECT_NE (switched[0]->soundSet, switched[1]->soundSet);

    // Stereo: two sounds (in each sound set), hard left and right, on different layer numbers.
    ASSERT_EQ (m.soundsOn (64).size(), 4u);
    std::vector<const SoundConfig*> stereo;

    for (const auto* s : m.soundsOn (64))
        if (s->soundSet == 0)
            stereo.push_back (s);

    ASSERT_EQ (stereo.size(), 2u);
    EXPECT_FLOAT_EQ (stereo[0]->pan, -1.0f);
    EXPECT_FLOAT_EQ (stereo[1]->pan, 1.0f);
    EXPECT_NE (stereo[0]->layer, stereo[1]->layer);
    EXPECT_EQ (stereo[0]->elements[0].samples[0], "stereo L");
    EXPECT_EQ (stereo[1]->elements[0].samples[0], "stereo R");

    // group/off_by: a mono key group over 66-67; one_shot: no release.
    ASSERT_EQ (p.keyGroups.size(), 1u);
    // Both regions are in group 1 and are cut off by group 1, so they silence each other; the
    // range runs from the lowest to the highest of their keys.
    EXPECT_EQ (p.keyGroups[0].rangeFromKey, 66);
    EXPECT_EQ (p.keyGroups[0].rangeToKey, 67);
    EXPECT_TRUE (p.keyGroups[0].mono);
    EXPECT_TRUE (m.soundsOn (66).at (0)->oneShot);
    EXPECT_FALSE (m.soundsOn (67).at (0)->oneShot);
}

TEST (ImportSfz, ParserBoundsAndNoteNames)
{
    // Opcode values keep their spaces; headers and opcodes may share lines.
    const auto parsed = SfzParser::parse ("<region>sample=My Piano C4.wav lokey=c4<region> sample=x.wav /* block\n comment */ key=d#5\n",
                                          "t.sfz", nullptr);
    ASSERT_EQ (parsed.regions.size(), 2u);
    // A value ends where the next word containing = begins, or at a header. So the spaces in the
    // file name stay, while lokey=c4 is an opcode of its own.
    EXPECT_EQ (parsed.regions[0].opcodes.at ("sample"), "My Piano C4.wav");
    EXPECT_EQ (parsed.regions[1].opcodes.at ("key"), "d#5");

    // Bytes that are not UTF-8 become '?', so nothing reads past a broken sequence.
    const auto broken = SfzParser::parse ("<region> sample=a\xf0.wav key=60 x\xff=1\n", "t.sfz", nullptr);
    ASSERT_EQ (broken.regions.size(), 1u);
    // 0xF0 announces a four-byte character, but only that byte is replaced and the ".wav" after it
    // survives. In the literal, the hex escape ends at the dot; a letter from a to f in its place
    // would be read as part of the escape.
    EXPECT_EQ (broken.regions[0].opcodes.at ("sample"), "a?.wav");

    // Names follow (octave + 1) * 12 + step: a-1 is 0 + 9 = 9 and g9 is 120 + 7 = 127. Anything
    // else gives -1, and 128 is refused rather than lowered to 127.
    const std::pair<const char*, int> keys[] = { { "c4", 60 }, { "C#4", 61 }, { "db4", 61 }, { "a-1", 9 }, { "g9", 127 },
                                                 { "127", 127 }, { "128", -1 }, { "h3", -1 }, { "c", -1 }, { "", -1 } };
    for (const auto& [text, key] : keys)
        EXPECT_EQ (parseSfzKey (text), key) << text;

    // An include that always includes a new name stops at the depth limit.
    int loads = 0;
    // The loader answers each name with a text that includes the next number. No name comes twice,
    // so the check for cycles cannot end this and only the depth limit can.
    const auto deep = SfzParser::parse ("#include \"0\"", "top", [&] (const std::string& path, std::string& text, std::string& resolved, std::string&)
    {
        ++loads;
        resolved = path;
        text = "<region> sample=s.wav\n#include \"" + std::to_string (std::stoi (path) + 1) + "\"\n";
        return true;
    });
    // The top text takes up one level itself, so one load fewer than the limit takes place: names
    // 0 to maxIncludeDepth - 2.
    EXPECT_EQ (loads, SfzParser::maxIncludeDepth - 1);
    EXPECT_TRUE (contains (deep.warnings, "nests deeper"));
}

TEST (ImportSfz, LoopsAreKeptOnTheCopiesTheyLoop)
{
    // a.wav holds 2205 frames at 44100 Hz; loop_end names the loop's last frame.
    struct Case
    {
        const char* opcodes;
        std::optional<zp::BinLoop> loop;
    };

    // The stored end is one past the last frame, so 1099 becomes 1100. offset=50 moves both points
    // to the copy's own frames: 100 to 50, 1100 to 1050. A cross-fade of 0.001 s is 44.1 frames,
    // kept as 44; one of 1 s would be 44100 and is held to the 300 frames that precede the loop.
    const Case cases[] = {
        { "loop_mode=loop_continuous loop_start=100 loop_end=1099 loop_crossfade=0.001", zp::BinLoop { 100, 1100, zp::LoopMode::continuous, 44 } },
        { "loop_mode=loop_sustain loop_start=200 loop_end=1999", zp::BinLoop { 200, 2000, zp::LoopMode::sustain, 0 } },
        { "offset=50 loop_mode=loop_continuous loop_start=100 loop_end=1099", zp::BinLoop { 50, 1050, zp::LoopMode::continuous, 0 } },
        { "loop_mode=loop_continuous loop_start=300 loop_end=1099 loop_crossfade=1", zp::BinLoop { 300, 1100, zp::LoopMode::continuous, 300 } },
        { "loop_mode=loop_continuous loop_start=100 loop_end=5000", std::nullopt },   // past the end: reported
        { "end=999 loop_mode=loop_continuous loop_start=100 loop_end=1099", std::nullopt },   // past the copy's end
        { "loop_mode=no_loop loop_start=100 loop_end=1099", std::nullopt },
        { "loop_mode=one_shot loop_start=100 loop_end=1099", std::nullopt },
    };

    SfzFolder f;
    juce::String text;
    int key = 40;

    for (const auto& c : cases)
    {
        // Each case has its own key, counted from 40 in table order. The checking loop counts the
        // same way, so both must start at the same key.
        text << "<region> sample=samples/a.wav key=" << key << " pitch_keycenter=" << key << " " << c.opcodes << "\n";
        ++key;
    }

    const auto m = mapAll (f.read (text));
    key = 40;

    for (const auto& c : cases)
    {
        const auto sounds = m.soundsOn (key++);
        ASSERT_EQ (sounds.size(), 1u) << c.opcodes;
        const auto* s = m.sample (sounds[0]->elements.at (0).samples.at (0));
        ASSERT_NE (s, nullptr) << c.opcodes;
        EXPECT_EQ (s->loop, c.loop) << c.opcodes;
    }

    // The two zones are the loop_end=5000 one, past 2205 frames, and the end=999 one, whose copy
    // has just 1000 frames. Loops switched off by no_loop or one_shot are not errors and are not
    // counted.
    EXPECT_TRUE (m.reports ("loop points past the sample's end or out of order in 2 zones")) << m.reportText();
    EXPECT_FALSE (m.reports ("loops not yet kept")) << m.reportText();

    // Four looped copies, the trimmed unlooped one and one plain copy the last three share.
    ASSERT_EQ (m.result.samples.size(), 6u);
    // The set drops repeated names, so its size must equal the number of samples. The
    // configuration refers to samples by name and Mapped::sample returns the first match, so two
    // copies with one name would hide a wrong loop.
    std::set<std::string> names;

    for (const auto& s : m.result.samples)
        names.insert (s.name);

    EXPECT_EQ (names.size(), 6u) << "names tell the copies apart";
}
