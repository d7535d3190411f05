// Peak resident memory of loading each hostile container through the processor and playing a
// note on it, next to the same figure for the working instrument. Each load runs in a child
// process of its own, so every figure is that load's own peak (getrusage of the child), not
// the highest of all before it. Run without sanitizers: their shadow memory and quarantine
// would swamp the figures.

#include "ProcessMemory.h"

#include "processor/PluginProcessor.h"
#include "support/HostileContainers.h"

#include <benchmark/benchmark.h>

namespace
{
/** Loads the container and plays a note in a forked child; the child's peak resident size in
    megabytes, or a negative figure when the child did not end normally. */
double peakMegabytesOfLoading (const juce::MemoryBlock& bytes)
{
    const auto folder = juce::File::createTempFile ("zp_rss");
    folder.createDirectory();

    {
        juce::FileOutputStream out (folder.getChildFile ("Zantor_Perkal.bin"));
        if (bytes.getSize() > 0)
            out.write (bytes.getData(), bytes.getSize());
    }

    bool played = false;
    const auto peak = processMemory::peakMegabytesInChild ([&folder]
    {
        juce::ScopedJuceInitialiser_GUI juce;
        zp::RecordingLoadingReporter reports;
        SimpleSamplerComponentAudioProcessor processor (folder, &reports);
        processor.setRateAndBufferSizeDetails (44100.0, 256);
        processor.prepareToPlay (44100.0, 256);

        juce::AudioBuffer<float> block (2, 256);

        for (int i = 0; i < 40; ++i)
        {
            juce::MidiBuffer midi;
            if (i == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
            processor.processBlock (block, midi);
        }

        processor.releaseResources();
        return true;
    }, played);

    folder.deleteRecursively();
    return peak;
}

void BM_PeakRssOfLoading (benchmark::State& state, const hostileContainers::Case& c)
{
    double peak = 0;

    for (auto _ : state)
        peak = peakMegabytesOfLoading (c.bytes);

    state.counters["peakRssMB"] = peak;
    state.counters["fileMB"] = (double) c.bytes.getSize() / (1024.0 * 1024.0);

    if (peak < 0)
        state.SkipWithError ("the load did not end normally");
}

std::vector<hostileContainers::Case>& cases()
{
    static std::vector<hostileContainers::Case> all = []
    {
        auto list = hostileContainers::all();
        list.insert (list.begin(), { "working instrument", hostileContainers::playable().toMemoryBlock(), {},
                                     hostileContainers::Outcome::sounding });
        return list;
    }();

    return all;
}
} // namespace

int main (int argc, char** argv)
{
    for (const auto& c : cases())
        benchmark::RegisterBenchmark (("PeakRss/" + c.name).c_str(), BM_PeakRssOfLoading, c)
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
