// The offline renderer: length and pitch of what it writes, streamed patches rendered exactly
// like the same patch played from memory, and clear failures for bad input.

#include "ToolsTestSupport.h"

#include "lib/OfflineRenderer.h"
#include "lib/ToolError.h"
#include "lib/WavChunkWriter.h"

#include "support/AudioAnalysis.h"
#include "support/TempFolder.h"

#include <limits>

using namespace tools_test;

namespace
{
// Builds small containers and MIDI pieces in a temporary folder, renders them through
// OfflineRenderer::render and measures the WAV files that come out. toneContainer and twoNotePiece
// supply the input, openWav and readWav bring the output back as a reader or a float buffer, and
// toolErrorOf turns a failed render into its message. Expected frame counts and pitches follow by
// hand from the notes, tempos and sample length, so changing one of those means recomputing the
// numbers in the tests. The last test leaves the renderer out and compares WavChunkWriter's bytes
// with those of JUCE's own WAV writer.
constexpr int sampleRate = 44100;

/** Two patches over the same 5-second 440 Hz tone: one streams it from disk, one keeps it in
    memory; the pictures given come first. */
juce::File toneContainer (const TempFolder& temp, const std::vector<std::pair<std::string, juce::MemoryBlock>>& pictures = {},
                          const char* fileName = "tone.bin")
{
    // Note 69 is the centre note, so it plays the stored tone at 440 Hz, and note 81, twelve
    // semitones higher, plays it at 880 Hz.
    const std::string sound = "<Sound name=\"Tone\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"69\"/>";
    const std::string envelope = "<AHDSREnvelope releaseTime=\"0.01\"/>";
    // The order of the patches matters: Memory has index 0 and is what a render with no patch
    // chosen uses, while Streamed has index 1. Apart from the name, the Dfd element is their only
    // difference.
    const std::string configuration =
        "<Instrument><Sounds><Sound name=\"Tone\"><SoundElement velocityRangeFrom=\"0\" velocityRangeTo=\"1\" sample=\"tone\"/>"
        "</Sound></Sounds><Patches>"
        "<Patch name=\"Memory\"><Setup numVoices=\"4\" veloSens=\"0\"/>" + envelope + "<Sounds>" + sound + "</Sounds></Patch>"
        "<Patch name=\"Streamed\"><Setup numVoices=\"4\" veloSens=\"0\"/>" + envelope
        + "<Dfd dfd=\"1\" preloadFrames=\"4096\" loadFrames=\"2048\" loadAtFramesLeft=\"1024\" numRingBuffers=\"8\"/>"
          "<Sounds>" + sound + "</Sounds></Patch></Patches></Instrument>";

    zp::SampleBinWriter w;

    // Pictures go in ahead of the configuration and the sample, so the first one is at byte 0, the
    // offset the damaged-picture cases expect in the message.
    for (const auto& [name, bytes] : pictures)
        w.addEntry (name, bytes);

    w.addEntry ("setup.xml", configuration);
    w.addSample ("tone", sampleRate, 16, testsupport::storedSine (440.0, sampleRate, 5 * sampleRate, 0.5f, 16));
    const auto file = temp.getChildFile (fileName);
    EXPECT_TRUE (w.writeTo (file));
    return file;
}

/** Track 0: 120 bpm, then 60 bpm from beat 2. Track 1: A4 for beats 0-2 (1 s), A5 for beat
    2-3 (1 s). The last event lies at 2 s. */
juce::File twoNotePiece (const TempFolder& temp)
{
    juce::MidiMessageSequence tempo, notes;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    // Tick 960 is beat 2 at 480 ticks a beat, reached after 1 s at 500000 microseconds a beat; the
    // last 480 ticks take another second at 1000000. Were this change ignored, the piece would end
    // at 1.5 s and the render would have 88200 frames instead of 110250.
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960);
    notes.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 69), 960);
    notes.addEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100), 960);
    notes.addEvent (juce::MidiMessage::noteOff (1, 81), 1440);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (tempo);
    midi.addTrack (notes);

    const auto file = temp.getChildFile ("two.mid");
    // JUCE's FileOutputStream appends to a file that already exists, so the piece needs a name not
    // yet used in its folder.
    juce::FileOutputStream out (file);
    EXPECT_TRUE (midi.writeTo (out, 1));
    return file;
}

