// Proves that rendering and MIDI handling allocate nothing once the first notes have played,
// streaming voices included; the retrigger mode's log line is the one exception, counted exactly.
// Every heap allocation of this test program goes through the counting operators below; only
// those made on a thread that has switched counting on are counted.

#include "EngineRig.h"

#include "support/TempFolder.h"

#include "samplebin/SampleBinWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using zp::SampleBinWriter;
using zp::RoundRobinMode;
using zp::KeyswitchType;

namespace
{
thread_local bool countingHere = false;
std::atomic<long> allocationsCounted { 0 };

void* allocate (std::size_t size)
{
    if (countingHere)
        allocationsCounted.fetch_add (1, std::memory_order_relaxed);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingHere)
        allocationsCounted.fetch_add (1, std::memory_order_relaxed);

    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    void* p = nullptr;

    if (posix_memalign (&p, a, size == 0 ? a : size) != 0)
        throw std::bad_alloc();

    return p;
}

/** Counts the allocations made on this thread while it lives. */
struct CountAllocations
{
    CountAllocations() { allocationsCounted = 0; countingHere = true; }
    ~CountAllocations() { countingHere = false; }
    long count() const { return allocationsCounted.load(); }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
std::vector<float> tone (int n)
{
    std::vector<float> frames ((size_t) n);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * (float) std::sin (0.05 * (double) i);
    return frames;
}

/** A block of MIDI built before counting starts (building a MidiBuffer allocates). */
struct Block
{
    juce::MidiBuffer midi;
    Block& on (int key, int velocity, int at = 0) { midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), at); return *this; }
    Block& off (int key, int at = 0) { midi.addEvent (juce::MidiMessage::noteOff (1, key), at); return *this; }
    Block& wheel (int value, int at = 0) { midi.addEvent (juce::MidiMessage::pitchWheel (1, value), at); return *this; }
    Block& cc (int controller, int value, int at = 0) { midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), at); return *this; }
};
} // namespace

namespace
{
/** Renders every block, counting the allocations made while the sampler renders. */
long renderAll (EngineRig& rig, std::vector<Block>& blocks, bool count)
{
    juce::AudioBuffer<float> out (2, 512);
    long allocations = 0;

    for (auto& b : blocks)
    {
        out.clear();

        if (count)
        {
            CountAllocations counter;
            rig.sampler.renderNextBlock (out, b.midi, 0, 512);
            allocations += counter.count();
        }
        else
        {
            rig.sampler.renderNextBlock (out, b.midi, 0, 512);
        }
    }

    return allocations;
}

/** Notes, steals, key groups, key switches, pedals, controllers and wheel moves over 40 blocks. */
std::vector<Block> passage()
{
    std::vector<Block> blocks (40);
    blocks[0].on (60, 100).on (64, 40, 100).on (45, 90, 200);
    blocks[2].wheel (12000).on (67, 127, 300);
    blocks[4].on (47, 70).cc (64, 127, 10);                          // mono key group, sustain
    blocks[5].off (60).off (64, 50).cc (64, 0, 300);
    blocks[6].on (24, 100).on (70, 80, 100).off (24, 400);            // sound-set switch
    blocks[7].on (25, 100).off (25, 10).on (72, 60, 200);             // legato on
    blocks[8].on (73, 60).on (74, 60, 100).on (75, 60, 200).on (76, 60, 300);   // stealing
    blocks[10].cc (1, 20).cc (1, 90, 100).cc (7, 64, 200);
    blocks[12].wheel (0).wheel (16383, 256);
    blocks[14].off (67).off (45).off (47).off (70).off (72).off (73).off (74).off (75).off (76);
    blocks[15].on (60, 127).on (60, 127, 256);                        // repeated key
    blocks[18].on (127, 1).on (0, 127, 10);
    blocks[20].midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    return blocks;
}

/** Counts the lines logged while it is installed, allocating nothing itself. */
struct CountingLogger final : juce::Logger
{
    CountingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CountingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String&) override { ++lines; }
    long lines = 0;
};

/** The one allocation the audio thread is allowed: the retrigger mode logs a line as it strikes
    the held notes again, and building that line allocates. This is what one line costs. */
long allocationsOfOneRetriggerLine()
{
    CountAllocations counter;
    juce::Logger::writeToLog ("\nTO RETRIGGER  nVoices=" + juce::String (6));
    return counter.count();
}

/** Plays the passage once to warm up, then once per mode, and expects no allocation but the
    retrigger lines. */
