#include "SampleBin.h"

#include <algorithm>

#include "BinAudioFormat.h"
#include "BinAudioFormatReader.h"
#include "PictureDecoder.h"

#include <cstring>
#include <limits>

namespace
{
    // A directory record is at least its name length and four numbers.
    constexpr juce::int64 minRecordBytes = 5 * 4;

    juce::File resolvePath (const std::string& path)
    {
        const auto text = juce::String::fromUTF8 (path.data(), (int) path.size());

        if (juce::File::isAbsolutePath (text))
            return juce::File (text);

        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    juce::int64 bytesLeft (juce::InputStream& in, juce::int64 totalLength)
    {
        return juce::jmax ((juce::int64) 0, totalLength - in.getPosition());
    }

    /** Reads n bytes that are known to be there. */
    bool readExactly (juce::InputStream& in, void* dest, juce::int64 n)
    {
        return n == 0 || in.read (dest, (int) n) == (int) n;
    }

    /** The most frames a file of this size could hold for the entry, so that nothing derived from
        lengthInFrames is ever larger than the file itself. */
    std::int32_t boundLength (const SampleEntry& entry, juce::int64 totalLength)
    {
        const juce::int64 bytesPerValue = juce::jmax (1, (int) entry.bitsPerSample / 8);
        const juce::int64 mostFrames = juce::jmin ((juce::int64) std::numeric_limits<std::int32_t>::max(),
                                                   totalLength / (bytesPerValue * juce::jmax (1, (int) entry.numChannels)));
        return (std::int32_t) juce::jlimit ((juce::int64) 0, mostFrames, (juce::int64) entry.lengthInFrames);
    }
}

SampleBin::SampleBin() = default;

SampleBin::~SampleBin()
{
    unloadSamples();
}

bool SampleBin::open (const std::string& newPath)
{
    path = newPath;

    if (newPath.empty())
        return false;

    file = resolvePath (newPath);
    stream = std::make_unique<juce::FileInputStream> (file);

    // A folder opens as a stream on some systems but holds no entries.
    if (! stream->openedOk() || ! file.existsAsFile())
    {
        stream.reset();
        return false;
    }

    return true;
}

void SampleBin::readDirectory()
{
    ready = false;
    loopRecords.clear();
    loops.clear();

    if (stream == nullptr)
        return;

    auto& in = *stream;
    const auto totalLength = in.getTotalLength();

    if (! in.setPosition (0))
        return;

    auto nameLength = in.readInt();

    while (nameLength > 0)
    {
        if (in.getPosition() >= totalLength)
            return;

        // A name that runs past the end of the file is a cut or corrupt container.
        if ((juce::int64) nameLength > bytesLeft (in, totalLength))
            return;

        std::string name ((size_t) nameLength, '\0');

        if (! readExactly (in, name.data(), nameLength))
            return;

        name.resize (std::strlen (name.c_str()));

        if (name == "samples")
        {
            readSampleDirectory (totalLength);
            resolveLoops();
            return;
        }

        const auto size = in.readInt();

        if (size > 0)
        {
            // A payload that runs past the end stores nothing and ends the sequence.
            if ((juce::int64) size > bytesLeft (in, totalLength))
                return;

            if (name == "background.png" || (name.size() >= 4 && name.find (".png") != std::string::npos)
                || name == "setup.xml" || name == zp::LoopEntry::name)
            {
                juce::MemoryBlock payload ((size_t) size);

                if (! readExactly (in, payload.getData(), size))
                    return;

                if (name == "background.png")
                    backgroundImage = zp::PictureDecoder::decode (payload.getData(), payload.getSize());
                else if (name == zp::LoopEntry::name)
                    loopRecords = zp::LoopEntry::decode (payload.getData(), payload.getSize());
                else if (name.size() >= 4 && name.find (".png") != std::string::npos)
                    images[name.substr (0, name.find (".png"))] = zp::PictureDecoder::decode (payload.getData(), payload.getSize());
                else
                    configurationText.assign (static_cast<const char*> (payload.getData()),
                                              strnlen (static_cast<const char*> (payload.getData()), payload.getSize()));
            }
            else if (! in.setPosition (in.getPosition() + size))
            {
                return;
            }
        }

        nameLength = in.readInt();
    }
}

void SampleBin::readSampleDirectory (juce::int64 totalLength)
{
    auto& in = *stream;

    // A cut count is a cut container, not an empty one.
    if (bytesLeft (in, totalLength) < 4)
        return;

    const auto count = in.readInt();

    if (count > 0)
        samples.reserve (samples.size() + (size_t) juce::jmin ((juce::int64) count, bytesLeft (in, totalLength) / minRecordBytes));

    for (std::int32_t i = 0; i < count; ++i)
    {
        if (bytesLeft (in, totalLength) < minRecordBytes)
            return;

        const auto nameLength = in.readInt();

        // A negative name length, or a record that runs past the end, marks a corrupt directory:
        // the container stays not ready rather than playing from half a directory.
        if (nameLength < 0 || (juce::int64) nameLength + 4 * 4 > bytesLeft (in, totalLength))
            return;

        SampleEntry entry;
        entry.name.resize ((size_t) nameLength);

        if (! readExactly (in, entry.name.data(), nameLength))
            return;

        entry.sampleRate = in.readInt();
        entry.lengthInFrames = in.readInt();
        entry.bitsPerSample = in.readInt();
        entry.dataOffset = in.readInt();
        entry.numChannels = 1;
        entry.lengthInFrames = boundLength (entry, totalLength);
        samples.push_back (std::move (entry));
    }

    ready = true;
}

void SampleBin::resolveLoops()
{
    loops.assign (samples.size(), std::nullopt);

    for (const auto& r : loopRecords)
    {
        if (r.sampleIndex < 0 || (size_t) r.sampleIndex >= samples.size())
            continue;

        auto& slot = loops[(size_t) r.sampleIndex];

        if (slot.has_value() || ! zp::LoopEntry::problem (r, samples[(size_t) r.sampleIndex].lengthInFrames).empty())
            continue;

        slot = zp::BinLoop { r.start, r.end, (zp::LoopMode) r.mode, r.crossFadeFrames, zp::BinLoop::curveOf (r.curve) };
    }
}

std::optional<zp::BinLoop> SampleBin::getLoop (int sampleIndex) const noexcept
{
    if (sampleIndex < 0 || (size_t) sampleIndex >= loops.size())
        return std::nullopt;

    return loops[(size_t) sampleIndex];
}

bool SampleBin::loadConfigurationFromFile (const std::string& filePath)
{
    if (filePath.empty())
        return false;

    const auto f = resolvePath (filePath);

    if (! f.existsAsFile() || f.getSize() > maxConfigurationFileBytes)
        return false;

    juce::FileInputStream in (f);

    if (! in.openedOk())
        return false;

    juce::MemoryBlock bytes;

    if (in.readIntoMemoryBlock (bytes, maxConfigurationFileBytes) == 0)
        return false;

    configurationText = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()).toStdString();
    return true;
}

