#include "WavChunkWriter.h"

#include <limits>

WavChunkWriter::WavChunkWriter (juce::AudioFormatWriter& w, int numChannels, int chunkFrames)
    : writer (w), chunk (numChannels, chunkFrames)
{
    if (writer.isFloatingPoint())
    {
        for (int c = 0; c < numChannels; ++c)
            convertedChannels.push_back (reinterpret_cast<int*> (chunk.getWritePointer (c)));
    }
    else
    {
        converted.resize ((size_t) numChannels * (size_t) chunkFrames);

        for (int c = 0; c < numChannels; ++c)
            convertedChannels.push_back (converted.data() + (size_t) c * (size_t) chunkFrames);
    }

    convertedChannels.push_back (nullptr);   // writers read channels up to the first null
}

juce::AudioBuffer<float> WavChunkWriter::nextBlock (int n)
{
    jassert (n > 0 && n <= chunk.getNumSamples());

    if (filled + n > chunk.getNumSamples())
        flush();

    return { chunk.getArrayOfWritePointers(), chunk.getNumChannels(), filled, n };
}

bool WavChunkWriter::commit (int n)
{
    filled += n;
    return ! failed;
}

bool WavChunkWriter::flush()
{
    if (filled == 0 || failed)
        return ! failed;

    const auto n = filled;
    filled = 0;

    // A float writer takes the samples as they are, passed as integers (as the framework does).
    if (writer.isFloatingPoint())
    {
        failed = ! writer.write (const_cast<const int**> (convertedChannels.data()), n);
        return ! failed;
    }

    // The framework's float-to-integer rule (AudioFormatWriter::writeFromFloatArrays), to the bit.
    for (int c = 0; c < chunk.getNumChannels(); ++c)
    {
        const auto* source = chunk.getReadPointer (c);
        auto* dest = convertedChannels[(size_t) c];

        for (int i = 0; i < n; ++i)
        {
            const double sample = source[i];

            if (sample <= -1.0)
                dest[i] = std::numeric_limits<int>::min();
            else if (sample >= 1.0)
                dest[i] = std::numeric_limits<int>::max();
            else
                dest[i] = juce::roundToInt (std::numeric_limits<int>::max() * sample);
        }
    }

    failed = ! writer.write (const_cast<const int**> (convertedChannels.data()), n);
    return ! failed;
}
