#pragma once

#include "BinAudioFormatReader.h"
#include "MemoryMappedBinReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

struct SampleEntry;

/** The BIN audio encoding of one container sample: raw big-endian mono frames described only by
    the sample's directory record. Only reads; BIN audio is never written through a format. */
class BinAudioFormat : public juce::AudioFormat
{
public:
    static constexpr const char* formatName = "BIN file";

    /** A format for one entry (not owned; may be null, which makes no reader). */
    explicit BinAudioFormat (const SampleEntry* entry);
    ~BinAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;

    /** A reader on the stream for this format's entry, or null when the entry cannot be read.
        The stream stays with the caller either way: the reader never deletes it. */
    BinAudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createMemoryMappedReader;

    /** A reader that maps the entry's frames from the container file on demand (it maps nothing
        yet), or null when the file cannot be opened or the entry has no readable frames. */
    MemoryMappedBinReader* createMemoryMappedReader (const juce::File& containerFile) override;

    /** Always null. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;

    using juce::AudioFormat::createWriterFor;

private:
    const SampleEntry* entry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BinAudioFormat)
};
