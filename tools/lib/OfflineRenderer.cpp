/*
 * Renders a MIDI file to a stereo WAV by driving the plug-in processor block by block. render()
 * checks the options, gets the timed events from loadMidiFile(), builds the processor on the
 * container's folder, selects one patch and then passes each processed block to a WavChunkWriter.
 * The order matters: the patch is selected before the processor is prepared, and the temporary
 * file replaces the target only once the last chunk is flushed and the writer is closed. Failures
 * found on the way leave as ToolError.
 */
#include "OfflineRenderer.h"

#include "ConsoleProgress.h"
#include "ContainerFolder.h"
#include "ContainerScanner.h"
#include "ToolError.h"
#include "ToolLoadingReporter.h"
#include "WavChunkWriter.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <ctime>
#include <set>
#include <string>
#include <utility>

namespace zp
{

namespace
{
/** The plug-in decodes the container's pictures through its own guarded decoder and keeps one
    that does not decode as a null picture. Only a null picture, or a name given twice (the later
    entry replaces the earlier one unseen), calls for the whole check, which decodes every picture
    a second time: the pictures of an imported instrument took an eighth of a short render. */
bool mayHoldDamagedPictures (const ContainerScan& scan, SampleBin& bin)
{
    // Pictures met so far, by kind and key. Backgrounds are entered with an empty key, so a second
    // background entry counts as a duplicate.
    std::set<std::pair<ContainerScan::Kind, std::string>> seen;

    for (const auto& e : scan.entries)
    {
        // An entry without a payload is passed over even if it is a picture: it neither counts as
        // a duplicate nor calls for the check.
        if (e.payloadSize <= 0 || (e.kind != ContainerScan::Kind::background && e.kind != ContainerScan::Kind::picture))
            continue;

        const auto background = e.kind == ContainerScan::Kind::background;

        // insert() reports false when the pair is already there: with the keys knob, dial, knob
        // the third entry returns true.
        if (! seen.insert ({ e.kind, background ? std::string() : e.pictureKey }).second)
            return true;

        // The lambda tests the pointer before the image, so a key the bin does not know counts
        // like a null picture.
        if (background ? bin.getBackgroundImage().isNull() : [&] { const auto* p = bin.findImage (e.pictureKey); return p == nullptr || p->isNull(); }())
            return true;
    }

    return false;
}
} // namespace

juce::MidiMessageSequence OfflineRenderer::loadMidiFile (const juce::File& file, double& endSeconds)
{
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        throw ToolError (path + ": no such file");

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        throw ToolError (path + ": cannot be opened");

    juce::MidiFile midi;

    // The second argument has JUCE match note-ons with note-offs in each track. A file that parses
    // but holds no track is refused as well.
    if (! midi.readFrom (stream, true) || midi.getNumTracks() == 0)
        throw ToolError (path + ": not a standard MIDI file");

    // The conversion below divides by this value, so zero must be refused first. Negative values
    // denote SMPTE time and pass.
    if (midi.getTimeFormat() == 0)
        throw ToolError (path + ": a time division of 0 ticks per quarter note");

    // Has to precede the merge: the conversion works on the MidiFile and its tempo events, and the
    // merged copy would otherwise hold bare ticks.
    midi.convertTimestampTicksToSeconds();

    juce::MidiMessageSequence merged;

    // addSequence() keeps the result sorted by time, which the block loop in render() relies on.
    for (int t = 0; t < midi.getNumTracks(); ++t)
        merged.addSequence (*midi.getTrack (t), 0.0);

    // The merged events are copies without their note-off links, so the pairs are matched again.
    merged.updateMatchedPairs();
    endSeconds = 0.0;

    for (const auto* e : merged)
    {
        const auto t = e->message.getTimeStamp();

        // A day of music is plenty; beyond that the file is broken (or hostile).
        if (! std::isfinite (t) || t < 0.0 || t > 86400.0)
            throw ToolError (path + ": an event lies at an impossible time (" + juce::String (t) + " s)");

        // Meta events count too, so a late text event lengthens the rendering. A file without
        // events leaves 0, and only the tail is rendered.
        endSeconds = juce::jmax (endSeconds, t);
    }

    return merged;
}

// The decibel conversion has a floor of -120, so silence prints as -120.0 instead of minus
// infinity; a peak of 0.5 prints as -6.0.
juce::String OfflineRenderer::Result::summary() const
{
    juce::String s;
    s << "rendered " << juce::String (audioSeconds, 2) << " s of audio (" << frames << " frames, patch \"" << patchName
      << "\", " << numNotes << " notes) in " << juce::String (wallSeconds, 2) << " s wall time, "
      << juce::String (cpuSeconds, 2) << " s CPU (after " << juce::String (loadSeconds, 2) << " s loading): speed "
      << juce::String (speed(), 1)
      << " audio seconds per CPU second; peak " << juce::String (juce::Decibels::gainToDecibels (peak, -120.0f), 1) << " dBFS";
    return s;
}

OfflineRenderer::Result OfflineRenderer::render (const Options& o)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (! (o.sampleRate >= 8000.0 && o.sampleRate <= 384000.0))
        throw ToolError ("sample rate " + juce::String (o.sampleRate) + " Hz is outside 8000 to 384000");

