/*
 * Turns a SoundFont 2 or SFZ file into a container and, on request, an editable folder and a text
 * report. The run method reads the source into the import model, picks preset indexes, has the
 * mapper turn them into a setup text and a sample list, and then feeds that one result to the
 * folder and the container in the same order. Both passes cut their audio out of the model through
 * InstrumentMapper::framesOf and advance one shared frame counter for the progress display.
 * Failures are raised as ToolError.
 */
#include "InstrumentImporter.h"

#include "lib/layout/ImportLayout.h"
#include "InstrumentMapper.h"
#include "Sf2Reader.h"
#include "SfzReader.h"

#include "lib/ConsoleProgress.h"
#include "lib/ToolError.h"

#include "samplebin/SampleBinWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace zp
{

namespace
{
// Writes one mono WAV, with the loop carried as WAV metadata. The frames go out in chunks, so the
// integer conversion needs a buffer of 32768 values whatever the sample's length; an empty sample
// gives a file without audio frames.
void writeWav (const juce::File& file, const std::vector<float>& frames, int rate, int bits, const std::optional<zp::BinLoop>& loop)
{
    // FileOutputStream opens an existing file at its end, so an old file has to go first or the
    // new audio would be appended to it.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        throw ToolError (file.getFullPathName() + ": cannot be written");

    // Floats are written as they are; integers left-justified exactly, so the folder packs into
    // the same bytes.
    const auto wavBits = bits == 32 ? 32 : bits;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, wavBits, zp::BinLoop::toWavMetadata (loop), 0));

    if (writer == nullptr)
        throw ToolError (file.getFullPathName() + ": no WAV writer for " + juce::String (bits) + " bits");

    // The writer owns the stream from here on and deletes it. Until the null check above has
    // passed, the unique_ptr must keep it, because a failed createWriterFor leaves ownership with
    // the caller.
    stream.release();
    constexpr size_t chunk = 32768;
    std::vector<int> ints (chunk);

    for (size_t pos = 0; pos < frames.size(); pos += chunk)
    {
        const auto n = std::min (chunk, frames.size() - pos);
        bool ok;

        if (bits == 32)
        {
            // JUCE expects a null pointer after the last channel, hence the second entry here and
            // in the integer branch.
            const float* channel[] = { frames.data() + pos, nullptr };
            ok = writer->writeFromFloatArrays (channel, 1, (int) n);
        }
        else
        {
            // The writer takes integers that fill 32 bits from the top, whatever the file's depth.
            // At 16 bits a frame of 0.5 becomes 1073741824, whose upper half is 16384. The limit
            // matters at full scale: 1.0 gives 2147483648, one more than an int holds. The
            // arithmetic is in double because float cannot represent 2147483647.
            for (size_t i = 0; i < n; ++i)
                ints[i] = (int) juce::jlimit (-2147483648.0, 2147483647.0, std::round ((double) frames[pos + i] * 2147483648.0));

            const int* channel[] = { ints.data(), nullptr };
            ok = writer->write (channel, (int) n);
        }

        if (! ok)
            throw ToolError (file.getFullPathName() + ": write error");
    }
}

// Writes the setup, pictures and WAVs, and collects a manifest entry for each on the way. The
// caller's done counter is advanced by reference, so the container pass that follows goes on
// counting from there.
void writeFolder (const juce::File& folder, const import::Instrument& instrument, const InstrumentMapper::Result& mapped,
                  const std::vector<ImportLayout::Picture>& pictures, ConsoleProgress& progress, juce::int64& done)
{
    if (! folder.createDirectory() || ! folder.getChildFile ("samples").createDirectory())
        throw ToolError (folder.getFullPathName() + ": cannot be created");

    // Byte for byte, so the folder packs into the same container.
    if (! folder.getChildFile ("setup.xml").replaceWithData (mapped.setupXml.data(), mapped.setupXml.size()))
        throw ToolError (folder.getFullPathName() + ": setup.xml cannot be written");

    // A manifest keeps the container's order and the sample names exactly.
    juce::XmlElement pack ("Pack");
    pack.createNewChildElement ("Setup")->setAttribute ("file", "setup.xml");

    for (const auto& p : pictures)
    {
        const auto file = folder.getChildFile (p.name + ".png");

        if (! file.replaceWithData (p.png.getData(), p.png.getSize()))
            throw ToolError (file.getFullPathName() + ": cannot be written");

        // The picture named "background" has an element of its own and needs no name attribute;
        // the others are identified by name.
        auto* e = pack.createNewChildElement (p.name == "background" ? "Background" : "Picture");
        e->setAttribute ("file", p.name + ".png");

        if (p.name != "background")
            e->setAttribute ("name", p.name);
    }

    for (size_t i = 0; i < mapped.samples.size(); ++i)
    {
        const auto& s = mapped.samples[i];
        // The running number keeps files apart when samples share a name, and makes a directory
        // listing follow the container's order: the first sample "Piano" becomes "samples/00001
        // Piano.wav". The manifest entry below stores the name without the number.
        const auto fileName = "samples/" + juce::String (i + 1).paddedLeft ('0', 5) + " " + juce::String::fromUTF8 (s.name.c_str()) + ".wav";
        progress.update (done, "folder: " + fileName);
        writeWav (folder.getChildFile (fileName), InstrumentMapper::framesOf (instrument, s), s.sampleRate, s.bitsPerSample, s.loop);
        done += s.end - s.start;

        auto* e = pack.createNewChildElement ("Sample");
        e->setAttribute ("name", juce::String::fromUTF8 (s.name.c_str()));
        e->setAttribute ("file", fileName);
        e->setAttribute ("bits", s.bitsPerSample);

        // A WAV loop packs as continuous, without a cross-fade; anything else is said here.
        const auto said = zp::BinLoop::toManifestAttributes (s.loop);

        for (const auto& key : said.getAllKeys())
            e->setAttribute (key, said[key]);
    }

    // The manifest goes last, so a failure on any picture or WAV throws before a new pack.xml
    // refers to it.
    if (! pack.writeTo (folder.getChildFile ("pack.xml")))
        throw ToolError (folder.getFullPathName() + ": pack.xml cannot be written");
}
} // namespace

