// Whole-sample loading against a plain sequential read of the same bytes, and the memory that
// loading holds with and without streaming. The container (64 x 16-bit and 48 x 24-bit samples of
// 2^20 frames, 272 MB of sample data) is written with the container writer into a temporary
// folder and read once before measuring, so everything reads from the page cache.
//
// Benchmarks:
//   PlainSequentialRead     the sample bytes front to back into one reused buffer (the floor)
//   LoadAllSamplesWhole     loadSample for every sample, as patch activation does it
//   LoadIntoTouchedMemory   the same reads and conversion into memory that is already mapped:
//                           the loader's own work, without the first touch of new memory
//   TouchFreshMemory        allocating and clearing buffers of the same sizes: the cost of new
//                           memory that any loader pays once
//   LoadedMemory/0 and /1   resident memory added by loading everything whole / streamed
//   LoadedMemory/2          resident memory added by loading only the 16-bit samples whole
// Samples are held at their stored depth (16-bit as int16, 24-bit as float). The summary at the
// end prints loading time over plain-read time, and resident memory over the container's bytes.

#include "ProcessMemory.h"

#include "samplebin/BinAudioFormat.h"
#include "samplebin/BinAudioFormatReader.h"
#include "samplebin/SampleBin.h"
#include "samplebin/SampleBinWriter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int framesPerSample = 1 << 20;
constexpr int samples16 = 64;   // 128 MiB
constexpr int samples24 = 48;   // 144 MiB

struct Container
{
    juce::File folder, file;
    juce::int64 dataStart = 0, dataBytes = 0, totalFrames = 0;
};

Container& container()
{
    static Container c;
    return c;
}

