#pragma once

#include "support/Signals.h"
#include "support/TempFolder.h"

#include "samplebin/BinAudioFormat.h"
#include "samplebin/SampleBin.h"
#include "samplebin/SampleBinWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** Bytes of a small PNG picture of the given size. */
inline juce::MemoryBlock pngBytes (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** Byte offset of the first occurrence of text in the block (the tests patch numbers next to names). */
inline size_t offsetOf (const juce::MemoryBlock& block, const std::string& text)
{
    const std::string all (static_cast<const char*> (block.getData()), block.getSize());
    return all.find (text);
}

/** Writes exactly these bytes (the framework's replaceWithData deletes the file for 0 bytes). */
inline void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (size > 0)
        out.write (data, size);
}

/** A container written to a temporary file and opened, with its directory read. */
struct OpenContainer
{
    explicit OpenContainer (const juce::MemoryBlock& bytes, bool readDirectory = true)
    {
        writeBytes (file, bytes.getData(), bytes.getSize());
        opened = bin.open (file.getFullPathName().toStdString());

        if (readDirectory)
            bin.readDirectory();
    }

    explicit OpenContainer (const zp::SampleBinWriter& writer) : OpenContainer (writer.toMemoryBlock()) {}

    TempFolder folder;
    juce::File file { folder.getChildFile ("Zantor_Perkal.bin") };
    SampleBin bin;
    bool opened = false;
};

/** Channel 0 of a loaded sample. */
inline std::vector<float> framesOf (const SampleEntry& entry)
{
    if (entry.buffer == nullptr)
        return {};

    std::vector<float> frames ((size_t) entry.buffer->getNumSamples());
    entry.buffer->readFloats (0, 0, (int) frames.size(), frames.data());
    return frames;
}

/** A ramp of n values in -1..1, distinct enough to tell frames apart. */
inline std::vector<float> ramp (int n)
{
    std::vector<float> v ((size_t) n);

    for (int i = 0; i < n; ++i)
        v[(size_t) i] = -0.9f + 1.8f * (float) (i % 1000) / 1000.0f;

    return v;
}