import::Instrument InstrumentImporter::read (const juce::File& source)
{
    if (! source.existsAsFile())
        throw ToolError (source.getFullPathName() + ": no such file");

    if (source.hasFileExtension ("sfz"))
        return SfzReader::read (source);

    // The mapping ends when this function returns, so the Instrument handed back must not point
    // into it.
    juce::MemoryMappedFile mapped (source, juce::MemoryMappedFile::readOnly);

    if (mapped.getData() == nullptr)
        throw ToolError (source.getFullPathName() + ": cannot be read");

    if (! Sf2Reader::looksLikeSoundFont (mapped.getData(), mapped.getSize()))
        throw ToolError (source.getFullPathName() + ": neither a SoundFont 2 file nor an .sfz file");

    // The reader sees only bytes and a base name, so its messages cannot say which file failed;
    // the path is put in front here.
    try
    {
        return Sf2Reader::read (mapped.getData(), mapped.getSize(), source.getFileNameWithoutExtension().toStdString());
    }
    catch (const ToolError& e)
    {
        throw ToolError (source.getFullPathName() + ": " + e.getMessage());
    }
}

// Without choices the order is by bank and program; with choices it is the order in which they
// were given. The mapper creates patches in the order of the returned indexes, so this decides the
// patch order too.
std::vector<int> InstrumentImporter::choosePresets (const import::Instrument& instrument, const juce::StringArray& choices)
{
    std::vector<int> chosen;
    const auto numPresets = (int) instrument.presets.size();

    if (choices.isEmpty())
    {
        // Sound fonts list their presets in any order: import them by bank and program.
        for (int i = 0; i < numPresets; ++i)
            chosen.push_back (i);

        // Stable, so presets with equal bank and program stay in source order. Presets 0:5, 0:0
        // and 128:0 give the indexes 1, 0, 2.
        std::stable_sort (chosen.begin(), chosen.end(), [&] (int a, int b)
        {
            const auto& pa = instrument.presets[(size_t) a];
            const auto& pb = instrument.presets[(size_t) b];
            return std::make_pair (pa.bank, pa.program) < std::make_pair (pb.bank, pb.program);
        });

        return chosen;
    }

    for (const auto& choice : choices)
    {
        int found = -1;
        // Only digits with at least one colon count as BANK:PROGRAM, so "0:5" means bank 0,
        // program 5, while a bare "5" is looked up as a name.
        const auto isNumber = choice.containsChar (':') && choice.containsOnly ("0123456789:");

        // The search stops at the first match, so of several presets with one name the earliest in
        // the source is taken. Names are compared case-sensitively, ignoring spaces at both ends.
        for (int i = 0; i < numPresets && found < 0; ++i)
        {
            const auto& p = instrument.presets[(size_t) i];

            if (isNumber ? (choice.upToFirstOccurrenceOf (":", false, false).getIntValue() == p.bank
                            && choice.fromFirstOccurrenceOf (":", false, false).getIntValue() == p.program)
                         : juce::String::fromUTF8 (p.name.c_str()).trim() == choice.trim())
                found = i;
        }

        // The message lists at most 20 presets, as a large font could hold hundreds.
        if (found < 0)
        {
            juce::StringArray names;

            for (const auto& p : instrument.presets)
                if (names.size() < 20)
                    names.add ("\"" + juce::String::fromUTF8 (p.name.c_str()) + "\" (" + juce::String (p.bank) + ":" + juce::String (p.program) + ")");

            throw ToolError ("no preset " + choice + " in the instrument; it has " + names.joinIntoString (", ")
                             + (numPresets > 20 ? ", ..." : ""));
        }

        // A preset asked for twice, say by name and by number, is taken once, at its first place.
        if (std::find (chosen.begin(), chosen.end(), found) == chosen.end())
            chosen.push_back (found);
    }

    return chosen;
}

