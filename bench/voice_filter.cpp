// Cost of a voice's filter, 2 and 4 poles, with its coefficients worked out again every 32 samples
// (the control interval) from a moving cutoff; and the same with a modulation envelope and an LFO
// at control rate giving that cutoff, as a voice will run them.
//
//   bench_voice_filter                          Google Benchmark timings (ns per sample)
//   bench_voice_filter --workload=NAME --samples=N
//                                               renders N samples of one workload through
//                                               renderCounted(), for instruction counts with
//                                               valgrind (see voice_filter_callgrind.sh)
//
// Workloads: 2pole-fixed, 4pole-fixed (no updates: the per-sample loop alone), 2pole, 4pole
// (updates from a swept cutoff), 2pole-mod, 4pole-mod (updates from an envelope and an LFO).

#include "engine/ControlClock.h"
#include "engine/Lfo.h"
#include "engine/ModEnvelope.h"
#include "engine/VoiceFilter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;

struct Workload
{
    int poles = 2;
    enum class Control { fixed, sweep, modulated } control = Control::sweep;
};

bool parseWorkload (const std::string& name, Workload& w)
{
    const std::pair<const char*, Workload> known[] {
        { "2pole-fixed", { 2, Workload::Control::fixed } },  { "4pole-fixed", { 4, Workload::Control::fixed } },
        { "2pole", { 2, Workload::Control::sweep } },        { "4pole", { 4, Workload::Control::sweep } },
        { "2pole-mod", { 2, Workload::Control::modulated } }, { "4pole-mod", { 4, Workload::Control::modulated } },
    };

    for (const auto& [n, workload] : known)
        if (name == n)
        {
            w = workload;
            return true;
        }

    return false;
}

/** One voice's filter and its control sources, rendering a saw in place block by block. */
struct Rig
{
    explicit Rig (Workload w) : workload (w)
    {
        filter.prepare (rate);
        filter.setPoles (w.poles);
        filter.setParameters (1000.0f, 6.0f);
        envelope.prepare (rate);
        envelope.setParameters (0.0, 0.05, 0.0, 0.5, 0.3f, 0.2);
        lfo.prepare (rate);
        lfo.setShape (zp::Lfo::Shape::sine);
        lfo.setRateHz (5.0);
        lfo.setDelayAndFade (0.0, 0.1);
        clock.noteStart();
        envelope.noteOn();
        lfo.noteOn();

        for (int i = 0; i < blockSize; ++i)
            source[(size_t) i] = (float) i / blockSize - 0.5f;
    }

    void renderBlock() noexcept
    {
        std::memcpy (buffer.data(), source.data(), sizeof (float) * (size_t) blockSize);

        if (workload.control == Workload::Control::fixed)
        {
            filter.process (buffer.data(), blockSize);
            return;
        }

        clock.render (blockSize,
                      [this]
                      {
                          float cents;

                          if (workload.control == Workload::Control::modulated)
                          {
                              cents = 3600.0f * envelope.value() + 1200.0f * lfo.value();
                              envelope.advance (zp::ControlClock::interval);
                              lfo.advance (zp::ControlClock::interval);
                          }
                          else
                          {
                              sweep = sweep > 6000.0f ? 0.0f : sweep + 7.0f;
                              cents = sweep;
                          }

                          filter.setParameters (zp::VoiceFilter::modulatedCutoff (100.0f, cents), 6.0f);
                      },
                      [this] (int start, int length) { filter.process (buffer.data() + start, length); });
    }

    Workload workload;
    zp::VoiceFilter filter;
    zp::ModEnvelope envelope;
    zp::Lfo lfo;
    zp::ControlClock clock;
    float sweep = 0.0f;
    std::vector<float> source = std::vector<float> ((size_t) blockSize);
    std::vector<float> buffer = std::vector<float> ((size_t) blockSize);
};

void benchFilter (benchmark::State& state, const char* name)
{
    Workload w;
    parseWorkload (name, w);
    Rig rig (w);

    for (auto _ : state)
    {
        rig.renderBlock();
        benchmark::DoNotOptimize (rig.buffer.data());
        benchmark::ClobberMemory();
    }

    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE (benchFilter, 2pole_fixed, "2pole-fixed");
BENCHMARK_CAPTURE (benchFilter, 4pole_fixed, "4pole-fixed");
BENCHMARK_CAPTURE (benchFilter, 2pole, "2pole");
BENCHMARK_CAPTURE (benchFilter, 4pole, "4pole");
BENCHMARK_CAPTURE (benchFilter, 2pole_mod, "2pole-mod");
BENCHMARK_CAPTURE (benchFilter, 4pole_mod, "4pole-mod");
} // namespace

/** The section valgrind counts (--toggle-collect=renderCounted). */
extern "C" [[gnu::noinline]] void renderCounted (Rig& rig, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        rig.renderBlock();
}

int main (int argc, char** argv)
{
    std::string workloadName;
    long samples = 0;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);

        if (arg.rfind ("--workload=", 0) == 0)
            workloadName = arg.substr (11);
        else if (arg.rfind ("--samples=", 0) == 0)
            samples = std::stol (arg.substr (10));
    }

    if (! workloadName.empty())
    {
        Workload w;

        if (! parseWorkload (workloadName, w) || samples <= 0)
        {
            std::fprintf (stderr, "unknown workload or no sample count\n");
            return 1;
        }

        Rig rig (w);
        rig.renderBlock();   // first touches outside the count
        const auto blocks = (int) (samples / blockSize);
        renderCounted (rig, blocks);
        std::printf ("samples %ld\n", (long) blocks * blockSize);
        return 0;
    }

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
