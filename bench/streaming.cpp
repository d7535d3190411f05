// Disk streaming under load: 32 streamed voices near +12 semitones with the default P, L and A,
// rendered paced at real time (each 512-frame block no earlier than its wall-clock time); one
// streamed note paced at real time for a table of load sizes, host block sizes and keys, with
// the smallest lead; and the ring pool across 1,000 activations of a streaming patch. Rings are
// sized as patch activation sizes them.
//
//   bench_streaming      counters: lateLoads (goal 0), loadsQueued, meanBlockUs, maxBlockUs;
//                        silent_L<load>_B<block>_k<key> (64-frame windows of the note that came
//                        out silent, goal 0) and windows (of each note); poolBefore / poolAfter,
//                        rssGrowthKB

#include "ProcessMemory.h"

#include "config/InstrumentConfig.h"
#include "engine/SampleLoader.h"
#include "engine/StreamingPlan.h"
#include "engine/StreamingRuntime.h"
#include "engine/Sampler.h"
#include "engine/XFadeSamplerSound.h"
#include "engine/XFadeSamplerVoice.h"
#include "samplebin/SampleBin.h"
#include "samplebin/SampleBinWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Forty seconds at 44.1 kHz, longer than any note here plays. The fastest case, key 73, reads
// about 2.12 sample frames per output frame, so its ten seconds use roughly 21 seconds of the
// sample and silence can't come from reaching the end.
constexpr int sampleFrames = 40 * 44100;

juce::File writeContainer()
{
    std::vector<float> frames ((size_t) sampleFrames);

    // A step of 0.031 radians gives a period of about 203 frames, with zero crossings about 101
    // frames apart. The sine itself therefore never stays at zero for 64 frames, which is what
    // lets silentWindowsOfOneNote take an all-zero window as missing sound.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * (float) std::sin ((double) i * 0.031);

    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", std::string ("<Instrument/>"));
    writer.addSample ("long", 44100, 16, frames);
    // The caller owns the returned file and deletes it once its runs are over.
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zp_bench_streaming", ".bin", false);
    writer.writeTo (file);
    return file;
}

/** A patch of one sound over the whole keyboard playing "long" at its pitch on key 60. */
PatchConfig longSamplePatch (int numVoices)
{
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
    patch.numVoices = numVoices;
    return patch;
}

/** Opens the container with the streaming settings, its rings sized for the patch and host
    blocks of blockSize as activation sizes them, its sample loaded. */
void openStreamed (SampleBin& bin, zp::StreamingRuntime& streaming, const juce::File& file, const PatchConfig& patch, int rings, int preload, int load,
                   int loadAhead, int blockSize)
{
    bin.open (file.getFullPathName().toStdString());
    bin.readDirectory();
    // The plan is computed from the opened bin, so the directory has to be read first. The
    // settings then go in before loadSample, so that the sample is loaded with streaming already
    // switched on.
    const auto plan = zp::StreamingPlan::forPatch (patch, bin, 44100.0, blockSize, loadAhead, preload, load);
    streaming.setStreamingSettings (true, rings, preload, load, loadAhead, plan);
    bin.loadSample (*bin.findSample ("long"));
}

void pacedStress (benchmark::State& state)
{
    const auto file = writeContainer();
    auto patch = longSamplePatch (32);
    SampleBin bin;
    zp::StreamingRuntime streaming { bin };
    openStreamed (bin, streaming, file, patch, 40, 44100, 22050, 11025, 512);

    // 32 voices times the 4 layer states reserved for each below, times the loads that fit in one
    // ring. Multiplying before dividing means the integer division truncates only once. A ring of
    // 88200 frames with loads of 22050 would give 512.
    SampleLoader loader (32 * 4 * streaming.getRingFrames() / streaming.getLoadFrames());
    Sampler sampler;
    std::string missing;
    // The sound receives a pointer into patch.sounds, so the patch must stay in place and
    // unchanged in size until clearSounds below.
    sampler.addSound (new XFadeSamplerSound (&patch.sounds[0], bin, missing));
    sampler.setPatch (&patch);

    for (int i = 0; i < 32; ++i)
    {
        auto* v = new XFadeSamplerVoice (sampler.getSettings(), &streaming, &loader);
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
            // The deadline is counted from the start and not from the previous block, so rounding
            // and late wake-ups don't add up. Block 1 is due at 11609 microseconds. The cast
            // widens k before the product, which would overflow an int after a few blocks. After
            // an overrun the wait returns at once until the schedule is caught up.
            std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) k * 512 * 1000000 / 44100));
            // The clock is read after the sleep, so the block figures cover clearing and rendering
            // but not the pacing wait.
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

    // Loads may still be queued when the last block ends; waiting lets them finish before the
    // counters are read and the sounds are taken away.
    loader.waitUntilIdle();
    state.counters["lateLoads"] = (double) streaming.getLateLoads();
    state.counters["loadsQueued"] = (double) streaming.getLoadsQueued();
    state.counters["meanBlockUs"] = total / std::max (1, blocks);
    state.counters["maxBlockUs"] = worst;

    {
        const juce::ScopedLock sl (sampler.getLock());
        sampler.clearVoices();
        sampler.clearSounds();
    }

    file.deleteFile();
}

