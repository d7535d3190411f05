// Memory and activation time of a large instrument with streaming on and off: 128 samples of
// 95 seconds (16-bit, 1 GiB of sample data in one container, generated with the container
// writer into a temporary folder), one sound per key. Each mode runs in a child process of its
// own through the processor: construction (directory, configuration, first activation), then one
// more activation of an identical patch, then a chord rendered for a second. The figures are the
// child's peak resident size (getrusage) and its resident size after activation.
//
//   bench_streaming_memory   counters: peakRssMB, rssAfterActivationMB, constructMs, activationMs,
//                            lateLoads, audible (1 when the chord sounded)
//
// Needs about 3 GB of free memory (the whole-from-memory run holds 2 GiB of float frames) and
// 1.1 GB in the temporary folder.

#include "ProcessMemory.h"

#include "processor/LoadingError.h"
#include "processor/PluginProcessor.h"
#include "samplebin/SampleBin.h"
#include "samplebin/SampleBinWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr int numSamples = 128;
constexpr int framesPerSample = 4 * 1024 * 1024;   // 95 s at 44.1 kHz, 8 MiB at 16 bits
constexpr int sampleRate = 44100;

struct Figures
{
    double rssAfterActivationMB = 0, constructMs = 0, activationMs = 0, lateLoads = 0, audible = 0;
};

std::string configuration (bool streamed)
{
    std::string sounds, refs;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto n = std::to_string (i);
        sounds += "<Sound name=\"s" + n + "\"><SoundElement sample=\"long" + n + "\"/></Sound>";
        refs += "<Sound name=\"s" + n + "\" noteRangeFrom=\"" + n + "\" noteRangeTo=\"" + n + "\" centerNote=\"" + n + "\"/>";
    }

    const std::string dfd = streamed ? "<Dfd dfd=\"true\" preloadFrames=\"44100\" loadFrames=\"22050\" "
                                       "loadAtFramesLeft=\"11025\" numRingBuffers=\"32\"/>"
                                     : "<Dfd dfd=\"false\"/>";
    std::string patches;

    for (const char* name : { "First", "Again" })
        patches += std::string ("<Patch name=\"") + name + "\"><Setup numVoices=\"32\"/>" + dfd + "<Sounds>" + refs + "</Sounds></Patch>";

    return "<Instrument><Sounds>" + sounds + "</Sounds><Patches>" + patches + "</Patches></Instrument>";
}

/** Writes the container (in a child, so the writer's gigabyte never counts in later figures) and
    two folders that see it through a link, each with its own configuration beside it. */
struct Instrument
{
    Instrument()
    {
        root = juce::File::createTempFile ("zp_bench_streaming_memory");
        root.createDirectory();
        const auto container = root.getChildFile ("Zantor_Perkal.bin");

        bool written = false;
        ok = processMemory::peakMegabytesInChild ([&container]
        {
            std::vector<float> frames ((size_t) framesPerSample);
            zp::SampleBinWriter writer;
            writer.addEntry ("setup.xml", std::string ("<Instrument/>"));

            for (int s = 0; s < numSamples; ++s)
            {
                const double step = 2.0 * juce::MathConstants<double>::pi * 440.0 * std::pow (2.0, (s - 69) / 12.0) / sampleRate;

                // A sine from a rotating phasor: cheap enough for half a billion frames.
                double re = 0.5, im = 0, c = std::cos (step), d = std::sin (step);
                for (auto& f : frames)
                {
                    f = (float) im;
                    const auto r = re * c - im * d;
                    im = re * d + im * c;
                    re = r;
                }

                writer.addSample ("long" + std::to_string (s), sampleRate, 16, frames);
            }

            return writer.writeTo (container);
        }, written) >= 0 && written;

        for (const bool streamed : { false, true })
        {
            const auto folder = root.getChildFile (streamed ? "on" : "off");
            folder.createDirectory();
            ok = ok && container.createSymbolicLink (folder.getChildFile ("Zantor_Perkal.bin"), true)
                    && folder.getChildFile ("Zantor_Perkal.xml").replaceWithText (configuration (streamed));
        }

        containerMB = (double) container.getSize() / (1024.0 * 1024.0);
    }

    ~Instrument() { root.deleteRecursively(); }

    juce::File folder (bool streamed) const { return root.getChildFile (streamed ? "on" : "off"); }

    juce::File root;
    double containerMB = 0;
    bool ok = false;
};

Figures loadActivateAndPlay (const juce::File& folder)
{
    using clock = std::chrono::steady_clock;
    const juce::ScopedJuceInitialiser_GUI juce;
    zp::RecordingLoadingReporter reports;
    Figures f;

    const auto t0 = clock::now();
    SimpleSamplerComponentAudioProcessor processor (folder, &reports);
    const auto t1 = clock::now();
    processor.setCurrentProgram (1);
    const auto t2 = clock::now();

    f.constructMs = std::chrono::duration<double, std::milli> (t1 - t0).count();
    f.activationMs = std::chrono::duration<double, std::milli> (t2 - t1).count();
    f.rssAfterActivationMB = processMemory::residentMegabytes();

    // A chord for a second, rendered at real-time pace so the loader keeps up as it would in a host.
    processor.setRateAndBufferSizeDetails (sampleRate, 512);
    processor.prepareToPlay (sampleRate, 512);
    juce::AudioBuffer<float> block (2, 512);
    float peak = 0;
    const auto start = clock::now();

    for (int k = 0; k < sampleRate / 512; ++k)
    {
        std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) k * 512 * 1000000 / sampleRate));
        juce::MidiBuffer midi;

        if (k == 0)
            for (int key : { 48, 60, 64, 67, 72 })
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

        processor.processBlock (block, midi);
        peak = std::max (peak, block.getMagnitude (0, 512));
    }

    processor.releaseResources();
    f.lateLoads = (double) processor.getStreamingRuntime().getLateLoads();
    f.audible = reports.errors.empty() && peak > 0.01f ? 1 : 0;
    return f;
}

void BM_LargeInstrument (benchmark::State& state)
{
    static Instrument instrument;
    const bool streamed = state.range (0) != 0;

    if (! instrument.ok)
    {
        state.SkipWithError ("could not write the instrument");
        return;
    }

    Figures f;
    double peak = 0;

    for (auto _ : state)
        peak = processMemory::peakMegabytesInChild ([&] { return loadActivateAndPlay (instrument.folder (streamed)); }, f);

    if (peak < 0)
    {
        state.SkipWithError ("the child did not end normally");
        return;
    }

    state.SetLabel (streamed ? "streaming on" : "streaming off");
    state.counters["containerMB"] = instrument.containerMB;
    state.counters["peakRssMB"] = peak;
    state.counters["rssAfterActivationMB"] = f.rssAfterActivationMB;
    state.counters["constructMs"] = f.constructMs;
    state.counters["activationMs"] = f.activationMs;
    state.counters["lateLoads"] = f.lateLoads;
    state.counters["audible"] = f.audible;
}
} // namespace

BENCHMARK (BM_LargeInstrument)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