bool SampleBin::loadBackgroundFromFile (const std::string& filePath)
{
    if (filePath.empty())
        return false;

    const auto f = resolvePath (filePath);

    if (! f.existsAsFile())
        return false;

    backgroundImage = zp::PictureDecoder::decodeFile (f);
    return true;
}

juce::Image* SampleBin::findImage (const std::string& name)
{
    const auto it = images.find (name);
    return it != images.end() ? &it->second : nullptr;
}

SampleEntry* SampleBin::findSample (const std::string& name)
{
    for (auto& entry : samples)
        if (entry.name == name)
            return &entry;

    return nullptr;
}

void SampleBin::loadSample (SampleEntry& entry, bool mayStream)
{
    if (entry.buffer != nullptr && (mayStream || ! entry.streamed))
        return;

    entry.buffer.reset();

    const int length = juce::jmax (0, (int) entry.lengthInFrames);
    int frames = length;
    BinAudioFormat format (&entry);

    entry.streamed = false;
    entry.reader.reset();

    if (mayStream && streamedLoading.has_value()
        && streamsWith (length, streamedLoading->preloadFrames, streamedLoading->loadFrames))
    {
        entry.reader.reset (format.createMemoryMappedReader (file));

        // Streaming reads later frames from the mapping; when part of the sample is not in the
        // file the mapped reader could only fail there, so such a sample is loaded whole and
        // reads as zeros where the file ends.
        if (entry.reader != nullptr && entry.reader->mapEntireFile() && entry.reader->isWholeSampleMapped())
        {
            entry.streamed = true;
            frames = streamedLoading->preloadFrames;
        }
        else
        {
            entry.reader.reset();
        }
    }

    const int numChannels = juce::jlimit (1, 2, (int) entry.numChannels);
    entry.buffer = std::make_unique<zp::SampleFrames> (zp::SampleFrames::formatFor (entry.bitsPerSample), numChannels, frames);

    std::unique_ptr<BinAudioFormatReader> reader (stream != nullptr ? format.createReaderFor (stream.get(), false) : nullptr);

    if (reader == nullptr)
    {
        entry.buffer->clear();
        return;
    }

    // Straight from the file's bytes into the stored depth: each frame is written once, and a
    // 16-bit sample touches half the memory a float copy would.
    reader->readStored (*entry.buffer, 0, 0, frames);
}

void SampleBin::unloadSamples()
{
    for (auto& entry : samples)
    {
        entry.buffer.reset();
        entry.reader.reset();
        entry.streamed = false;
    }
}

zp::SampleFrames::Format SampleBin::widestStoredFormat() const noexcept
{
    auto widest = zp::SampleFrames::Format::int8;

    for (const auto& entry : samples)
        if (entry.isDecodable()
            && zp::SampleFrames::bytesPerValue (zp::SampleFrames::formatFor (entry.bitsPerSample)) > zp::SampleFrames::bytesPerValue (widest))
            widest = zp::SampleFrames::formatFor (entry.bitsPerSample);

    return widest;
}
