// zp-bin import end to end: the command's output, report and folder, the container the plug-in's
// own verifier accepts, and the pitch of what it plays.

#include "ToolsTestSupport.h"

#include "lib/OfflineRenderer.h"

#include "lib/layout/EditorLayout.h"
#include "lib/layout/EditorPictures.h"

#include "samplebin/SampleBin.h"

#include "support/AudioAnalysis.h"
#include "support/Signals.h"
#include "support/SoundFontBuilder.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

namespace
{
using tools_test::run;

using SF = SoundFontBuilder;

/** The song rendered through the container by the offline renderer, read back; `rate` is its
    sample rate (0 when nothing could be read). */
juce::AudioBuffer<float> renderSong (const juce::File& container, const juce::File& song, const TempFolder& temp, double& rate)
{
    // The render's own result is not looked at here: success is judged by whether the file it
    // wrote can be read back below.
    zp::OfflineRenderer::Options o;
    o.container = container;
    o.midiFile = song;
    o.output = temp.getChildFile ("out.wav");
    o.bitsPerSample = 32;
    o.showProgress = false;
    zp::OfflineRenderer::render (o);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (o.output));
    // Cleared before the reader is checked, so a caller's own old value can't pass for success.
    // Callers assert that `rate` is above zero before they measure the audio, because a failed
    // read returns an empty buffer.
    rate = 0.0;

    if (reader == nullptr)
        return {};

    rate = reader->sampleRate;
    // The buffer takes its channel count and length from the file, so the whole render is read in
    // one call, starting at frame 0 on both sides.
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** The folder the import wrote packs into the very same container. */
void expectFolderPacksInto (const juce::File& folder, const juce::File& container, const TempFolder& temp)
{
    const auto repacked = temp.getChildFile ("repacked.bin");
    const auto pack = run ({ ZP_BIN_TOOL, "pack", folder.getFullPathName(), repacked.getFullPathName(), "--quiet" });
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but
    // carries on with its next line.
    ASSERT_EQ (pack.exitCode, 0) << pack.output;
    juce::MemoryBlock a, b;
    container.loadFileAsData (a);
    repacked.loadFileAsData (b);
    EXPECT_TRUE (tools_test::sameBytes (a, b));
}

/** "Keys": a 440 Hz tone recorded at A4 for soft notes and the same tone marked as recorded at
    A3 for loud ones (so it must sound an octave higher), with a filter; "Kit": one drum. */
juce::File writeFont (const TempFolder& temp)
{
    // Zones name their sample by its position in `font.samples`, so the order of that list
    // matters: 0 is the A4 tone, 1 the one marked A3. The two rates differ as well, so a pitch
    // that ignored the sample's rate would show.
    SoundFontBuilder font;
    SF::Sample a4 { "A4", testsupport::sine (440.0, 44100, 44100), 44100, 69 };
    SF::Sample a3 { "A3 marked", testsupport::sine (440.0, 48000, 48000), 48000, 57 };
    font.samples = { a4, a3 };
    // The layers meet between velocities 63 and 64 without overlap, so a note plays exactly one of
    // them. The filter sits on the soft zone alone, which is why the import is expected to report
    // one zone.
    font.addSimplePreset ("Keys", 0, 0,
                          { { { SF::velRange, SF::range (0, 63) }, { SF::initialFilterFc, 8000 }, { SF::sampleID, 0 } },
                            { { SF::velRange, SF::range (64, 127) }, { SF::sampleID, 1 } } });
    // The drum reuses sample 0, so importing both presets gives two patches but still two samples.
    // Bank 128, program 0 is what `--preset=128:0` selects.
    font.addSimplePreset ("Kit", 128, 0, { { { SF::keyRange, SF::range (36, 36) }, { SF::sampleID, 0 } } });

    const auto file = temp.getChildFile ("font.sf2");
    const auto bytes = font.build();
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros can only be used in functions
    // that return void.
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

juce::File writeSong (const juce::File& file, int key, int velocity, int lengthTicks = 480)
{
    // A single note on channel 1 from tick 0. There is no tempo event, so the MIDI default of 120
    // bpm holds: at 480 ticks per quarter the default length of 480 ticks lasts 0.5 s. The
    // velocity must be 1 to 127, since a note-on with velocity 0 counts as a note-off.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, key), lengthTicks);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    file.deleteFile();   // the stream would append
    // The stream is buffered and is flushed when it goes out of scope, so the song is complete on
    // disk by the time the caller gets the file.
    juce::FileOutputStream out (file);
    EXPECT_TRUE (midi.writeTo (out, 1));
    return file;
}
} // namespace

TEST (ImportCommand, WritesContainerFolderAndReport)
{
    TempFolder temp;
    const auto font = writeFont (temp);
    const auto container = temp.getChildFile ("out.bin"), folder = temp.getChildFile ("folder"), report = temp.getChildFile ("report.txt");

    // One preset is chosen by name and the other by bank and program, so both forms of the option
    // are covered in one run.
    const auto r = run ({ ZP_BIN_TOOL, "import", font.getFullPathName(), container.getFullPathName(), "--preset=Keys",
                          "--preset=128:0", "--folder=" + folder.getFullPathName(), "--report=" + report.getFullPathName() });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("imported 2 patches with 2 samples")) << r.output;
    // The same loss has to show up twice: as a warning in the command's output and as a list item
    // in the report file, each with its own prefix.
    EXPECT_TRUE (r.output.contains ("warning: patch \"Keys\": filters (initialFilterFc/Q) not kept (1 zone)")) << r.output;
    EXPECT_TRUE (report.loadFileAsString().contains ("- patch \"Keys\": filters (initialFilterFc/Q) not kept (1 zone)"))
        << report.loadFileAsString();