    // The block size also sets the chunk size below: 512 gives 32 blocks or 16384 frames, 5000
    // gives 3 blocks or 15000 frames.
    if (o.blockSize < 16 || o.blockSize > 8192)
        throw ToolError ("block size " + juce::String (o.blockSize) + " is outside 16 to 8192");

    if (! (o.tailSeconds >= 0.0 && o.tailSeconds <= 600.0))
        throw ToolError ("tail of " + juce::String (o.tailSeconds) + " s is outside 0 to 600");

    if (o.bitsPerSample != 16 && o.bitsPerSample != 24 && o.bitsPerSample != 32)
        throw ToolError ("output depth " + juce::String (o.bitsPerSample) + ": use 16, 24 or 32 (float)");

    double endSeconds = 0.0;
    const auto sequence = loadMidiFile (o.midiFile, endSeconds);

    const ContainerFolder folder (o.container, o.configurationOverride);
    ToolLoadingReporter reports;
    reports.forwarding = false;   // held back until it is clear which patch is wanted

    const auto loadStart = juce::Time::getMillisecondCounterHiRes();

    // The folder and the reporter are declared earlier, so they are destroyed after the processor
    // that was given them.
    SimpleSamplerComponentAudioProcessor processor (folder.getFolder(), &reports);

    // A picture the plug-in cannot show stops the rendering, as it would stop an instrument builder.
    if (o.container.existsAsFile())
        if (const auto scan = ContainerScan::of (o.container); mayHoldDamagedPictures (scan, processor.getSampleBin()))
            if (const auto damaged = scan.damagedPictures(); ! damaged.isEmpty())
                throw ToolError (o.container.getFullPathName() + ": " + damaged[0] + " (the plug-in cannot show it: replace the picture)");
    auto& config = processor.getInstrumentConfig();
    const auto numPatches = (int) config.patches.size();

    // Messages not about activation matter whichever patch is chosen and go out now. The
    // activation ones wait until the index is known.
    for (const auto& e : reports.errors)
        if (! ToolLoadingReporter::isActivationReport (e))
            reports.toStderr.report (e);

    if (numPatches == 0)
        throw ToolError (o.container.getFullPathName() + ": the container holds no playable patch"
                         + (reports.errors.empty() ? juce::String() : juce::String (" (see the messages above)")));

    auto index = 0;

    if (o.patch.isNotEmpty())
    {
        // A number (not too long to be one) is an index; anything else a name.
        const auto isIndex = o.patch.containsOnly ("0123456789");
        // Nine digits always fit an int; a longer run of digits becomes -1 and is refused below. A
        // patch whose name is all digits can therefore be reached only by its index.
        index = isIndex ? (o.patch.length() <= 9 ? o.patch.getIntValue() : -1) : config.findPatchIndex (o.patch.toStdString());

        if (index < 0 || index >= numPatches)
        {
            juce::StringArray names;

            for (int i = 0; i < numPatches; ++i)
                names.add (juce::String (i) + " \"" + juce::String (config.patches[(size_t) i].name) + "\"");

            throw ToolError ("no patch \"" + o.patch + "\"; the container has: " + names.joinIntoString (", "));
        }
    }

    // Activation messages gathered during construction are shown only if patch 0 is wanted; for
    // another patch they would mislead.
    if (index == 0)
    {
        for (const auto& e : reports.errors)
            if (ToolLoadingReporter::isActivationReport (e))
                reports.toStderr.report (e);
    }

    reports.forwarding = true;
    processor.setCurrentProgram (index);

    // The switch returns nothing, so its success is read from what is current afterwards.
    const auto* patch = processor.getCurrentPatch();