// The reader owns the stream; the true argument makes JUCE delete the stream when the file cannot
// be read as WAV, and the result is then null.
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    auto reader = openWav (file);
    EXPECT_NE (reader, nullptr);
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// Returns an empty string when the render succeeds, which contains none of the expected texts, so
// a missing failure is noticed too. Exceptions of other types pass through and fail the test.
juce::String toolErrorOf (const OfflineRenderer::Options& o)
{
    try
    {
        OfflineRenderer::render (o);
    }
    catch (const ToolError& e)
    {
        return e.getMessage();
    }

    return {};
}
} // namespace

TEST (Render, LengthAndPitchFollowTheFileAndItsTempoChanges)
{
    TempFolder temp;
    OfflineRenderer::Options o;
    o.container = toneContainer (temp);
    o.midiFile = twoNotePiece (temp);
    o.output = temp.getChildFile ("out.wav");
    // 300 does not divide the 110250 frames: 367 whole blocks leave 150 frames, so the exact
    // length also covers a partial last block.
    o.blockSize = 300;
    o.tailSeconds = 0.5;
    o.bitsPerSample = 32;
    o.showProgress = false;

    const auto result = OfflineRenderer::render (o);
    EXPECT_EQ (result.frames, 110250);   // (2 s + 0.5 s) * 44.1 kHz
    EXPECT_EQ (result.numNotes, 2);
    EXPECT_EQ (result.patchName, "Memory");

    auto reader = openWav (o.output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 110250);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_TRUE (reader->usesFloatingPointData);

    const auto audio = readWav (o.output);
    // The window runs from 0.1 s to 0.9 s, inside the first note and clear of its attack and
    // release. The next line does the same for the second note, from 1.1 s to 1.9 s, on the other
    // channel.
    EXPECT_NEAR (AudioAnalysis::estimateFrequency (audio.getReadPointer (0) + 4410, 35280, 44100.0), 440.0, 0.01);
    EXPECT_NEAR (AudioAnalysis::estimateFrequency (audio.getReadPointer (1) + 48510, 35280, 44100.0), 880.0, 0.02);
    EXPECT_LT (audio.getMagnitude (0, 100000, 10250), 1.0e-4f);   // both notes released before the tail ends

    // At another output rate the tone keeps its pitch (within a cent: the voice's read position
    // is a float, which rounds a non-integer step a little).
    o.sampleRate = 48000.0;
    EXPECT_EQ (OfflineRenderer::render (o).frames, 120000);
    const auto at48k = readWav (o.output);
    EXPECT_EQ (at48k.getNumSamples(), 120000);
    // The tolerance is 0.264 Hz, about one cent at 440 Hz. The voice here advances 44100 / 48000 =
    // 0.91875 sample frames per output frame, whereas at 44100 Hz the step is exactly 1.
    EXPECT_NEAR (AudioAnalysis::estimateFrequency (at48k.getReadPointer (0) + 4800, 38400, 48000.0), 440.0, 440.0 * 0.0006);
    o.sampleRate = 44100.0;

    // Depths: 16 and 24 bits integer.
    for (int bits : { 16, 24 })
    {
        o.bitsPerSample = bits;
        // Renders over the same out.wav as before; the length check below would fail if the old
        // audio were kept and the new appended.
        OfflineRenderer::render (o);
        auto r = openWav (o.output);
        ASSERT_NE (r, nullptr);
        EXPECT_EQ ((int) r->bitsPerSample, bits);
        EXPECT_FALSE (r->usesFloatingPointData);
        EXPECT_EQ (r->lengthInSamples, 110250);
    }
}

