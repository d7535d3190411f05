// Cost of rendering sustained voices: this engine with one layer and with four cross-fading
// layers, and the framework's stock sampler on the same sample, voice count and block size; and
// one layer again with a continuous loop short enough that every voice wraps while it is counted,
// and the engine's layers again on 16-bit samples (held as 16-bit values, converted as they are
// read) instead of float ones, four layers again with the top one on envelope stages of its
// own (every layer then read and shaped alone), and one layer through the voice's filter (2 or 4
// poles), its cutoff moved by the modulation envelope and its pitch by an LFO.
//
//   bench_voice_render                          Google Benchmark timings (ns per voice-sample)
//   bench_voice_render --workload=NAME --blocks=N
//                                               renders N blocks of one workload through
//                                               renderCountedBlocks(), for instruction counts
//                                               with valgrind (see voice_render_callgrind.sh)

#include "config/InstrumentConfig.h"
#include "engine/SampleLoop.h"
#include "engine/Sampler.h"
#include "engine/XFadeSamplerSound.h"
#include "engine/XFadeSamplerVoice.h"
#include "samplebin/SampleBin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds synthesisers full of held notes and measures what rendering a block of them costs.
// workloads() lists the cases, makeRig() turns one into a Rig, and restart() must then bring its
// voices into sustain before blocks are measured. renderVoices() times them under Google
// Benchmark, restarting the notes before the fastest voice runs out of sample, while main() can
// instead render a fixed number of blocks of one case for an instruction counter. Sample length,
// key range, increments and block counts depend on each other, so a change to one constant affects
// the others.
constexpr double rate = 44100.0;
constexpr int sampleFrames = 30 * 44100;
constexpr int lowestKey = 52, keysPerChannel = 16;   // centre 60: increments 0.63 .. 1.5
constexpr float largestIncrement = 1.5f, smallestIncrement = 0.62f;

// The looped workloads: the slowest voice covers more than the loop in 40 blocks of 64 frames,
// so wraps fall inside the counted blocks at either block size.
constexpr int loopStart = 1024, loopLength = 1536, loopCrossfade = 256;

// The phase comes from the frame index in double precision, not from a running sum, so no rounding
// error builds up over the 1,323,000 frames.
std::vector<float> sine (double frequency)
{
    std::vector<float> frames ((size_t) sampleFrames);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / rate);
    return frames;
}

struct Workload
{
    std::string engine;   // "ours" or "stock"
    int layers, voices, blockSize;
    bool looped = false;
    bool int16 = false;
    bool layerEnvelope = false;
    int filterPoles = 0;   // 0: no filter nor modulation

    std::string name() const
    {
        return engine + "/" + std::to_string (layers) + "layer" + (looped ? "-loop" : "") + (int16 ? "-16bit" : "")
             + (layerEnvelope ? "-layerenv" : "")
             + (filterPoles > 0 ? "-filter" + std::to_string (filterPoles) + "p" : "") + "/"
             + std::to_string (voices) + "voices/" + std::to_string (blockSize) + "frames";
    }
};

/** A synthesiser with its voices playing sustained notes on distinct keys and channels. */
class Rig
{
public:
    virtual ~Rig() = default;
    virtual juce::Synthesiser& synth() = 0;

    // Gives each channel sixteen keys: i = 16 starts key 52 on channel 2, and i = 255 key 67 on
    // channel 16. No two notes share both key and channel, so none retriggers another; more than
    // 256 voices would run out of MIDI channels.
    void startNotes (int voices)
    {
        for (int i = 0; i < voices; ++i)
            synth().noteOn (1 + i / keysPerChannel, lowestKey + i % keysPerChannel, 0.8f);
    }

    void restart (int voices, int blockSize)
    {
        // Channel 0 means all channels, and false asks for a stop without a tail, so the old notes
        // don't hold voices that the new ones need.
        synth().allNotesOff (0, false);
        startNotes (voices);

        // Past the envelope's attack, hold and decay: sustain; with a loop, every voice inside it.
        juce::AudioBuffer<float> scratch (2, blockSize);
        // Counts blocks for the slowest voice: reaching frame 1024 in blocks of 64 takes 1024 /
        // (0.62 * 64) = 25.8, so 26, and 30 with the four below. Without a loop it is 0.
        const auto intoLoop = (int) std::ceil ((float) firstFrameToReach / (smallestIncrement * (float) blockSize));
        for (int i = 0; i < 4 + intoLoop; ++i)
            render (scratch);
    }

    void render (juce::AudioBuffer<float>& buffer)
    {
        // Synthesiser voices add to what the buffer holds, so without clearing the blocks would
        // pile up.
        buffer.clear();
        synth().renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    }

    // Stays empty, as notes start through noteOn() directly.
    juce::MidiBuffer midi;
    // Sample frame each voice must pass before measuring; OurRig sets it to the loop start for
    // looped workloads.
    int firstFrameToReach = 0;
};