    if (patch == nullptr || patch->name != config.patches[(size_t) index].name)
        throw ToolError ("patch " + juce::String (index) + " \"" + juce::String (config.patches[(size_t) index].name)
                         + "\" could not be activated (see the messages above)");

    // Written to a temporary file first, so a failure never leaves half a WAV behind.
    if (o.output.isDirectory())
        throw ToolError (o.output.getFullPathName() + ": is a folder");

    if (! o.output.getParentDirectory().isDirectory())
        throw ToolError (o.output.getParentDirectory().getFullPathName() + ": no such folder");

    // The temporary file lies beside the target and is deleted by its destructor if an exception
    // ends the rendering. The writer is declared after it, so it closes the file first.
    juce::TemporaryFile temp (o.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());

        if (! stream->openedOk())
            throw ToolError (o.output.getFullPathName() + ": cannot be written");

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), o.sampleRate, 2, o.bitsPerSample, {}, 0));

        if (writer == nullptr)
            throw ToolError (o.output.getFullPathName() + ": no WAV writer for these settings");

        // The writer owns the stream from here on. Releasing it before the null check would leak
        // it on failure; keeping it would delete it twice.
        stream.release();
    }

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (o.sampleRate, o.blockSize);
    processor.prepareToPlay (o.sampleRate, o.blockSize);

    Result result;
    result.loadSeconds = (juce::Time::getMillisecondCounterHiRes() - loadStart) / 1000.0;
    result.patchName = juce::String (patch->name);
    // Rounded up so that a started frame is kept: 3.00001 s at 44100 Hz is 132300.441, hence
    // 132301 frames.
    result.frames = (juce::int64) std::ceil ((endSeconds + o.tailSeconds) * o.sampleRate);
    result.audioSeconds = (double) result.frames / o.sampleRate;

    // isNoteOn() does not count a note-on of velocity 0, which stands for a note-off.
    for (const auto* e : sequence)
        result.numNotes += e->message.isNoteOn() ? 1 : 0;

    // Blocks are collected into chunks of about 16384 frames for the WAV writer.
    WavChunkWriter output (*writer, 2, o.blockSize * juce::jmax (1, 16384 / o.blockSize));
    juce::MidiBuffer midi;
    ConsoleProgress progress ("rendering", result.frames, o.showProgress);
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto cpuStart = std::clock();
    int next = 0;
    const auto numEvents = sequence.getNumEvents();

    for (juce::int64 start = 0; start < result.frames; start += o.blockSize)
    {
        // The last block takes the remainder: 1000 frames at a block size of 512 make blocks of
        // 512 and 488.
        const auto n = (int) juce::jmin ((juce::int64) o.blockSize, result.frames - start);
        midi.clear();

        // The index runs on across blocks. The first event at or past the block's end stops the
        // scan and is looked at again in the next block.
        for (; next < numEvents; ++next)
        {
            const auto& m = sequence.getEventPointer (next)->message;
            // Rounded to the nearest frame. An event at frame 600 falls in the block starting at
            // 512 and gets offset 88.
            const auto position = (juce::int64) std::llround (m.getTimeStamp() * o.sampleRate);

            if (position >= start + n)
                break;

            // Meta events are left out: the tempo changes are already contained in the times.
            if (! m.isMetaEvent())
                midi.addEvent (m, (int) juce::jmax ((juce::int64) 0, position - start));
        }

        // The last block may be shorter: a buffer of its own length, as a host would pass.
        auto view = output.nextBlock (n);
        view.clear();
        processor.processBlock (view, midi);

        for (int c = 0; c < 2; ++c)
            result.peak = juce::jmax (result.peak, view.getMagnitude (c, 0, n));

        if (! output.commit (n))
            throw ToolError (o.output.getFullPathName() + ": write error (disk full?)");

        progress.update (start + n);
    }

    // Writes out what the last, possibly part-filled chunk still holds.
    if (! output.flush())
        throw ToolError (o.output.getFullPathName() + ": write error (disk full?)");

    result.cpuSeconds = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    result.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    progress.finish();
    processor.releaseResources();
    // Deleting the writer completes the WAV header and closes the file, which must happen before
    // it takes the target's place.
    writer.reset();

    if (! temp.overwriteTargetFileWithTemporary())
        throw ToolError (o.output.getFullPathName() + ": cannot be written");

    return result;
}

} // namespace zp