    expectFolderPacksInto (folder, container, temp);

    // The plug-in's own verifier activates both patches and plays their sounds.
    const auto verify = run ({ ZP_BIN_TOOL, "verify", container.getFullPathName(), "--strict" });
    EXPECT_EQ (verify.exitCode, 0) << verify.output;
    EXPECT_TRUE (verify.output.contains ("2 of 2 activate; 0 errors, 0 warnings")) << verify.output;
}

TEST (ImportCommand, ImportedNotesSoundAtTheirPitch)
{
    // A5 (81) from each layer: the soft one plays its A4 recording an octave up (880 Hz); the
    // loud one a 440 Hz tone that claims to be A3, so two octaves up (1760 Hz).
    TempFolder temp;
    const auto container = temp.getChildFile ("out.bin");
    // Without `--preset` the whole font is imported, so both velocity layers of "Keys" are in the
    // container.
    ASSERT_EQ (run ({ ZP_BIN_TOOL, "import", writeFont (temp).getFullPathName(), container.getFullPathName(), "--quiet" }).exitCode, 0);

    // Velocity 40 falls in the soft layer (0 to 63) and 120 in the loud one (64 to 127). The first
    // pair spells out its type so that the list's element type can be deduced; the second takes it
    // over.
    for (const auto& [velocity, hz] : { std::pair<int, double> { 40, 880.0 }, { 120, 1760.0 } })
    {
        double rate = 0.0;
        const auto audio = renderSong (container, writeSong (temp.getChildFile ("song.mid"), 81, velocity), temp, rate);
        ASSERT_GT (rate, 0.0);

        // The note is held for 0.5 s, so measuring from 0.1 to 0.4 s keeps clear of both its start
        // and its release.
        const auto f = AudioAnalysis::estimateFrequency (audio, 0, 0.1, 0.4, rate);
        // The error is taken in cents so that one tolerance fits both pitches: 1 cent is about 0.5
        // Hz at 880 Hz and 1 Hz at 1760 Hz. A layer played an octave off would miss by 1200.
        EXPECT_NEAR (1200.0 * std::log2 (f / hz), 0.0, 1.0) << "velocity " << velocity << ": " << f << " Hz";
    }
}

