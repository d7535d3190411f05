// Any bytes as a container: open, read the directory, look at what it holds, then load every
// sample with streaming off and on (so the memory-mapped reader is built, mapped and read).

#include "engine/StreamingRuntime.h"
#include "samplebin/MemoryMappedBinReader.h"
#include "samplebin/SampleBin.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{
/** One file per fuzzing process, removed when the process ends normally. */
struct InputFile
{
    InputFile()
        : file (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("zp_fuzz_container_" + juce::String ((int) getpid()) + ".bin")) {}
    ~InputFile() { file.deleteFile(); }

    juce::File file;
};

float touch (const zp::SampleFrames& frames)
{
    float sum = 0.0f;

    for (int ch = 0; ch < frames.getNumChannels(); ++ch)
        for (int i = 0; i < frames.getNumSamples(); ++i)
            sum += frames.getSample (ch, i);

    return sum;
}

float touch (const juce::AudioBuffer<float>& buffer)
{
    float sum = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += buffer.getSample (ch, i);

    return sum;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static InputFile input;

    {
        input.file.deleteFile();
        juce::FileOutputStream out (input.file);

        if (size > 0)
            out.write (data, size);
    }

    SampleBin bin;
    zp::StreamingRuntime streaming { bin };

    if (! bin.open (input.file.getFullPathName().toStdString()))
        return 0;

    bin.readDirectory();

    volatile float sink = 0.0f;
    sink = sink + (float) bin.getConfigurationText().size() + (float) bin.getBackgroundImage().getWidth();

    for (int i = -1; i <= (int) bin.getSamples().size(); ++i)
        if (const auto loop = bin.getLoop (i))
            sink = sink + (float) (loop->end - loop->start);

    for (const auto& [key, image] : bin.getImages())
        sink = sink + (float) image.getHeight() + (bin.findImage (key) != nullptr ? 1.0f : 0.0f);

    for (const bool streamed : { false, true })
    {
        bin.unloadSamples();
        streaming.setStreamingSettings (streamed, 1, 1024, 1024, 512);

        for (auto& entry : bin.getSamples())
        {
            bin.loadSample (entry);
            sink = sink + touch (*entry.buffer);

            if (entry.reader != nullptr)
            {
                // What the streaming job does: blocks after the preloaded part, up to past the end.
                juce::AudioBuffer<float> ring (1, 2 * streaming.getLoadFrames());

                for (juce::int64 start = streaming.getPreloadFrames(); start < entry.lengthInFrames + 1024; start += streaming.getLoadFrames())
                    entry.reader->read (&ring, 0, streaming.getLoadFrames(), start, true, false);

                sink = sink + touch (ring);

                // And as the loader fills a ring: at the sample's stored depth.
                zp::SampleFrames stored (zp::SampleFrames::formatFor (entry.bitsPerSample), 1, 2 * streaming.getLoadFrames());

                for (juce::int64 start = streaming.getPreloadFrames(); start < entry.lengthInFrames + 1024; start += streaming.getLoadFrames())
                    entry.reader->readStored (stored.getWritePointer (0), start, streaming.getLoadFrames());

                sink = sink + touch (stored);
            }
        }
    }

    if (auto* ring = streaming.acquireRingBuffer())
        streaming.releaseRingBuffer (*ring);

    return 0;
}