class OurRig final : public Rig
{
public:
    OurRig (int layers, int voices, bool looped, bool int16, bool layerEnvelope, int filterPoles)
    {
        bin.getSamples().reserve (4);

        for (int i = 0; i < layers; ++i)
        {
            SampleEntry entry;
            entry.name = "layer" + std::to_string (i);
            entry.sampleRate = (int) rate;
            entry.bitsPerSample = int16 ? 16 : 32;
            entry.lengthInFrames = sampleFrames;
            const auto frames = sine (220.0 * (1 + i));
            entry.buffer = std::make_unique<zp::SampleFrames> (zp::SampleFrames::formatFor (entry.bitsPerSample), 1, sampleFrames);

            if (int16)
                for (size_t f = 0; f < frames.size(); ++f)
                    entry.buffer->channel<std::int16_t> (0)[f] = (std::int16_t) std::lrint (frames[f] * 32767.0f);
            else
                std::memcpy (entry.buffer->getWritePointer (0), frames.data(), frames.size() * sizeof (float));
            bin.getSamples().push_back (std::move (entry));
        }

        SoundConfig sound;
        sound.noteRangeFrom = 0;
        sound.noteRangeTo = 127;
        sound.centerNote = 60;
        sound.xFade = true;

        for (int d = 0; d < layers; ++d)
        {
            SoundElementConfig e;
            e.samples = { "layer" + std::to_string (d) };
            e.velocityRangeFrom = (float) d / (float) layers;
            e.velocityRangeTo = (float) (d + 1) / (float) layers;
            e.xFadeVelocityTo = std::min (1.0f, (float) (d + 2) / (float) layers);

            if (layerEnvelope && d == layers - 1)
                e.envelope.releaseTime = 0.5f;

            sound.elements.push_back (e);
        }

        patch.sounds = { sound };
        patch.numVoices = voices;

        if (filterPoles > 0)
        {
            using M = zp::ModulationConfig;
            M::Filter filter;
            filter.type = M::FilterType::lowPass;
            filter.poles = filterPoles;
            filter.cutoff = 1500.0f;
            filter.resonanceDb = 3.0f;
            M::ModEnvelope envelope;
            envelope.attackTime = 0.05f;
            envelope.decayTime = 4.0f;   // still moving while counted
            envelope.sustain = 0.2f;
            envelope.toCutoff = 2400.0f;
            M::Lfo vibrato;
            vibrato.rate = 5.5f;
            vibrato.toPitch = 15.0f;
            patch.modulation.filter = filter;
            patch.modulation.modEnvelope = envelope;
            patch.modulation.lfos[0] = vibrato;
        }

        std::map<std::string, zp::LoopConfig> loopConfigs;

        if (looped)
        {
            for (int i = 0; i < layers; ++i)
                loopConfigs["layer" + std::to_string (i)] = { loopStart, loopStart + loopLength,
                                                              zp::LoopMode::continuous, loopCrossfade };
            firstFrameToReach = loopStart;
        }

        zp::SampleLoops loops (loopConfigs);
        std::string missing;
        sampler.addSound (new XFadeSamplerSound (&patch.sounds[0], bin, missing, &loops));

        if (! loops.getProblems().empty())
            std::fprintf (stderr, "%s", loops.getProblems().c_str());
        sampler.setPatch (&patch);

        for (int i = 0; i < voices; ++i)
        {
            auto* v = new XFadeSamplerVoice (sampler.getSettings(), nullptr, nullptr);
            v->reserveLayerStates (layers);
            sampler.addVoice (v);
        }

        sampler.setCurrentPlaybackSampleRate (rate);

        // Four layers cross-fade under a pressure controller, which keeps every layer of a note
        // sounding; one layer plays by velocity.
        zp::EngineSettings settings;
        settings.releaseT = 0.1f;

        if (layers > 1)
        {
            settings.pressureMode = zp::PressureMode::absolute;
            settings.pressureController = 1;
            sampler.setSettings (settings);

            for (int channel = 1; channel <= 16; ++channel)
                sampler.handleController (channel, 1, 80);
        }

        sampler.setSettings (settings);
    }

    juce::Synthesiser& synth() override { return sampler; }

private:
    SampleBin bin;
    PatchConfig patch;
    Sampler sampler;
};

class StockRig final : public Rig
{
public:
    explicit StockRig (int voices)
    {
        const auto frames = sine (220.0);
        juce::AudioBuffer<float> source (1, sampleFrames);
        std::memcpy (source.getWritePointer (0), frames.data(), frames.size() * sizeof (float));

        juce::MemoryBlock wav;
        {
            // The inner scope destroys the writer, which completes the WAV header and the memory
            // block before the reader opens them.
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (wav, false), rate, 1, 32, {}, 0));
            writer->writeFromAudioSampleBuffer (source, 0, sampleFrames);
        }

        juce::WavAudioFormat format;
        // The stream reads wav in place without a copy, so wav has to outlive the reader.
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (wav, false), true));

        juce::BigInteger allNotes;
        allNotes.setRange (0, 128, true);
        // SamplerSound copies the audio while being constructed. Its 31 second limit exceeds the
        // 30 second sample, so nothing is cut off.
        synthesiser.addSound (new juce::SamplerSound ("sine", *reader, allNotes, 60, 0.0, 0.1, 31.0));

        for (int i = 0; i < voices; ++i)
            synthesiser.addVoice (new juce::SamplerVoice());

        synthesiser.setCurrentPlaybackSampleRate (rate);
    }

    juce::Synthesiser& synth() override { return synthesiser; }