TEST (ImportCommand, LoopsReachTheContainerTheFolderAndTheSound)
{
    // 0.1 s of tone looped three ways: the folder must pack into the same container, and a note
    // held for a second must still sound.
    TempFolder temp;
    // 4410 frames at 44100 Hz make the 0.1 s, so both loop points used below lie inside the
    // sample.
    tools_test::writeAudio (temp.getChildFile ("tone.wav"), { testsupport::storedSine (440.0, 44100, 4410) }, 44100, 16);
    const auto sfz = temp.getChildFile ("loops.sfz");
    sfz.replaceWithText ("<region> sample=tone.wav key=60 pitch_keycenter=60 loop_mode=loop_continuous loop_start=1000 loop_end=3999 loop_crossfade=0.01\n"
                         "<region> sample=tone.wav key=62 pitch_keycenter=62 loop_mode=loop_sustain loop_start=1000 loop_end=3999\n"
                         "<region> sample=tone.wav key=64 pitch_keycenter=64\n");
    const auto container = temp.getChildFile ("out.bin"), folder = temp.getChildFile ("folder");

    const auto r = run ({ ZP_BIN_TOOL, "import", sfz.getFullPathName(), container.getFullPathName(), "--folder=" + folder.getFullPathName() });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_FALSE (r.output.contains ("warning")) << r.output;

    SampleBin bin;
    ASSERT_TRUE (bin.open (container.getFullPathName().toStdString()));
    // The directory has to be read after opening and before the loop records are asked for.
    bin.readDirectory();
    // Collected in a set so that the comparison does not depend on the order in which the
    // container stores its records.
    std::set<std::tuple<int, int, int, int>> loops;

    for (const auto& l : bin.getLoopRecords())
        loops.insert ({ l.start, l.end, l.mode, l.crossFadeFrames });

    // The .sfz `loop_end` names the last frame played, while the container stores the one after
    // it, so 3999 becomes 4000. The crossfade of 0.01 s is 441 frames at 44100 Hz. Mode 1 is the
    // continuous loop and 2 the sustain loop; the third region has no loop and adds no record.
    const std::set<std::tuple<int, int, int, int>> expected { { 1000, 4000, 1, 441 }, { 1000, 4000, 2, 0 } };
    EXPECT_EQ (loops, expected);

    expectFolderPacksInto (folder, container, temp);

    const auto verify = run ({ ZP_BIN_TOOL, "verify", container.getFullPathName(), "--strict" });
    EXPECT_EQ (verify.exitCode, 0) << verify.output;

    double rate = 0.0;
    const auto audio = renderSong (container, writeSong (temp.getChildFile ("song.mid"), 60, 100, 960), temp, rate);   // one second at 120 bpm
    ASSERT_GT (rate, 0.0);
    // The level is measured up to 0.9 s, so the render must be at least that long for the window
    // to lie inside the buffer.
    ASSERT_GT (audio.getNumSamples(), (int) (0.9 * rate));
    // Key 60 plays the tone at its recorded pitch, so without its loop it would end after 0.1 s
    // and this window would be silent.
    EXPECT_GT (AudioAnalysis::rms (audio, 0, 0.5, 0.9, rate), 0.05f) << "the note stops with its sample";
}

TEST (ImportCommand, FailuresSayWhatIsWrong)
{
    TempFolder temp;
    const auto font = writeFont (temp).getFullPathName();
    const auto garbage = temp.getChildFile ("garbage.sf2");
    // Starts like a RIFF file but has the WAVE form type, so the reader must look further than the
    // first four bytes to turn it down.
    garbage.replaceWithText ("RIFF....WAVEfmt ");
    const auto out = temp.getChildFile ("out.bin").getFullPathName();

    struct Case
    {
        juce::StringArray command;
        const char* expected;
    };

    // The first two cases use a good font, so only the choice of preset can fail. The last one
    // leaves out the output path and must get the usage text, with the same exit code as the
    // others.
    const Case cases[] = {
        { { ZP_BIN_TOOL, "import", font, out, "--preset=Organ" }, "no preset Organ in the instrument; it has \"Keys\" (0:0), \"Kit\" (128:0)" },
        { { ZP_BIN_TOOL, "import", font, out, "--preset=3:3" }, "no preset 3:3" },
        { { ZP_BIN_TOOL, "import", garbage.getFullPathName(), out }, "neither a SoundFont 2 file nor an .sfz file" },
        { { ZP_BIN_TOOL, "import", temp.getChildFile ("none.sfz").getFullPathName(), out }, "none.sfz: no such file" },
        { { ZP_BIN_TOOL, "import", font }, "usage: zp-bin import" },
    };

    for (const auto& c : cases)
    {
        const auto r = run (c.command);
        EXPECT_EQ (r.exitCode, 1) << c.command.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.expected)) << c.command.joinIntoString (" ") << "\n" << r.output;
        // The cases share one output path and none of them may create it, so a file left by one
        // would fail the later ones too.
        EXPECT_FALSE (juce::File (out).exists()) << "nothing is written on a failure";
    }
}

