/*
 * Builds the readers for one directory entry: one over a container stream that is already open,
 * one that maps the container file. Both take their format details from a BinAudioFormatReader,
 * whose isValid decides between a reader and null. The entry pointer is kept as it is, so the
 * entry must outlive this format and the stream readers made from it.
 */
#include "BinAudioFormat.h"

#include "SampleEntry.h"

BinAudioFormat::BinAudioFormat (const SampleEntry* e)
    : juce::AudioFormat (formatName, ".bin"), entry (e)
{
}

BinAudioFormat::~BinAudioFormat() = default;

juce::Array<int> BinAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };
}

juce::Array<int> BinAudioFormat::getPossibleBitDepths()
{
    return { 8, 16, 24, 32 };
}

bool BinAudioFormat::canDoStereo() { return true; }
bool BinAudioFormat::canDoMono()   { return true; }

BinAudioFormatReader* BinAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool)
{
    auto reader = std::make_unique<BinAudioFormatReader> (sourceStream, entry);

    if (! reader->isValid())
        return nullptr;

    return reader.release();
}

MemoryMappedBinReader* BinAudioFormat::createMemoryMappedReader (const juce::File& containerFile)
{
    juce::FileInputStream in (containerFile);

    if (! in.openedOk())
        return nullptr;

    // The temporary reader only carries the entry's details into the mapped one.
    const BinAudioFormatReader details (&in, entry);

    // An empty entry would leave nothing to map, so the length is tested as well; passing isValid
    // also proves entry non-null for the dereference below.
    if (! details.isValid() || details.lengthInSamples <= 0)
        return nullptr;

    return new MemoryMappedBinReader (containerFile, details, *entry);
}

juce::AudioFormatWriter* BinAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                          const juce::StringPairArray&, int)
{
    return nullptr;
}