private:
    juce::Synthesiser synthesiser;
};

std::unique_ptr<Rig> makeRig (const Workload& w)
{
    if (w.engine == "stock")
        return std::make_unique<StockRig> (w.voices);

    return std::make_unique<OurRig> (w.layers, w.voices, w.looped, w.int16, w.layerEnvelope, w.filterPoles);
}

/** Blocks that can be rendered after a restart before the fastest voice reaches its end. */
int blocksPerRun (int blockSize)
{
    // For 64 frames: 1322998 / 96 gives 13781, less 8 is 13773. The 8 leave room for the four
    // warm-up blocks of restart(). Looped voices don't reach the end, but keep the same limit.
    return (int) ((float) (sampleFrames - 2) / (largestIncrement * (float) blockSize)) - 8;
}

std::vector<Workload> workloads()
{
    std::vector<Workload> result;

    for (const auto voices : { 64, 256 })
        for (const auto block : { 64, 512 })
        {
            result.push_back ({ "ours", 1, voices, block });
            result.push_back ({ "ours", 4, voices, block });
            result.push_back ({ "stock", 1, voices, block });
        }

    for (const auto block : { 64, 512 })
        result.push_back ({ "ours", 1, 64, block, true });

    for (const auto block : { 64, 512 })
    {
        result.push_back ({ "ours", 1, 64, block, false, true });
        result.push_back ({ "ours", 4, 64, block, false, true });
    }

    for (const auto block : { 64, 512 })
        result.push_back ({ "ours", 4, 64, block, false, false, true });

    for (const auto poles : { 2, 4 })
        for (const auto block : { 64, 512 })
            result.push_back ({ "ours", 1, 64, block, false, false, false, poles });

    return result;
}

void renderVoices (benchmark::State& state, Workload w)
{
    auto rig = makeRig (w);
    juce::AudioBuffer<float> buffer (2, w.blockSize);
    const auto runLength = blocksPerRun (w.blockSize);
    rig->restart (w.voices, w.blockSize);
    auto blocksLeft = runLength;

    for (auto _ : state)
    {
        // The warm-up runs with the clock paused, so only sustained blocks are timed.
        if (--blocksLeft <= 0)
        {
            state.PauseTiming();
            rig->restart (w.voices, w.blockSize);
            blocksLeft = runLength;
            state.ResumeTiming();
        }

        rig->render (buffer);
        // Makes the rendered output count as used, so the compiler can't drop the work.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto voiceSamples = (double) w.voices * (double) w.blockSize;
    // The rate over all iterations, inverted, gives time per voice-sample: 64 voices of 64 frames
    // are 4096, so a block of 40.96 microseconds shows as 10 ns.
    state.counters["per_voice_sample"] = benchmark::Counter (voiceSamples,
                                                                benchmark::Counter::kIsIterationInvariantRate
                                                                    | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) (voiceSamples * (double) state.iterations()));
}
} // namespace

/** The section valgrind counts (--toggle-collect=renderCountedBlocks). */
extern "C" [[gnu::noinline]] void renderCountedBlocks (Rig& rig, juce::AudioBuffer<float>& buffer, int blocks)
{
    // Building the rig and warming up stay in the caller, outside the counted symbol.
    for (int i = 0; i < blocks; ++i)
        rig.render (buffer);
}

int main (int argc, char** argv)
{
    std::string only;
    // Enough for each looped voice to wrap at 64 frames; below 40 blocks the slowest might not.
    int blocks = 100;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);

        if (arg.rfind ("--workload=", 0) == 0)
            only = arg.substr (11);
        else if (arg.rfind ("--blocks=", 0) == 0)
            blocks = std::stoi (arg.substr (9));
    }

    if (! only.empty())
    {
        for (const auto& w : workloads())
        {
            if (w.name() != only)
                continue;

            auto rig = makeRig (w);
            juce::AudioBuffer<float> buffer (2, w.blockSize);
            rig->restart (w.voices, w.blockSize);
            // Limited so that no voice ends while counted; the total printed below uses the
            // reduced number.
            blocks = std::min (blocks, blocksPerRun (w.blockSize));
            renderCountedBlocks (*rig, buffer, blocks);
            std::printf ("voice-samples %lld\n", (long long) w.voices * w.blockSize * blocks);
            return 0;
        }

        std::fprintf (stderr, "unknown workload %s\n", only.c_str());
        return 1;
    }

    // renderVoices() takes its Workload by value, as this list is gone once the loop ends.
    for (const auto& w : workloads())
        benchmark::RegisterBenchmark (w.name().c_str(), renderVoices, w)->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