// Offline rendering waits for every ring load, so streaming changes nothing in the output.
// Enabled once the voices stream from disk.
TEST (Render, StreamedPatchRendersExactlyLikeTheSameToneFromMemory)
{
    TempFolder temp;
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 69), 4 * 960);   // 2 s at the default 120 bpm
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (notes);
    const auto piece = temp.getChildFile ("held.mid");
    {
        // The inner scope closes the stream, so the piece is complete on disk before a render
        // opens it.
        juce::FileOutputStream out (piece);
        ASSERT_TRUE (midi.writeTo (out, 1));
    }

    OfflineRenderer::Options o;
    o.container = toneContainer (temp);
    o.midiFile = piece;
    o.tailSeconds = 0.2;
    o.bitsPerSample = 32;
    o.blockSize = 256;
    o.showProgress = false;

    o.patch = "Memory";   // by name
    o.output = temp.getChildFile ("memory.wav");
    OfflineRenderer::render (o);

    o.patch = "1";   // "Streamed", by index
    o.output = temp.getChildFile ("streamed.wav");
    EXPECT_EQ (OfflineRenderer::render (o).patchName, "Streamed");

    const auto fromMemory = readWav (temp.getChildFile ("memory.wav"));
    const auto streamed = readWav (temp.getChildFile ("streamed.wav"));
    ASSERT_EQ (fromMemory.getNumSamples(), streamed.getNumSamples());

    // 2 s of tone, far past the 4096 preloaded frames: many ring halves were loaded.
    int firstDifference = -1;

    // Samples are compared for exact equality, and the search stops at the first difference so
    // that the message can name its frame. The held note lasts 88200 frames; beyond the 4096
    // preloaded ones, that takes about 41 loads of 2048 frames.
    for (int i = 0; i < streamed.getNumSamples() && firstDifference < 0; ++i)
        if (streamed.getSample (0, i) != fromMemory.getSample (0, i))
            firstDifference = i;

    EXPECT_EQ (firstDifference, -1) << "the streamed render differs from frame " << firstDifference;
    EXPECT_NEAR (AudioAnalysis::estimateFrequency (streamed.getReadPointer (0) + 8192, 70000, 44100.0), 440.0, 0.2);
    // Two silent renders would also be equal, so this checks that the tone still sounds shortly
    // before the note ends at frame 88200.
    EXPECT_GT (streamed.getMagnitude (0, 80000, 4000), 0.1f);
}

TEST (Render, BadInputsFailWithOneClearMessage)
{
    TempFolder temp;
    const auto container = toneContainer (temp);
    const auto piece = twoNotePiece (temp);
    const auto garbage = temp.getChildFile ("garbage.mid");
    garbage.replaceWithText ("MThd but not really a MIDI file");
    const auto notContainer = temp.getChildFile ("garbage.bin");
    notContainer.replaceWithText ("nothing here");

    // Pictures the plug-in cannot show: cut short, alone or behind a good one of the same name.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 4, 4, true), png);
    // A PNG has an 8-byte signature, then a header chunk with 8 bytes of length and type and 13 of
    // data. 27 bytes therefore end inside the header's data, 2 bytes short, while the signature is
    // still intact.
    const juce::MemoryBlock good (png.getData(), png.getDataSize()), cut (png.getData(), 27);
    const auto damagedKnob = toneContainer (temp, { { "knob.png", cut } }, "knob.bin");
    const auto hiddenKnob = toneContainer (temp, { { "knob.png", cut }, { "knob.png", good } }, "hidden.bin");
    // The good picture comes first here, so the damaged one is not at byte 0 and its case expects
    // only the name.
    const auto damagedBackground = toneContainer (temp, { { "knob.png", good }, { "background.png", cut } }, "background.bin");

    struct Case
    {
        const char* what;
        std::function<void (OfflineRenderer::Options&)> change;
        const char* expected;
    };

    const Case cases[] = {
        { "missing container", [&] (auto& o) { o.container = temp.getChildFile ("none.bin"); }, "none.bin: no such file" },
        { "missing piece", [&] (auto& o) { o.midiFile = temp.getChildFile ("none.mid"); }, "none.mid: no such file" },
        { "not MIDI", [&] (auto& o) { o.midiFile = garbage; }, "not a standard MIDI file" },
        { "not a container", [&] (auto& o) { o.container = notContainer; }, "holds no playable patch" },
        { "unknown patch", [&] (auto& o) { o.patch = "Organ"; }, "no patch \"Organ\"; the container has: 0 \"Memory\", 1 \"Streamed\"" },
        { "patch index too high", [&] (auto& o) { o.patch = "2"; }, "no patch \"2\"" },
        { "patch index far too high", [&] (auto& o) { o.patch = "99999999999"; }, "no patch \"99999999999\"" },
        { "odd depth", [&] (auto& o) { o.bitsPerSample = 20; }, "output depth 20" },
        { "no rate", [&] (auto& o) { o.sampleRate = 0.0; }, "sample rate" },
        { "tiny blocks", [&] (auto& o) { o.blockSize = 1; }, "block size" },
        { "output in a missing folder", [&] (auto& o) { o.output = temp.getChildFile ("no/such/out.wav"); }, "no such folder" },
        { "damaged picture", [&] (auto& o) { o.container = damagedKnob; }, "picture \"knob.png\" (at byte 0): damaged PNG file" },
        { "damaged picture behind a good one", [&] (auto& o) { o.container = hiddenKnob; }, "picture \"knob.png\" (at byte 0): damaged PNG file" },
        { "damaged background", [&] (auto& o) { o.container = damagedBackground; }, "picture \"background.png\"" },
    };

    for (const auto& c : cases)
    {
        // Options are built afresh for each case, so that the one change made below is the only
        // thing wrong with them.
        OfflineRenderer::Options o;
        o.container = container;
        o.midiFile = piece;
        o.output = temp.getChildFile ("out.wav");
        o.showProgress = false;
        c.change (o);

        const auto error = toolErrorOf (o);
        EXPECT_TRUE (error.contains (c.expected)) << c.what << ": \"" << error << "\"";
        // A failed render must leave no output file behind. The cases share one folder, so a
        // leftover would also make the later cases fail here.
        EXPECT_FALSE (temp.getChildFile ("out.wav").exists()) << c.what;
    }
}

