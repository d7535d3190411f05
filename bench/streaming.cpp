// Disk streaming under load: 32 streamed voices near +12 semitones with the default P, L and A,
// rendered paced at real time (each 512-frame block no earlier than its wall-clock time), and
// the ring pool across 1,000 activations of a streaming patch.
//
//   bench_streaming      counters: lateLoads (goal 0), loadsQueued, meanBlockUs, maxBlockUs,
//                        poolBefore / poolAfter, rssGrowthKB

#include "ProcessMemory.h"

#include "config/InstrumentConfig.h"
#include "engine/SampleLoader.h"
#include "engine/Sampler.h"
#include "engine/XFadeSamplerSound.h"
#include "engine/XFadeSamplerVoice.h"
#include "processor/PluginParameters.h"
#include "samplebin/SampleBin.h"
#include "samplebin/SampleBinWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using zp::SampleBinWriter;

namespace
{
constexpr int sampleFrames = 40 * 44100;

juce::File writeContainer()
{
    std::vector<float> frames ((size_t) sampleFrames);

    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * (float) std::sin ((double) i * 0.031);

    SampleBinWriter writer;
    writer.addEntry ("setup.xml", std::string ("<Instrument/>"));
    writer.addSample ("long", 44100, 16, frames);
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zp_bench_streaming", ".bin", false);
    writer.writeTo (file);
    return file;
}

/** Opens the container with the default streaming settings and 40 rings, its sample loaded. */
void openStreamed (SampleBin& bin, const juce::File& file)
{
    bin.open (file.getFullPathName().toStdString());
    bin.readDirectory();
    bin.setStreamingSettings (true, 40, 44100, 22050, 11025);
    bin.loadSample (*bin.findSample ("long"));
}

void pacedStress (benchmark::State& state)
{
    const auto file = writeContainer();
    SampleBin bin;
    openStreamed (bin, file);

    PluginParameters params;
    auto owners = params.create();
    *params.dfd = true;

    SoundConfig sound;
    sound.noteRangeFrom = 0;
    sound.noteRangeTo = 127;
    sound.centerNote = 60;
    SoundElementConfig element;
    element.samples = { "long" };
    element.velocityRangeFrom = 0.0f;
    element.velocityRangeTo = 1.0f;
    element.xFadeVelocityTo = 1.0f;
    sound.elements = { element };
    PatchConfig patch;
    patch.sounds = { sound };
    patch.numVoices = 32;

    SampleLoader loader (32 * 4 * 2);
    Sampler sampler (&params);
    std::string missing;
    sampler.addSound (new XFadeSamplerSound (&patch.sounds[0], bin, missing));
    sampler.setPatch (&patch);

    for (int i = 0; i < 32; ++i)
    {
        auto* v = new XFadeSamplerVoice (&params, &bin, &loader);
        v->reserveLayerStates (4);
        sampler.addVoice (v);
    }

    sampler.setCurrentPlaybackSampleRate (44100.0);

    double total = 0.0, worst = 0.0;
    int blocks = 0;

    for (auto _ : state)
    {
        // +12 and +13 semitones on sixteen channels each.
        for (int i = 0; i < 32; ++i)
            sampler.noteOn (1 + i % 16, 72 + i / 16, 0.8f);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const auto start = std::chrono::steady_clock::now();

        for (int k = 0; k < 10 * 44100 / 512; ++k)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) k * 512 * 1000000 / 44100));
            const auto t0 = std::chrono::steady_clock::now();
            buffer.clear();
            sampler.renderNextBlock (buffer, midi, 0, 512);
            const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count();
            total += us;
            worst = std::max (worst, us);
            ++blocks;
        }

        sampler.allNotesOff (0, false);
    }

    loader.waitUntilIdle();
    state.counters["lateLoads"] = (double) bin.getLateLoads();
    state.counters["loadsQueued"] = (double) bin.getLoadsQueued();
    state.counters["meanBlockUs"] = total / std::max (1, blocks);
    state.counters["maxBlockUs"] = worst;

    {
        const juce::ScopedLock sl (sampler.getLock());
        sampler.clearVoices();
        sampler.clearSounds();
    }

    file.deleteFile();
}

void poolAcrossActivations (benchmark::State& state)
{
    const auto file = writeContainer();
    SampleBin bin;
    openStreamed (bin, file);
    const auto poolBefore = bin.getPoolSize();
    const auto rssBefore = processMemory::residentMegabytes();

    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            bin.unloadSamples();
            bin.setStreamingSettings (true, 40, 44100, 22050, 11025);
            bin.loadSample (*bin.findSample ("long"));
        }
    }

    state.counters["poolBefore"] = poolBefore;
    state.counters["poolAfter"] = bin.getPoolSize();
    state.counters["rssGrowthKB"] = (processMemory::residentMegabytes() - rssBefore) * 1024.0;
    file.deleteFile();
}
} // namespace

BENCHMARK (pacedStress)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (poolAcrossActivations)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
