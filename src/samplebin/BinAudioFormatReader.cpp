/*
 * Copies a sample's frames from a stream into the framework's 32-bit words (readSamples) or into
 * buffers at the stored depth (readStored). Both first work out how many requested frames lie
 * before the sample's end, zero the others and send the rest through readInChunks. That helper
 * seeks once, fills the scratch buffer piece by piece and hands each piece to a BinSampleDecoder
 * call. The stream's position and the scratch buffer are shared state, so one read must finish
 * before another starts on the same stream or reader.
 */
#include "BinAudioFormatReader.h"

#include "BinAudioFormat.h"
#include "BinSampleDecoder.h"
#include "SampleFrames.h"
#include "SampleEntry.h"

BinAudioFormatReader::BinAudioFormatReader (juce::InputStream* sharedStream, const SampleEntry* e)
    : juce::AudioFormatReader (nullptr, BinAudioFormat::formatName),
      stream (sharedStream),
      entry (e)
{
    if (entry != nullptr)
    {
        sampleRate = (double) entry->sampleRate;
        // Clamped before the unsigned conversion, because -1 would turn into 4294967295.
        bitsPerSample = (unsigned int) juce::jmax (0, (int) entry->bitsPerSample);
        lengthInSamples = entry->lengthInFrames;
        numChannels = (unsigned int) juce::jmax (0, (int) entry->numChannels);
        usesFloatingPointData = entry->bitsPerSample == 32;
    }
    else
    {
        // With a length of -1 no frame from 0 on is available, so both read methods zero the
        // request and return before they use the entry.
        lengthInSamples = -1;
        numChannels = 0;
    }
}

BinAudioFormatReader::~BinAudioFormatReader() = default;

bool BinAudioFormatReader::isValid() const noexcept
{
    return entry != nullptr && entry->isDecodable();
}

bool BinAudioFormatReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                        juce::int64 startSampleInFile, int numSamples)
{
    // Also lowers numSamples to the frames left, which can be negative: with a length of 1000, 20
    // frames from 990 leave 10, and from 1005 leave -5.
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    const int frameBytes = entry != nullptr ? entry->getBytesPerFrame() : 0;

    // Nothing decodable, or nothing to read from: the frames are silence, never stale memory.
    if (frameBytes <= 0 || stream == nullptr)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destSamples[ch] != nullptr)
                juce::zeromem (destSamples[ch] + startOffsetInDestBuffer, sizeof (int) * (size_t) numSamples);

        return true;
    }

    readInChunks (startSampleInFile, numSamples, [&] (const std::uint8_t* bytes, int chunk)
    {
        zp::BinSampleDecoder::decodeFrames (bytes, (int) bitsPerSample, (int) numChannels,
                                        destSamples, numDestChannels, startOffsetInDestBuffer, chunk);
        // Each chunk starts at the front of the scratch buffer again, so the destination offset
        // must advance; capturing it by reference carries it from chunk to chunk.
        startOffsetInDestBuffer += chunk;
    });

    return true;
}

void BinAudioFormatReader::readStored (zp::SampleFrames& dest, int destStart, juce::int64 startFrame, int numFrames)
{
    const int frameBytes = entry != nullptr ? entry->getBytesPerFrame() : 0;
    const auto width = zp::SampleFrames::bytesPerValue (dest.getFormat());
    jassert (dest.getFormat() == zp::SampleFrames::formatFor ((int) bitsPerSample));
    jassert (destStart >= 0 && numFrames >= 0 && destStart + numFrames <= dest.getNumSamples());

    // Frames past the sample's end are silence.
    const auto inside = (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, numFrames), lengthInSamples - startFrame);

    // With a length of 1000, 20 frames from 990 give inside = 10: the last 10 are cleared here and
    // the first 10 are read below.
    if (inside < numFrames)
        dest.clear (destStart + inside, numFrames - inside);

    numFrames = inside;

    if (numFrames <= 0)
        return;

    if (frameBytes <= 0 || stream == nullptr)
    {
        dest.clear (destStart, numFrames);
        return;
    }

    readInChunks (startFrame, numFrames, [&] (const std::uint8_t* bytes, int chunk)
    {
        // The chunk is decoded once per destination channel. The write position is in bytes, so
        // destStart 100 at 2 bytes per value lands at byte 200.
        for (int ch = 0; ch < dest.getNumChannels(); ++ch)
            zp::BinSampleDecoder::decodeStored (bytes, (int) bitsPerSample, (int) numChannels, ch,
                                            static_cast<char*> (dest.getWritePointer (ch)) + (size_t) destStart * (size_t) width,
                                            chunk);
        destStart += chunk;
    });
}

template <typename Decode>
void BinAudioFormatReader::readInChunks (juce::int64 startFrame, int numFrames, Decode&& decode)
{
    // Callers have already ruled out a null entry, a null stream and a frame size of 0, which
    // would break the division below.
    const int frameBytes = entry->getBytesPerFrame();
    // Whole frames only, so none is split between chunks: 6-byte frames give 69120 / 6 = 11520,
    // and a request for 20000 runs as 11520 and then 8480.
    const int framesPerChunk = scratchBytes / frameBytes;
    const auto startByte = (juce::int64) entry->dataOffset + startFrame * frameBytes;
    // Set once per call; later chunks rely on read advancing the stream. If it fails, nothing is
    // read but decode still runs on zeros, so the destination is filled.
    const bool positioned = startFrame >= 0 && startByte >= 0 && stream->setPosition (startByte);

    while (numFrames > 0)
    {
        const int chunk = juce::jmin (numFrames, framesPerChunk);
        const int wanted = chunk * frameBytes;
        const int got = positioned ? juce::jmax (0, stream->read (scratch.data(), wanted)) : 0;

        // Without this, a short read would decode bytes left over from the previous chunk.
        if (got < wanted)
            std::memset (scratch.data() + got, 0, (size_t) (wanted - got));

        decode (scratch.data(), chunk);
        numFrames -= chunk;
    }
}