TEST (ImportCommand, AFolderThatHoldsFilesIsOnlyWrittenIntoWithForce)
{
    TempFolder temp;
    const auto font = writeFont (temp).getFullPathName();
    const auto out = temp.getChildFile ("out.bin");
    const auto folder = temp.getChildFile ("folder");
    const auto own = folder.getChildFile ("notes.txt");

    struct Case
    {
        const char* what;
        // Runs right before the command and builds the starting state from scratch, because an
        // earlier case may have left a filled folder, or a plain file, at the same path.
        std::function<void()> prepare;
        bool force;
        int exitCode;
        const char* expected;
    };

    // The third and fourth cases start from the same folder and differ in `--force` alone. The
    // last shows the limit of that option: it allows writing into a folder with files in it, but
    // not replacing a file that has the folder's name.
    const Case cases[] = {
        { "no folder yet", [&] { folder.deleteRecursively(); }, false, 0, "imported 2 patches" },
        { "an empty folder", [&] { folder.deleteRecursively(); folder.createDirectory(); }, false, 0, "imported 2 patches" },
        { "a folder holding a file", [&] { folder.deleteRecursively(); folder.createDirectory(); own.replaceWithText ("mine"); }, false, 1,
          "is not empty (use --force to write into it)" },
        { "a folder holding a file, forced", [&] { folder.deleteRecursively(); folder.createDirectory(); own.replaceWithText ("mine"); }, true, 0,
          "imported 2 patches" },
        { "a file where the folder goes", [&] { folder.deleteRecursively(); folder.replaceWithText ("mine"); }, true, 1, "is a file, not a folder" },
    };

    for (const auto& c : cases)
    {
        c.prepare();
        // Removes the container of the case before, so that the existence check below speaks of
        // this run alone.
        out.deleteFile();
        juce::StringArray command { ZP_BIN_TOOL, "import", font, out.getFullPathName(), "--quiet", "--folder=" + folder.getFullPathName() };

        if (c.force)
            command.add ("--force");

        const auto r = run (command);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.what << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.expected)) << c.what << "\n" << r.output;
        EXPECT_EQ (out.existsAsFile(), c.exitCode == 0) << c.what << ": nothing is written on a failure";

        // In the forced case notes.txt is still in the folder, so this also shows that a foreign
        // file does not change what gets packed.
        if (c.exitCode == 0)
            expectFolderPacksInto (folder, out, temp);

        if (own.existsAsFile())
        {
            EXPECT_EQ (own.loadFileAsString(), "mine") << c.what << ": the user's own file stays";
        }
    }
}

TEST (ImportCommand, TheBackgroundSpeaksOfKeySwitchesOnlyWhenThePatchesHaveSome)
{
    // The imported editor is the demo's under the instrument's name, without the demo's note on
    // its own sound sets; the note on the keys that switch sound sets stays only where keys do.
    TempFolder temp;
    tools_test::writeAudio (temp.getChildFile ("tone.wav"), { testsupport::storedSine (440.0, 44100, 4410) }, 44100, 16);

    struct Case
    {
        const char* what;
        const char* sfz;
        bool switches;
    };

    // In the second case both regions sit on key 62, and the last key pressed of 24 and 25 decides
    // which one sounds.
    const Case cases[] = {
        { "no key switches", "<region> sample=tone.wav key=60\n", false },
        { "key switches", "<group> sw_lokey=24 sw_hikey=25 key=62\n<region> sw_last=24 sample=tone.wav\n<region> sw_last=25 sample=tone.wav\n", true },
    };

    for (const auto& c : cases)
    {
        // The file's base name becomes the instrument's name, which is where the subtitle "Organ"
        // expected below comes from.
        const auto sfz = temp.getChildFile ("Organ.sfz");
        sfz.replaceWithText (c.sfz);
        const auto container = temp.getChildFile ("out.bin");
        const auto r = run ({ ZP_BIN_TOOL, "import", sfz.getFullPathName(), container.getFullPathName(), "--quiet" });
        ASSERT_EQ (r.exitCode, 0) << c.what << "\n" << r.output;

        // Made anew for each case, because the captions are erased in place through the reference.
        auto expected = zp::EditorLayout::create();
        auto& captions = expected.captions;
        // Captions that mention the piano go in both cases; those on switching keys or sound sets
        // go only when the patch has no key switches.
        const auto aboutSoundSets = [&] (const zp::EditorLayout::Caption& caption)
        {
            return caption.text.containsIgnoreCase ("piano")
                || (! c.switches && (caption.text.containsIgnoreCase ("keys switch") || caption.text.containsIgnoreCase ("sound sets")));
        };
        const auto before = captions.size();
        captions.erase (std::remove_if (captions.begin(), captions.end(), aboutSoundSets), captions.end());
        // Guards the test itself: if the demo's captions were reworded, the filter would miss them
        // and the expected picture would be wrong. The count reports that directly instead of
        // leaving a bare mismatch of pictures.
        ASSERT_EQ (before - captions.size(), c.switches ? 1u : 3u) << c.what << ": the demo's notes are where they were";
        expected.subtitle = "Organ";

        const auto scan = zp::ContainerScan::of (container);
        const auto* background = scan.findLast (zp::ContainerScan::Kind::background);
        ASSERT_NE (background, nullptr) << c.what;
        // Compares the encoded PNG bytes, so the expected picture must go through the same drawing
        // and encoding as the import's; one caption too many or too few is enough to differ.
        EXPECT_TRUE (tools_test::sameBytes (scan.readPayload (*background), zp::EditorPictures::toPng (zp::EditorPictures::background (expected)))) << c.what;
    }
}

