/*
 * Unpacks a container into a folder of plain files with a manifest that describes them. extract()
 * first scans the container and checks the target folder, then writes the configuration, the
 * background, the pictures and the samples, adding a manifest element for each file as it goes,
 * and saves the manifest last. The scan supplies entries and sample records, while the audio
 * itself comes from SampleBin, the two being matched by index. A failed write throws and ends the
 * run; a sample that cannot be read is noted in the result and passed over.
 */
#include "ContainerExtractor.h"

#include "ConsoleProgress.h"
#include "ContainerScanner.h"
#include "ToolError.h"

#include "samplebin/SampleBin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <set>

namespace
{
/** A file name for an arbitrary byte name: legal, unique, and recognisable. */
juce::String fileNameFor (const std::string& name, std::set<juce::String>& taken, const juce::String& extension)
{
    auto base = juce::File::createLegalFileName (juce::String::fromUTF8 (name.data(), (int) name.size()))
                    .replaceCharacters ("/\\", "__").trim();

    if (base.isEmpty() || base == "." || base == "..")
        base = "sample";

    base = base.substring (0, 100);
    auto candidate = base;

    // Names are compared in lower case because some file systems ignore case: after "Knob", the
    // name "knob" becomes "knob_2". The number goes on after the cut to 100 characters, so long
    // names with the same beginning still differ.
    for (int n = 2; taken.count (candidate.toLowerCase()) > 0; ++n)
        candidate = base + "_" + juce::String (n);

    taken.insert (candidate.toLowerCase());
    return candidate + extension;
}

/** Names that XML can carry as they are; others go as hexadecimal bytes. */
bool isPlainText (const std::string& name)
{
    if (! juce::CharPointer_UTF8::isValidString (name.data(), (int) name.size()))
        return false;

    // The cast matters where char is signed: without it the bytes of a non-ASCII UTF-8 character
    // would be negative and count as control characters.
    for (auto c : name)
        if ((unsigned char) c < 0x20)
            return false;

    return true;
}

// The attribute keeps the exact name even where fileNameFor() had to alter it for the disk. In the
// hexadecimal form the bytes follow each other without spaces: "a" and a byte 1 give "6101".
void setName (juce::XmlElement& e, const std::string& name)
{
    if (isPlainText (name))
        e.setAttribute ("name", juce::String::fromUTF8 (name.data(), (int) name.size()));
    else
        e.setAttribute ("nameHex", juce::String::toHexString (name.data(), (int) name.size(), 0));
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        throw ToolError (file.getFullPathName() + ": cannot be written");
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& frames, int numFrames, int sampleRate, int bits,
               const juce::StringPairArray& metadata)
{
    // FileOutputStream appends to a file that exists, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        throw ToolError (file.getFullPathName() + ": cannot be written");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, bits, metadata, 0));

    if (writer == nullptr)
        throw ToolError (file.getFullPathName() + ": no WAV writer for " + juce::String (bits) + " bits at "
                         + juce::String (sampleRate) + " Hz");

    // Released only after the null check: when no writer is made, the stream still belongs to the
    // unique_ptr, which closes and frees it.
    stream.release();   // the writer owns it now

    // Destroying the writer on return completes a WAV file without frames.
    if (numFrames == 0)
        return;

    const auto* src = frames.getReadPointer (0);
    bool ok = true;

    if (bits == 32)
    {
        ok = writer->writeFromFloatArrays (&src, 1, numFrames);
    }
    else
    {
        // The readers deliver value / 2^(bits-1); scaling back by 2^31 gives JUCE's left-justified
        // integers exactly. (JUCE's own float conversion scales by 2^31 - 1 and would round some
        // values one step down.)
        std::vector<int> ints ((size_t) numFrames);

        // A 16-bit sample of 1 is read as 1/32768 and becomes 65536, which is 1 shifted up by 16
        // bits. The limit catches +1.0, whose scaled value is one more than an int can hold.
        for (int i = 0; i < numFrames; ++i)
            ints[(size_t) i] = (int) juce::jlimit (-2147483648.0, 2147483647.0, std::round ((double) src[i] * 2147483648.0));

        // JUCE expects the channel list to end with a null pointer.
        const int* channels[] = { ints.data(), nullptr };
        ok = writer->write (channels, numFrames);
    }

    if (! ok)
        throw ToolError (file.getFullPathName() + ": write error");
}
} // namespace

