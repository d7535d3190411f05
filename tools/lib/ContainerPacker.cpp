/*
 * Builds a container file from a validated plan. pack() hands everything to one SampleBinWriter in
 * the order configuration, background, pictures, samples, and writes the output in a single step
 * at the end. Files that cannot be read and pictures that do not decode stop it with ToolError,
 * while doubtful configuration text and unusable loops only add to `warnings`.
 */
#include "ContainerPacker.h"

#include "ConsoleProgress.h"
#include "PictureCheck.h"
#include "ToolError.h"
#include "XmlErrorLocator.h"

#include "samplebin/SampleBinWriter.h"

#include <limits>

namespace
{
juce::MemoryBlock loadBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        throw ToolError (file.getFullPathName() + ": cannot be read");

    return bytes;
}

juce::MemoryBlock loadPicture (const juce::File& file)
{
    auto bytes = loadBytes (file);

    // Tested before decoding, so that an empty file is reported as empty rather than as a bad PNG.
    if (bytes.isEmpty())
        throw ToolError (file.getFullPathName() + ": is empty");

    // A picture the plug-in cannot decode would be a hazard in every copy of the container.
    if (const auto check = PictureCheck::of (bytes); ! check.ok)
        throw ToolError (file.getFullPathName() + ": " + check.problem + " (pictures must be PNG files)");

    return bytes;
}
} // namespace

PackResult ContainerPacker::pack (const PackPlan& plan, const juce::File& output,
                                  bool showProgress, juce::StringArray& warnings)
{
    plan.validate();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    PackResult result;
    zp::SampleBinWriter writer;

    auto setupBytes = loadBytes (plan.setup);
    const std::string setupText (static_cast<const char*> (setupBytes.getData()), setupBytes.getSize());

    if (setupText.find ('\0') != std::string::npos)
        warnings.add (plan.setup.getFullPathName() + ": holds a zero byte; the plug-in reads the text only up to it");

    // Even a fatal XML error is only reported: the configuration is packed as it stands.
    for (const auto& p : XmlErrorLocator::check (setupText))
        warnings.add (plan.setup.getFullPathName() + ":" + juce::String (p.line) + ":" + juce::String (p.column) + ": "
                      + (p.fatal ? "error: " : "warning: ") + p.message);

    writer.addEntry ("setup.xml", setupBytes);

    if (plan.background != juce::File())
        writer.addEntry ("background.png", loadPicture (plan.background));

    for (const auto& p : plan.pictures)
    {
        writer.addEntry (p.name + ".png", loadPicture (p.file));
        ++result.numPictures;
    }

    juce::int64 totalSourceBytes = 0;

    // The bar counts bytes of source files, not of packed audio. The importer reports the same
    // file sizes in sourceBytes, so the two add up to the same total.
    for (const auto& s : plan.samples)
        totalSourceBytes += s.file.getSize();

    ConsoleProgress progress ("packing", totalSourceBytes, showProgress);
    const AudioFileImporter importer;
    juce::int64 dataBytes = (juce::int64) setupBytes.getSize();

    for (const auto& s : plan.samples)
    {
        progress.update (result.sourceBytes, juce::String (s.name));

        const auto audio = importer.read (s.file, s.channels, s.bitsOverride);
        // Size as stored, not as held in memory: 44100 frames at 16 bits make 88200 bytes, though
        // each frame is a float here.
        const auto bytes = (juce::int64) audio.frames.size() * (audio.bitsPerSample / 8);

        // Added up before the sample reaches the writer, so a container that grows too large fails
        // before any output is written.
        dataBytes += bytes + (juce::int64) s.name.size() + 24;

        // Sample offsets are signed 32-bit: the whole container must stay below 2 GiB.
        if (dataBytes >= (juce::int64) std::numeric_limits<std::int32_t>::max())
            throw ToolError (s.file.getFullPathName() + ": the container would pass 2 GiB, the most its offsets can address");

        if (audio.loop)
        {
            auto loop = *audio.loop;
            // The plan's mode wins if it has one, otherwise the file's own stays. Cross-fade and
            // curve always come from the plan, because the importer only supplies the positions
            // and a mode.
            loop.mode = s.loopMode.value_or (loop.mode);
            loop.crossFadeFrames = s.loopCrossFade;
            loop.curve = s.loopCurve;
            // numSamples still is the index of the sample about to be added. Both the record and
            // addLoop() rely on that, so the count may go up only at the end of the round.
            const zp::LoopRecord record { result.numSamples, loop.start, loop.end, (std::int32_t) loop.mode, loop.crossFadeFrames,
                                      (std::int32_t) loop.curve };

            // A loop the plug-in would drop is left out here, with the reason.
            if (const auto problem = zp::LoopEntry::problem (record, (std::int64_t) audio.frames.size()); ! problem.empty())
                warnings.add (s.file.getFullPathName() + ": " + juce::String (problem) + "; the loop is left out");
            else
                writer.addLoop (result.numSamples, loop);
        }

        // Reached with or without a loop: a rejected loop does not cost the sample.
        writer.addSample (s.name, audio.sampleRate, audio.bitsPerSample, audio.frames);
        result.sourceBytes += audio.sourceBytes;
        result.audioBytes += bytes;
        ++result.numSamples;
    }

    progress.update (totalSourceBytes, "writing " + output.getFileName());

    // The output path is first touched here, so an error in any step above leaves an existing
    // container as it was.
    if (! output.getParentDirectory().createDirectory() || ! writer.writeTo (output))
        throw ToolError (output.getFullPathName() + ": cannot be written");

    progress.finish();

    // Taken from the finished file, so it covers everything the writer stored, not just the audio.
    result.containerBytes = output.getSize();
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return result;
}