TEST (ImportCommand, CompressedSamplesAreRefusedNotReadAsNoise)
{
    TempFolder temp;
    const auto out = temp.getChildFile ("out.bin"), folder = temp.getChildFile ("folder");

    // "Keys" plays an ordinary sample, "Ogg" one marked compressed when the case says so.
    struct Case
    {
        const char* what;
        // `compressed` marks the "ogg" sample only. `oddSampleChunk` leaves the sample data at an
        // odd length without the pad byte RIFF asks for, so the reader has to find the chunk that
        // follows all the same.
        bool compressed, oddSampleChunk;
        const char* preset;   ///< nullptr: all presets
        int exitCode;
        const char* expected;
    };

    const char* refusal = "font.sf2: preset \"Ogg\" plays compressed sample \"ogg\"; compressed (SF3, Ogg Vorbis) samples are not supported yet";
    // A compressed sample stops the import only if a chosen preset plays it: with "Keys" alone the
    // same font imports with one patch and one sample. The last case has the odd chunk without
    // compression, to show that the missing pad byte is no reason to refuse.
    const Case cases[] = {
        { "compressed", true, false, nullptr, 1, refusal },
        { "compressed, odd sample data without its pad byte", true, true, nullptr, 1, refusal },
        { "compressed, chosen among others", true, false, "--preset=Ogg", 1, refusal },
        { "compressed, but only the other preset chosen", true, true, "--preset=Keys", 0, "imported 1 patches with 1 samples" },
        { "odd sample data without its pad byte", false, true, nullptr, 0, "imported 2 patches with 2 samples" },
    };

    for (const auto& c : cases)
    {
        SoundFontBuilder font;
        SF::Sample ogg { "ogg", testsupport::sine (440.0, 44100, 4410), 44100, 69 };
        // Has to be set before the next line, which copies the sample into the font. "pcm" must
        // stay first there, since the presets refer to the samples as 0 and 1.
        ogg.compressed = c.compressed;
        font.samples = { { "pcm", testsupport::sine (440.0, 44100, 4410), 44100, 69 }, ogg };
        font.oddSampleChunk = c.oddSampleChunk;
        font.addSimplePreset ("Keys", 0, 0, { { { SF::sampleID, 0 } } });
        font.addSimplePreset ("Ogg", 0, 1, { { { SF::sampleID, 1 } } });
        const auto file = temp.getChildFile ("font.sf2");
        const auto bytes = font.build();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // Both outputs are cleared for each case, so the checks at the end see only what this run
        // wrote. A filled folder would also be refused, as the command is run without `--force`.
        out.deleteFile();
        folder.deleteRecursively();

        juce::StringArray command { ZP_BIN_TOOL, "import", file.getFullPathName(), out.getFullPathName(), "--folder=" + folder.getFullPathName() };

        if (c.preset != nullptr)
            command.add (c.preset);

        const auto r = run (command);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.what << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.expected)) << c.what << "\n" << r.output;
        EXPECT_EQ (out.exists(), c.exitCode == 0) << c.what;
        EXPECT_EQ (folder.exists(), c.exitCode == 0) << c.what;
    }
}