InstrumentImporter::Result InstrumentImporter::run (const juce::File& source, const juce::File& output, const Options& options)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // Before anything is read or written: a folder of the user's own work is not written over
    // unless asked to.
    if (const auto& folder = options.folder; folder != juce::File())
    {
        if (folder.existsAsFile())
            throw ToolError (folder.getFullPathName() + ": is a file, not a folder");

        // A missing or empty folder passes. Hidden files count as content too.
        if (folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0 && ! options.overwrite)
            throw ToolError (folder.getFullPathName() + ": is not empty (use --force to write into it)");
    }

    const auto instrument = read (source);
    const auto chosen = choosePresets (instrument, options.presets);

    // Reached only when the source itself has no presets, since a choice that matches nothing has
    // already thrown.
    if (chosen.empty())
        throw ToolError (source.getFullPathName() + ": holds no preset");

    // Only the chosen presets are checked, so a font that also holds compressed samples can still
    // be imported through presets that do not play them.
    for (const auto index : chosen)
        if (const auto& p = instrument.presets[(size_t) index]; ! p.compressedSample.empty())
            throw ToolError (source.getFullPathName() + ": preset \"" + juce::String::fromUTF8 (p.name.c_str())
                             + "\" plays compressed sample \"" + juce::String::fromUTF8 (p.compressedSample.c_str())
                             + "\"; compressed (SF3, Ogg Vorbis) samples are not supported yet: convert the font to an "
                               "uncompressed SoundFont 2 file first");

    const auto mapped = InstrumentMapper::map (instrument, chosen);

    Result result;
    result.numPatches = mapped.numPatches;
    result.numSamples = (int) mapped.samples.size();
    result.summary = mapped.summary;
    result.warnings.addArray (instrument.warnings);
    result.warnings.addArray (mapped.report);

    juce::int64 totalFrames = 0, done = 0;

    for (const auto& s : mapped.samples)
        totalFrames += s.end - s.start;

    const auto pictures = ImportLayout::pictures (instrument.name, mapped.hasKeyswitches);
    // Progress is measured in frames, and with a folder each frame is written twice: 1,000,000
    // frames make a total of 2,000,000, and writeFolder stops at the halfway mark.
    ConsoleProgress progress ("importing", totalFrames * (options.folder != juce::File() ? 2 : 1), options.showProgress);

    if (options.folder != juce::File())
        writeFolder (options.folder, instrument, mapped, pictures, progress, done);

    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", mapped.setupXml);

    for (const auto& p : pictures)
        writer.addEntry (p.name + ".png", p.png);

    // The loop is filed under the sample's index, so samples must be added in mapped order with
    // none left out, or loops would land on the wrong ones.
    for (size_t i = 0; i < mapped.samples.size(); ++i)
    {
        const auto& s = mapped.samples[i];
        progress.update (done, juce::String::fromUTF8 (s.name.c_str()));

        if (s.loop)
            writer.addLoop ((int) i, *s.loop);

        writer.addSample (s.name, s.sampleRate, s.bitsPerSample, InstrumentMapper::framesOf (instrument, s));
        done += s.end - s.start;
    }

    progress.update (done, "writing " + output.getFileName());

    // Checked before the output is touched, so an existing container survives this failure. A
    // requested folder is already complete by now.
    if (writer.getTotalSize() >= (juce::int64) std::numeric_limits<std::int32_t>::max())
        throw ToolError (output.getFullPathName() + ": the container would pass 2 GiB, the most its offsets can address; "
                                                    "choose fewer presets with --preset");

    if (! output.getParentDirectory().createDirectory() || ! writer.writeTo (output))
        throw ToolError (output.getFullPathName() + ": cannot be written");

    progress.finish();
    result.containerBytes = output.getSize();
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    // The container is already on disk here, so a report that cannot be written still throws but
    // leaves the container in place.
    if (options.report != juce::File())
    {
        juce::String text;
        text << "Import of " << source.getFileName() << " into " << output.getFileName() << "\n"
             << "instrument: " << juce::String::fromUTF8 (instrument.name.c_str()) << "\n\n";

        for (const auto& line : result.summary)
            text << line << "\n";

        text << "\n" << (result.warnings.isEmpty() ? "Everything maps." : "What does not map:") << "\n";

        for (const auto& line : result.warnings)
            text << "- " << line << "\n";

        // The flags give UTF-8 without a byte order mark, and line feeds on every platform.
        if (! options.report.replaceWithText (text, false, false, "\n"))
            throw ToolError (options.report.getFullPathName() + ": cannot be written");
    }

    return result;
}

} // namespace zp