/** One note paced at real time: the 64-frame windows that came out silent. */
int silentWindowsOfOneNote (const juce::File& file, int load, int blockSize, int key, int& windows)
{
    constexpr int preload = 44100, loadAhead = 512;
    const auto patch = longSamplePatch (1);
    SampleBin bin;
    zp::StreamingRuntime streaming { bin };
    openStreamed (bin, streaming, file, patch, 1, preload, load, loadAhead, blockSize);

    // These repeat the figures given to openStreamed, because the voice is constructed from the
    // sampler's settings. They must agree with the runtime's, and setSettings has to come before
    // the voice is created.
    zp::EngineSettings settings;
    settings.dfdPreloadFrames = preload;
    settings.dfdLoadFrames = load;
    settings.dfdLoadAtFramesLeft = loadAhead;

    SampleLoader loader (streaming.getRingFrames() / streaming.getLoadFrames());
    Sampler sampler;
    sampler.setSettings (settings);
    std::string missing;
    sampler.addSound (new XFadeSamplerSound (&patch.sounds[0], bin, missing));
    sampler.setPatch (&patch);
    sampler.addVoice (new XFadeSamplerVoice (sampler.getSettings(), &streaming, &loader));
    sampler.setCurrentPlaybackSampleRate (44100.0);
    sampler.noteOn (1, key, 1.0f);

    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    // Whole blocks within three seconds: 129 of 1024 frames, 64 of 2048 or 16 of 8192.
    const auto numBlocks = 3 * 44100 / blockSize;
    auto silent = 0;

    for (int k = 0; k < numBlocks; ++k)
    {
        std::this_thread::sleep_until (start + std::chrono::microseconds ((long long) k * blockSize * 1000000 / 44100));
        buffer.clear();
        sampler.renderNextBlock (buffer, midi, 0, blockSize);

        // Only complete windows are examined; the block sizes used are multiples of 64, so no
        // frames are left over.
        for (int w = 0; w + 64 <= blockSize; w += 64)
        {
            const auto* p = buffer.getReadPointer (0, w);
            // The comparison with exact zero works because the buffer was cleared before
            // rendering, so frames that no voice wrote are still 0.0f.
            silent += std::all_of (p, p + 64, [] (float x) { return x == 0.0f; }) ? 1 : 0;
        }
    }

    windows = numBlocks * (blockSize / 64);
    loader.waitUntilIdle();

    // Declared after the sampler, the lock is released before the sampler is destroyed on return.
    const juce::ScopedLock sl (sampler.getLock());
    sampler.clearVoices();
    sampler.clearSounds();
    return silent;
}

void pacedGaps (benchmark::State& state)
{
    const auto file = writeContainer();

    for (auto _ : state)
    {
        for (const auto load : { 1024, 4096 })
        {
            for (const auto blockSize : { 1024, 2048, 8192 })
            {
                // Key 61 reads about 1.06 sample frames per output frame and key 72 reads 2. At
                // key 72 a block of 8192 consumes 16384 sample frames, which is sixteen loads of
                // 1024 or four of 4096.
                for (const auto key : { 61, 72 })
                {
                    auto windows = 0;
                    const auto silent = silentWindowsOfOneNote (file, load, blockSize, key, windows);
                    const auto name = "silent_L" + std::to_string (load) + "_B" + std::to_string (blockSize) + "_k"
                                    + std::to_string (key);
                    state.counters[name] = silent;
                    // The count depends on the block size alone, so the other loads and keys
                    // overwrite it with the same value.
                    state.counters["windows_B" + std::to_string (blockSize)] = windows;
                }
            }
        }
    }

    file.deleteFile();
}

void poolAcrossActivations (benchmark::State& state)
{
    const auto file = writeContainer();
    SampleBin bin;
    zp::StreamingRuntime streaming { bin };
    openStreamed (bin, streaming, file, longSamplePatch (32), 40, 44100, 22050, 11025, 512);
    const auto poolBefore = streaming.getPoolSize();
    // Both baselines are taken after the first activation, so its own cost is left out and only
    // growth over the repeats is reported.
    const auto rssBefore = processMemory::residentMegabytes();

    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            bin.unloadSamples();
            // The plan is handed back unchanged, so every round asks for the same ring sizes. No
            // sampler or voice exists here, so nothing is reading the samples while they are
            // unloaded.
            streaming.setStreamingSettings (true, 40, 44100, 22050, 11025, streaming.getPlan());
            bin.loadSample (*bin.findSample ("long"));
        }
    }

    state.counters["poolBefore"] = poolBefore;
    state.counters["poolAfter"] = streaming.getPoolSize();
    state.counters["rssGrowthKB"] = (processMemory::residentMegabytes() - rssBefore) * 1024.0;
    file.deleteFile();
}
} // namespace

// One iteration is fixed because the pacing makes a round last about ten seconds of wall-clock
// time, whatever the machine's speed.
BENCHMARK (pacedStress)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (pacedGaps)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (poolAcrossActivations)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