ExtractResult ContainerExtractor::extract (const juce::File& container, const juce::File& folder, bool overwrite, bool showProgress)
{
    const auto scan = ContainerScan::of (container);

    if (! scan.hasSampleDirectory)
        throw ToolError (container.getFullPathName() + ": not a readable container: "
                         + (scan.problems.isEmpty() ? juce::String ("no sample directory") : scan.problems[0]));

    if (folder.existsAsFile())
        throw ToolError (folder.getFullPathName() + ": is a file, not a folder");

    // With `overwrite` the folder is not emptied: files are replaced one by one, and those this
    // run does not write stay where they are.
    if (folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0 && ! overwrite)
        throw ToolError (folder.getFullPathName() + ": is not empty (use --force to write into it)");

    if (! folder.createDirectory() || ! folder.getChildFile ("samples").createDirectory())
        throw ToolError (folder.getFullPathName() + ": cannot be created");

    ExtractResult result;
    juce::XmlElement manifest ("Pack");
    // Reserves the base names of the files written beside the pictures, so a picture with the key
    // "background" becomes "background_2.png" and cannot replace the real background.
    std::set<juce::String> taken { "setup", "background", "pack" };

    if (const auto* setup = scan.findLast (ContainerScan::Kind::configuration))
    {
        auto bytes = scan.readPayload (*setup);
        // Built with an explicit size, so that a zero byte inside the payload is kept and can be
        // found.
        const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        const auto length = text.find ('\0');   // the plug-in reads up to a zero byte

        if (length != std::string::npos)
            bytes.setSize (length);

        writeBytes (folder.getChildFile ("setup.xml"), bytes);
        manifest.createNewChildElement ("Setup")->setAttribute ("file", "setup.xml");
    }

    if (const auto* background = scan.findLast (ContainerScan::Kind::background))
    {
        writeBytes (folder.getChildFile ("background.png"), scan.readPayload (*background));
        manifest.createNewChildElement ("Background")->setAttribute ("file", "background.png");
        ++result.numPictures;
    }

    // Each key once, with the picture that wins (the last stored under it), in first-seen order.
    std::set<std::string> pictureKeys;

    for (const auto& e : scan.entries)
    {
        // If "knob" is stored twice, its first entry fixes the place in the manifest, findLast()
        // supplies the bytes of the second, and the second entry is skipped here.
        if (e.kind != ContainerScan::Kind::picture || ! pictureKeys.insert (e.pictureKey).second)
            continue;

        if (const auto* winner = scan.findLast (ContainerScan::Kind::picture, e.pictureKey))
        {
            const auto fileName = fileNameFor (e.pictureKey, taken, ".png");
            writeBytes (folder.getChildFile (fileName), scan.readPayload (*winner));
            auto* p = manifest.createNewChildElement ("Picture");
            setName (*p, e.pictureKey);
            p->setAttribute ("file", fileName);
            ++result.numPictures;
        }
    }

    // Samples through the library's own reader, one at a time.
    SampleBin bin;

    if (! bin.open (container.getFullPathName().toStdString()))
        throw ToolError (container.getFullPathName() + ": cannot be opened");

    bin.readDirectory();
    auto& entries = bin.getSamples();
    std::set<juce::String> sampleFiles;
    juce::int64 totalBytes = 0, doneBytes = 0;

    // A record with a negative size counts as nothing, so it cannot pull the total down.
    for (const auto& s : scan.samples)
        totalBytes += juce::jmax ((juce::int64) 0, s.dataBytes());

    ConsoleProgress progress ("extracting", totalBytes, showProgress);

    // Index i must mean the same sample in both lists, and in getLoop() below; the shorter list
    // sets the end.
    for (size_t i = 0; i < scan.samples.size() && i < entries.size(); ++i)
    {
        const auto& s = scan.samples[i];
        progress.update (doneBytes, juce::String (s.name));

        if (! scan.isSampleReadable (s))
        {
            result.skipped.add ("\"" + juce::String (s.name) + "\": its record cannot be read (see zp-bin verify)");
            continue;
        }

        auto& entry = entries[i];
        bin.loadSample (entry);

        // A buffer shorter than the record says would make writeWav() read past its end; surplus
        // frames are harmless, as only lengthInFrames are written.
        if (entry.buffer == nullptr || entry.buffer->getNumSamples() < s.lengthInFrames)
        {
            bin.unloadSamples();
            result.skipped.add ("\"" + juce::String (s.name) + "\": could not be loaded");
            continue;
        }

        // Samples have a set of names of their own because they go into their own folder: one
        // called "setup" can stay "setup.wav".
        const auto fileName = "samples/" + fileNameFor (s.name, sampleFiles, ".wav");
        const auto loop = bin.getLoop ((int) i);
        writeWav (folder.getChildFile (fileName), entry.buffer->toFloatBuffer(), s.lengthInFrames, s.sampleRate, s.bitsPerSample,
                  zp::BinLoop::toWavMetadata (loop));
        // Must come after writeWav(), which reads the loaded buffer; unloading in each round keeps
        // the samples from piling up in memory.
        bin.unloadSamples();

        auto* e = manifest.createNewChildElement ("Sample");
        setName (*e, s.name);
        e->setAttribute ("file", fileName);

        // A WAV loop packs as continuous, without a cross-fade; anything else is said here.
        const auto said = zp::BinLoop::toManifestAttributes (loop);

        for (const auto& key : said.getAllKeys())
            e->setAttribute (key, said[key]);

        // Skipped samples do not get here, so the bar may stop short of the end until finish()
        // fills it.
        doneBytes += s.dataBytes();
        ++result.numSamples;
    }

    progress.finish();

    // An exception thrown earlier means that no new manifest was written, though some of the files
    // may be there.
    if (! manifest.writeTo (folder.getChildFile ("pack.xml")))
        throw ToolError (folder.getChildFile ("pack.xml").getFullPathName() + ": cannot be written");

    return result;
}