void expectNoAllocationInEveryMode (EngineRig& rig, std::initializer_list<std::tuple<int, int, int>> modes)
{
    CountingLogger logger;
    const auto perLine = allocationsOfOneRetriggerLine();
    ASSERT_GT (perLine, 0) << "the hook sees the line's allocations";

    // Warm-up: the first notes may size the voices' layer lists.
    auto warmUp = passage();
    renderAll (rig, warmUp, false);

    for (const auto& [wheelMode, pressureMode, legato] : modes)
    {
        *rig.params.pitchWheelMode = wheelMode;
        *rig.params.pressureMode = pressureMode;
        *rig.params.legatoMode = legato;
        *rig.params.monoMode = pressureMode == 2;

        auto blocks = passage();
        logger.lines = 0;
        const auto allocations = renderAll (rig, blocks, true);
        EXPECT_EQ (logger.lines > 0, wheelMode == 3) << "only the retrigger mode logs";
        EXPECT_EQ (allocations, logger.lines * perLine)
            << "wheel mode " << wheelMode << ", pressure mode " << pressureMode << ", legato " << legato;
    }
}
} // namespace

TEST (RealTime, APassageOfNotesWheelAndControllersAllocatesNothingAfterWarmUp)
{
    EngineRig rig;
    rig.addSample ("soft", tone (30000));
    rig.addSample ("loud", tone (20000));
    rig.addSample ("alt", tone (25000));
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "soft", "alt" }, 0.0f, 0.5f, 1.0f, RoundRobinMode::cycle),
                                EngineRig::layer ({ "loud" }, 0.5f, 1.0f, 1.0f, RoundRobinMode::random) }).xFade = true;
    rig.addSound (40, 80, 60, { EngineRig::layer ({ "alt" }) }).layer = 1;
    rig.patch.keyGroups = { EngineRig::keyGroup (0, 59), EngineRig::keyGroup (60, 127) };
    rig.patch.keyswitchRangeFromKey = 24;
    rig.patch.keyswitchRangeToKey = 30;
    rig.patch.keyswitches = { KeyswitchConfig { "set", 0, KeyswitchType::soundSet, 0, false },
                              KeyswitchConfig { "legato", 1, KeyswitchType::simpleLegato, -1, true } };
    rig.build (6);

    *rig.params.attackT = 0.01f;
    *rig.params.releaseT = 0.05f;
    *rig.params.kgMono[0] = true;
    *rig.params.pitchWheelRange = 2;

    expectNoAllocationInEveryMode (rig, { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 2 }, { 1, 2, 1 }, { 3, 0, 0 } });
}

TEST (RealTime, StreamingVoicesAllocateNothingInEveryWheelMode)
{
    // Two streamed samples played from rings the loader fills while the passage runs: queueing
    // requests, stealing voices with loads in flight and handing rings back allocate nothing.
    TempFolder folder;
    SampleBinWriter writer;
    writer.addEntry ("setup.xml", std::string ("<Instrument/>"));
    writer.addSample ("long", 44100, 16, tone (200000));
    writer.addSample ("alt", 44100, 16, tone (150000));
    const auto file = folder.getChildFile ("Streaming.bin");
    ASSERT_TRUE (writer.writeTo (file));

    EngineRig rig;
    SampleLoader loader;   // goes before the rig, whose rings its requests name
    rig.bin.open (file.getFullPathName().toStdString());
    rig.bin.readDirectory();
    rig.bin.setStreamingSettings (true, 8, 1024, 1024, 512);

    for (const auto* name : { "long", "alt" })
        rig.bin.loadSample (*rig.bin.findSample (name));

    ASSERT_TRUE (rig.bin.findSample ("long")->streamed);
    ASSERT_TRUE (rig.bin.findSample ("alt")->streamed);
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "long" }, 0.0f, 0.5f, 1.0f),
                                EngineRig::layer ({ "alt" }, 0.5f, 1.0f, 1.0f) }).xFade = true;
    rig.patch.keyswitchRangeFromKey = 24;
    rig.patch.keyswitchRangeToKey = 30;
    rig.patch.keyswitches = { KeyswitchConfig { "set", 0, KeyswitchType::soundSet, 0, false },
                              KeyswitchConfig { "legato", 1, KeyswitchType::simpleLegato, -1, true } };
    rig.loader = &loader;
    rig.build (6);

    *rig.params.dfd = true;
    *rig.params.dfdPreloadFrames = 1024;
    *rig.params.dfdLoadFrames = 1024;
    *rig.params.dfdLoadAtFramesLeft = 512;
    *rig.params.attackT = 0.01f;
    *rig.params.releaseT = 0.05f;
    *rig.params.pitchWheelRange = 2;

    expectNoAllocationInEveryMode (rig, { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 1, 2 }, { 3, 0, 1 } });
    EXPECT_GT (rig.bin.getLoadsQueued(), 0u);

    {
        const juce::ScopedLock sl (rig.sampler.getLock());
        rig.sampler.stopAllVoices();
    }
    loader.waitUntilIdle();
}

TEST (RealTime, TheCountingHookSeesAllocations)
{
    CountAllocations counter;
    auto block = std::make_unique<int> (3);
    EXPECT_EQ (counter.count(), 1);
}