void makeContainer()
{
    auto& c = container();
    c.folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zp_bench", "", false);
    c.folder.createDirectory();
    c.file = c.folder.getChildFile ("Zantor_Perkal.bin");

    {
        zp::SampleBinWriter writer;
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

std::unique_ptr<SampleBin> openContainer()
{
    auto bin = std::make_unique<SampleBin>();
    bin->open (container().file.getFullPathName().toStdString());
    bin->readDirectory();
    return bin;
}

void BM_PlainSequentialRead (benchmark::State& state)
{
    const auto& c = container();
    std::vector<char> chunk ((size_t) state.range (0));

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

void BM_LoadAllSamplesWhole (benchmark::State& state)
{
    auto bin = openContainer();

    for (auto _ : state)
    {
        for (auto& entry : bin->getSamples())
            bin->loadSample (entry);

        state.PauseTiming();
        bin->unloadSamples();
        state.ResumeTiming();
    }

    state.SetBytesProcessed (state.iterations() * container().dataBytes);
}

void BM_LoadIntoTouchedMemory (benchmark::State& state)
{
    auto bin = openContainer();
    std::map<zp::SampleFrames::Format, std::unique_ptr<zp::SampleFrames>> buffers;
    juce::FileInputStream in (container().file);

    for (auto& entry : bin->getSamples())
    {
        auto& b = buffers[zp::SampleFrames::formatFor (entry.bitsPerSample)];
        b = std::make_unique<zp::SampleFrames> (zp::SampleFrames::formatFor (entry.bitsPerSample), 1, framesPerSample);
        b->clear();
    }

    for (auto _ : state)
    {
        for (auto& entry : bin->getSamples())
        {
            BinAudioFormat format (&entry);
            std::unique_ptr<BinAudioFormatReader> reader (format.createReaderFor (&in, false));
            reader->readStored (*buffers[zp::SampleFrames::formatFor (entry.bitsPerSample)], 0, 0, entry.lengthInFrames);
        }
    }

    state.SetBytesProcessed (state.iterations() * container().dataBytes);
}

void BM_TouchFreshMemory (benchmark::State& state)
{
    // The allocator returns freed blocks of this size to the system, so every round maps new pages.
    mallopt (M_MMAP_THRESHOLD, 64 * 1024);

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<zp::SampleFrames>> buffers;

        for (int i = 0; i < samples16 + samples24; ++i)
        {
            const auto format = i < samples16 ? zp::SampleFrames::Format::int16 : zp::SampleFrames::Format::float32;
            buffers.push_back (std::make_unique<zp::SampleFrames> (format, 1, framesPerSample));
            buffers.back()->clear();
        }

        state.PauseTiming();
        buffers.clear();
        state.ResumeTiming();
    }

    state.SetBytesProcessed (state.iterations() * container().dataBytes);
}

/** What LoadedMemory/N loads: 0 every sample whole, 1 every sample streamed, 2 the 16-bit ones whole. */
double loadedMegabytes (int mode)
{
    mallopt (M_MMAP_THRESHOLD, 64 * 1024);   // every sample buffer gets pages of its own
    auto bin = openContainer();
    bin->setStreamedLoading (mode == 1 ? std::optional<zp::StreamedLoading> ({ 44100, 22050 }) : std::nullopt);

    const auto before = processMemory::residentMegabytes();

    for (auto& entry : bin->getSamples())
        if (mode != 2 || entry.bitsPerSample == 16)
            bin->loadSample (entry);

    return processMemory::residentMegabytes() - before;
}

std::string selfPath;

/** The resident memory figure from a fresh process of this program, whose heap holds nothing
    that loading could reuse. */
double loadedMegabytesInFreshProcess (int mode)
{
    const auto command = "'" + selfPath + "' --loaded-memory '" + container().file.getFullPathName().toStdString()
                       + "' " + std::to_string (mode);
    double value = -1;

    if (auto* pipe = popen (command.c_str(), "r"))
    {
        if (std::fscanf (pipe, "%lf", &value) != 1)
            value = -1;

        pclose (pipe);
    }

    return value;
}

void BM_LoadedMemory (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    double delta = 0;

    for (auto _ : state)
        delta = loadedMegabytesInFreshProcess (mode);

    // Frames held: 2 bytes for a 16-bit value, 4 for a 24-bit one.
    const auto frames = mode == 1 ? 44100.0 : (double) framesPerSample;
    const auto held = frames * (samples16 * 2.0 + (mode == 2 ? 0.0 : samples24 * 4.0));
    const auto sampleBytes = (double) framesPerSample * (samples16 * 2.0 + (mode == 2 ? 0.0 : samples24 * 3.0));
    state.counters["rssDeltaMB"] = delta;
    state.counters["inMemoryFramesMB"] = held / (1024.0 * 1024.0);
    state.counters["sampleDataMB"] = sampleBytes / (1024.0 * 1024.0);
    state.counters["rssPerDataByte"] = delta / (sampleBytes / (1024.0 * 1024.0));
}

/** Console output plus the loading-over-plain-read ratios at the end. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.benchmark_name()] = { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };

            if (run.counters.count ("rssPerDataByte") != 0)
                memory[run.benchmark_name()] = { run.counters.at ("rssDeltaMB").value, run.counters.at ("rssPerDataByte").value };
        }
    }

    void printSummary() const
    {
        const auto find = [this] (const std::string& prefix) -> const std::pair<double, double>* {
            for (const auto& [name, t] : times)
                if (name.rfind (prefix, 0) == 0)
                    return &t;
            return nullptr;
        };

        const auto* plain = find ("BM_PlainSequentialRead/1048576");

        if (plain == nullptr)
            return;

        for (auto* name : { "BM_LoadAllSamplesWhole", "BM_LoadIntoTouchedMemory", "BM_TouchFreshMemory" })
            if (const auto* t = find (name))
                std::printf ("%-26s %5.2f x plain read (real time), %5.2f x (CPU time)\n",
                             name + 3, t->first / plain->first, t->second / plain->second);

        for (const auto& [name, m] : memory)
            std::printf ("%-32s %7.1f MB resident, %5.2f x the sample bytes it holds\n", name.c_str() + 3, m.first, m.second);
    }

private:
    std::map<std::string, std::pair<double, double>> times, memory;
};
}

BENCHMARK (BM_PlainSequentialRead)->Arg (1 << 16)->Arg (1 << 20)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_LoadAllSamplesWhole)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_LoadIntoTouchedMemory)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_TouchFreshMemory)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_LoadedMemory)->Arg (0)->Arg (1)->Arg (2)->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The child mode of LoadedMemory: load the given container and print the resident growth.
    if (argc == 4 && std::string (argv[1]) == "--loaded-memory")
    {
        container().file = juce::File (argv[2]);
        std::printf ("%f\n", loadedMegabytes (std::atoi (argv[3])));
        return 0;
    }

    selfPath = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    makeContainer();
    std::printf ("container: %.1f MB, sample data %.1f MB (%d x 16-bit, %d x 24-bit, %d frames each)\n",
                 (double) container().file.getSize() / (1024.0 * 1024.0), (double) container().dataBytes / (1024.0 * 1024.0),
                 samples16, samples24, framesPerSample);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();

    container().folder.deleteRecursively();
    return 0;
}