TEST (Render, ChunkedWavOutputHasTheFrameworksBytesToTheBit)
{
    // Samples that meet every branch of the conversion: beyond full scale, exactly at it, just
    // inside it, halfway between two integer steps, zeros of both signs, infinities, NaN and
    // noise; the odd counts leave a few samples after the last group of four the conversion takes.
    juce::Random random (7);
    std::vector<float> samples = { -1.5f, -1.0f, -0.99999994f, 1.0f, 0.99999994f, 2.0f, -0.0f, 0.0f,
                                   0.5f / 32768.0f, -1.5f / 32768.0f, 1.0e-30f,
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                   0.5f / 2147483647.0f, -2.5f / 2147483647.0f };

    // The noise spans -1.2 to 1.2, so part of it clips. The fixed seed gives both writers and
    // every run the same 5000 values, which make 2500 stereo frames.
    while (samples.size() < 5000)
        samples.push_back (random.nextFloat() * 2.4f - 1.2f);

    // With 7-frame blocks the 2500 frames end in a block of a single frame. With chunks of 4096
    // frames no chunk ever fills, so that case depends on the final flush.
    struct Case { int bits, blockSize, chunkFrames; };
    const Case cases[] = {
        { 16, 7, 21 }, { 24, 7, 21 }, { 32, 7, 21 },   // chunks of whole blocks
        { 16, 512, 512 }, { 24, 100, 4096 },
    };

    for (const auto& c : cases)
    {
        auto writeWav = [&] (bool chunked)
        {
            // The writer takes over this stream and deletes it when it goes, so the bytes have to
            // be copied into result before the inner scope ends.
            auto* bytes = new juce::MemoryOutputStream();
            juce::MemoryBlock result;
            {
                std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (bytes, 44100.0, 2, c.bits, {}, 0));
                EXPECT_NE (writer, nullptr);
                WavChunkWriter output (*writer, 2, c.chunkFrames);
                const auto total = (int) samples.size() / 2;

                for (int start = 0; start < total; start += c.blockSize)
                {
                    const auto n = std::min (c.blockSize, total - start);
                    juce::AudioBuffer<float> block (2, n);

                    for (int i = 0; i < n; ++i)
                        for (int ch = 0; ch < 2; ++ch)
                            block.setSample (ch, i, samples[(size_t) (2 * (start + i) + ch)]);

                    if (chunked)
                    {
                        auto view = output.nextBlock (n);

                        for (int ch = 0; ch < 2; ++ch)
                            view.copyFrom (ch, 0, block, ch, 0, n);

                        EXPECT_TRUE (output.commit (n));
                    }
                    else
                    {
                        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, n));
                    }
                }

                EXPECT_TRUE (output.flush());
                // Flushing makes JUCE's WAV writer rewrite the header with the final length. It
                // has to follow output.flush(), which may still hand frames to the writer, and
                // precede the copy.
                writer->flush();
                result = bytes->getMemoryBlock();
            }
            return result;
        };

        const auto framework = writeWav (false), chunked = writeWav (true);
        // The samples alone take 5000 * bits / 8 bytes, 10000 at 16 bits. A larger file holds a
        // header as well, so two empty results cannot pass as equal.
        EXPECT_GT (framework.getSize(), samples.size() * (size_t) c.bits / 8) << c.bits << " bits";
        EXPECT_TRUE (framework == chunked) << c.bits << " bits, blocks of " << c.blockSize << ", chunks of " << c.chunkFrames;
    }
}
