// Whole-sample loading against a plain sequential read of the same bytes, and the memory that
// loading costs with and without streaming. The container is written at start-up into a temporary
// folder and read once, so every measurement reads from the page cache.

#include "samplebin/SampleBin.h"
#include "samplebin/SampleBinWriter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
constexpr int framesPerSample = 1 << 20;
constexpr int samples16 = 64;   // 128 MiB
constexpr int samples24 = 48;   // 144 MiB

struct Container
{
    juce::File folder, file;
    juce::int64 dataStart = 0, dataBytes = 0;
    juce::int64 totalFrames = 0;
};

Container& container()
{
    static Container c;
    return c;
}

double rssMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream statm ("/proc/self/statm");
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

void makeContainer()
{
    auto& c = container();
    c.folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zp_bench", "", false);
    c.folder.createDirectory();
    c.file = c.folder.getChildFile ("Zantor_Perkal.bin");

    {
        SampleBinWriter writer;
        juce::Random random (1);
        std::vector<float> frames ((size_t) framesPerSample);

        for (int i = 0; i < samples16 + samples24; ++i)
        {
            for (auto& f : frames)
                f = random.nextFloat() * 1.8f - 0.9f;

            const int bits = i < samples16 ? 16 : 24;
            writer.addSample ("s" + std::to_string (i), 44100, bits, frames);
            c.dataBytes += (juce::int64) framesPerSample * bits / 8;
            c.totalFrames += framesPerSample;
        }

        writer.writeTo (c.file);
    }

    c.dataStart = c.file.getSize() - c.dataBytes;

    // Into the page cache.
    juce::FileInputStream in (c.file);
    std::vector<char> chunk ((size_t) 1 << 20);
    while (in.read (chunk.data(), (int) chunk.size()) > 0) {}
}

/** Reads the sample bytes front to back into one reused buffer: the floor for any loader. */
void plainRead (juce::int64 chunkBytes, benchmark::State& state)
{
    const auto& c = container();
    std::vector<char> chunk ((size_t) chunkBytes);

    for (auto _ : state)
    {
        juce::FileInputStream in (c.file);
        in.setPosition (c.dataStart);
        juce::int64 total = 0;

        for (int n; (n = in.read (chunk.data(), (int) chunk.size())) > 0;)
            total += n;

        benchmark::DoNotOptimize (total);
    }

    state.SetBytesProcessed (state.iterations() * c.dataBytes);
}

void BM_PlainSequentialRead (benchmark::State& state) { plainRead (state.range (0), state); }

/** Whole loading of every sample, as a patch activation does it. */
void BM_LoadAllSamplesWhole (benchmark::State& state)
{
    const auto& c = container();
    SampleBin bin;
    bin.open (c.file.getFullPathName().toStdString());
    bin.readDirectory();

    for (auto _ : state)
    {
        for (auto& entry : bin.getSamples())
            bin.loadSample (entry);

        state.PauseTiming();
        bin.unloadSamples();
        state.ResumeTiming();
    }

    state.SetBytesProcessed (state.iterations() * c.dataBytes);
}

/** Resident memory that loading every sample adds, whole and streamed. */
void BM_LoadedMemory (benchmark::State& state)
{
    const auto& c = container();
    const bool streaming = state.range (0) != 0;
    SampleBin bin;
    bin.open (c.file.getFullPathName().toStdString());
    bin.readDirectory();
    bin.setStreamingSettings (streaming, 0, 44100, 22050, 11025);

    double delta = 0;

    for (auto _ : state)
    {
        const auto before = rssMegabytes();

        for (auto& entry : bin.getSamples())
            bin.loadSample (entry);

        delta = rssMegabytes() - before;

        state.PauseTiming();
        bin.unloadSamples();
        state.ResumeTiming();
    }

    const double preloadMB = streaming ? (double) bin.getSamples().size() * 44100 * sizeof (float) / (1024.0 * 1024.0)
                                       : (double) c.totalFrames * sizeof (float) / (1024.0 * 1024.0);
    state.counters["rssDeltaMB"] = delta;
    state.counters["framesMB"] = preloadMB;
    state.counters["containerMB"] = (double) c.file.getSize() / (1024.0 * 1024.0);
}
}

BENCHMARK (BM_PlainSequentialRead)->Arg (1 << 16)->Arg (1 << 20)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_LoadAllSamplesWhole)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_LoadedMemory)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // A fixed threshold stops the allocator from keeping freed sample buffers on its heap, so the
    // resident-memory figures show what loading really holds.
    mallopt (M_MMAP_THRESHOLD, 64 * 1024);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    makeContainer();
    std::printf ("container: %.1f MB, sample data %.1f MB (%d x 16-bit, %d x 24-bit, %d frames each)\n",
                 (double) container().file.getSize() / (1024.0 * 1024.0), (double) container().dataBytes / (1024.0 * 1024.0),
                 samples16, samples24, framesPerSample);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    container().folder.deleteRecursively();
    return 0;
}
