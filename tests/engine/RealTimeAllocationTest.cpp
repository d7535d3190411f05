// Proves that rendering and MIDI handling allocate, free and lock nothing once the first notes
// have played, streaming voices included, and that the retrigger mode's log line is only noted
// on the audio thread. Counting: AllocationCounting.h (this program replaces the allocator).

#include "EngineRig.h"
#include "ModulationFixture.h"

#include "support/AllocationCounting.h"
#include "support/MidiPassage.h"
#include "support/TempFolder.h"

#include "engine/DfdRingBuffer.h"
#include "samplebin/SampleBinWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

using allocationCounting::CountOnThisThread;

namespace
{
// A sine of amplitude 0.5 advancing 0.05 radians a frame, so a cycle is about 126 frames and 30000
// frames hold some 239 cycles. It is computed from the index alone, so the same length gives the
// same samples on each run.
std::vector<float> tone (int n)
{
    std::vector<float> frames ((size_t) n);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * (float) std::sin (0.05 * (double) i);
    return frames;
}

/** Renders every block; with count, adds up what the sampler allocates and frees. */
allocationCounting::Counts renderAll (EngineRig& rig, std::vector<midiPassage::Block>& blocks, bool count)
{
    // Made before any counter exists, so the buffer's own memory does not show up in the totals.
    juce::AudioBuffer<float> out (2, 512);
    allocationCounting::Counts total;

    for (auto& b : blocks)
    {
        out.clear();

        if (count)
        {
            // The counter lives for one block and is read before it goes out of scope, so clearing
            // the buffer and stepping through the blocks stay outside the count. Allocations and
            // frees are added up; locks are not, so the returned total says nothing about them.
            CountOnThisThread counter;
            rig.sampler.renderNextBlock (out, b.midi, 0, 512);
            total.allocations += counter.counts().allocations;
            total.frees += counter.counts().frees;
        }
        else
        {
            rig.sampler.renderNextBlock (out, b.midi, 0, 512);
        }
    }

    return total;
}

/** Counts the lines logged while it is installed, allocating nothing itself. */
struct CountingLogger final : juce::Logger
{
    // Installs itself as JUCE's one global logger, and the destructor sets none rather than
    // restoring a previous one, so two of these must not overlap.
    CountingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CountingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    // Bumps a number and keeps no copy of the text, since this may be called while allocations are
    // being counted.
    void logMessage (const juce::String&) override { ++lines; }
    long lines = 0;
};

/** Plays the passage once to warm up, then once per mode, and expects no allocation and no line
    logged while the sampler renders; the retrigger mode's lines are written afterwards, here. */
void expectNoAllocationInEveryMode (EngineRig& rig, std::initializer_list<std::tuple<int, int, int>> modes)
{
    // Installed before the warm-up and kept until the function returns, so the lines of all modes
    // end up in the same count.
    CountingLogger logger;

    // Warm-up: the first notes may size the voices' layer lists.
    auto warmUp = midiPassage::passage();
    renderAll (rig, warmUp, false);
    // Empties the log of whatever the warm-up noted. Otherwise those lines would be written after
    // the first mode and its line count would exceed its retriggers.
    rig.sampler.getRetriggerLog().writePendingLines();

    // The tuples give wheel mode, pressure mode and legato mode as plain integers, in that order;
    // the casts below turn them into the settings' types.
    for (const auto& [wheelMode, pressureMode, legato] : modes)
    {
        rig.settings.pitchWheelMode = (zp::PitchWheelMode) (wheelMode);
        rig.settings.pressureMode = (zp::PressureMode) (pressureMode);
        rig.settings.legatoMode = (zp::LegatoMode) (legato);
        // Pressure mode 2 also switches mono on, and any other switches it off again: { 1, 2, 1 }
        // plays mono, and a { 3, 0, 0 } after it does not.
        rig.settings.monoMode = pressureMode == 2;

        // A new passage per mode, built before counting starts because filling MIDI buffers
        // allocates.
        auto blocks = midiPassage::passage();
        logger.lines = 0;
        // The log's count runs on from mode to mode, so the retriggers of this one are the
        // difference between two readings.
        const auto retriggersBefore = rig.sampler.getRetriggerLog().getNumRetriggers();
        const auto counts = renderAll (rig, blocks, true);
        const auto retriggers = (long) (rig.sampler.getRetriggerLog().getNumRetriggers() - retriggersBefore);
        // Built after the counted render, as joining strings may itself allocate.
        const auto trace = "wheel mode " + std::to_string (wheelMode) + ", pressure mode " + std::to_string (pressureMode)
                         + ", legato " + std::to_string (legato);

        EXPECT_EQ (counts.allocations, 0) << trace;
        EXPECT_EQ (counts.frees, 0) << trace;
        // Has to come before writePendingLines below, which does the logging and would raise this
        // count.
        EXPECT_EQ (logger.lines, 0) << trace << ": nothing is logged while the sampler renders";
        // Compares two booleans, so it checks both ways: wheel mode 3 must note at least one
        // retrigger, and the other modes must note none.
        EXPECT_EQ (retriggers > 0, wheelMode == 3) << trace << ": only the retrigger mode notes retriggers";
        // Writes the pending lines and returns how many. This also leaves the log empty for the
        // next mode.
        EXPECT_EQ (rig.sampler.getRetriggerLog().writePendingLines(), retriggers) << trace;
        EXPECT_EQ (logger.lines, retriggers) << trace << ": a line per retrigger, written by the caller";
    }
}
/** The key switches the passage presses: a sound set at 24 and a latching legato at 25. */
void addPassageKeySwitches (PatchConfig& patch)
{
    // The second field of a key switch counts from the first key of this range: 24 + 0 is the
    // sound set's key, 24 + 1 the legato's.
    patch.keyswitchRangeFromKey = 24;
    patch.keyswitchRangeToKey = 30;
    patch.keyswitches = { KeyswitchConfig { "set", 0, zp::KeyswitchType::soundSet, 0, false },
                          KeyswitchConfig { "legato", 1, zp::KeyswitchType::simpleLegato, -1, true } };
}
} // namespace

TEST (RealTime, APassageOfNotesWheelAndControllersAllocatesNothingAfterWarmUp)
{
    EngineRig rig;
    rig.addSample ("soft", tone (30000));
    rig.addSample ("loud", tone (20000));
    rig.addSample ("alt", tone (25000));
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "soft", "alt" }, 0.0f, 0.5f, 1.0f, zp::RoundRobinMode::cycle),
                                EngineRig::layer ({ "loud" }, 0.5f, 1.0f, 1.0f, zp::RoundRobinMode::random) }).xFade = true;
    auto& choked = rig.addSound (40, 80, 60, { EngineRig::layer ({ "alt" }) });
    choked.layer = 1;
    choked.triggering.chokeGroup = 1;
    // Lists the groups that cut this sound: 1 is its own, so a new note of it cuts the earlier
    // ones, and 2 is that of the release samples below. Those name only 2, so notes of group 1
    // leave them sounding.
    choked.triggering.chokedBy = zp::SoundTriggering::parseGroups ("1 2");
    // Release samples, choking those still sounding and the notes of the group above.
    auto& released = rig.addSound (30, 90, 60, { EngineRig::layer ({ "soft" }, 0.0f, 0.5f), EngineRig::layer ({ "loud" }, 0.5f, 1.0f) });
    released.triggering.trigger = zp::NoteTrigger::release;
    released.triggering.releaseDecayDb = 6.0f;
    released.triggering.chokeGroup = 2;
    released.triggering.chokedBy = zp::SoundTriggering::parseGroups ("2");
    // The split at key 60 runs through all three sounds. The first key group, keys 0 to 59, is
    // made mono further down, so the passage can meet mono and polyphonic keys in one run.
    rig.patch.keyGroups = { EngineRig::keyGroup (0, 59), EngineRig::keyGroup (60, 127) };
    addPassageKeySwitches (rig.patch);
    rig.build (6);

    rig.settings.attackT = 0.01f;
    rig.settings.releaseT = 0.05f;
    rig.settings.keyGroups[0].mono = true;
    rig.settings.pitchWheelRange = 2;

    expectNoAllocationInEveryMode (rig, { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 2 }, { 1, 2, 1 }, { 3, 0, 0 } });
}

TEST (RealTime, LayersWithTheirOwnShapedEnvelopesAndWeightedDrawsAllocateNothing)
{
    // One layer with exponential stages of its own beside one on the sound's; weighted random
    // alternatives; a second sound on the patch's exponential curve.
    EngineRig rig;
    rig.addSample ("soft", tone (30000));
    rig.addSample ("loud", tone (20000));
    rig.addSample ("alt", tone (25000));

    auto loud = EngineRig::layer ({ "loud", "alt" }, 0.4f, 1.0f, 1.0f, zp::RoundRobinMode::random);
    // One weight per sample, in the order the layer names them: 3 for "loud", 1 for "alt".
    loud.sampleWeights = { 3.0f, 1.0f };
    loud.envelope.releaseTime = 0.2f;
    loud.envelope.decayTime = 0.05f;
    loud.envelope.sustainLevel = 0.25f;
    loud.envelope.curve = zp::EnvelopeCurve::exponential;
    // The two ranges overlap from 0.4 to 0.6, so a note in there can bring both kinds of envelope
    // into play at once.
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "soft" }, 0.0f, 0.6f, 1.0f), loud }).xFade = true;
    auto& second = rig.addSound (40, 80, 60, { EngineRig::layer ({ "alt" }) });
    second.patchEnvelopeCurve = zp::EnvelopeCurve::exponential;
    second.layer = 1;
    addPassageKeySwitches (rig.patch);
    rig.build (6);

    rig.settings.attackT = 0.01f;
    rig.settings.decayT = 0.1f;
    rig.settings.sustainDb = 0.5f;
    rig.settings.releaseT = 0.05f;
    rig.settings.pitchWheelRange = 2;

    expectNoAllocationInEveryMode (rig, { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 2 }, { 1, 2, 1 }, { 3, 0, 0 } });
}

TEST (RealTime, FilteredAndModulatedVoicesAllocateNothing)
{
    EngineRig rig;
    rig.addSample ("soft", tone (30000));
    rig.addSample ("loud", tone (20000));
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "soft" }, 0.0f, 0.5f, 1.0f),
                                EngineRig::layer ({ "loud" }, 0.5f, 1.0f, 1.0f) }).xFade = true;
    rig.patch.modulation = everyModulation();
    // One LFO of everyModulation is set in beats and needs a tempo to run by: at 97 beats a minute
    // its half beat lasts 0.5 * 60 / 97, about 0.31 s.
    rig.settings.tempoBpm = 97.0;
    rig.build (6);

    rig.settings.attackT = 0.01f;
    rig.settings.releaseT = 0.05f;
    rig.settings.pitchWheelRange = 2;

    // No entry uses pressure mode 2, so mono stays off throughout.
    expectNoAllocationInEveryMode (rig, { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 2 }, { 3, 0, 0 } });
}

TEST (RealTime, RoutedVoicesReadingControllersAndPressureAllocateNothing)
{
    EngineRig rig;
    rig.addSample ("soft", tone (30000));
    rig.addSample ("loud", tone (20000));
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "soft" }, 0.0f, 0.5f, 1.0f),
                                EngineRig::layer ({ "loud" }, 0.5f, 1.0f, 1.0f) }).xFade = true;
    rig.patch.modulation = everyModulationRouted();
    rig.build (6);
    rig.settings.attackT = 0.01f;
    rig.settings.releaseT = 0.05f;

    // Adds the mod wheel and both kinds of pressure, which the routes read, to the passage. Being
    // called twice, it gives the warm-up and the counted run identical events.
    const auto withPressure = []
    {
        auto blocks = midiPassage::passage();

        // Touches blocks 1, 4, 7 and so on. Block 4 gets wheel 20, channel pressure 28 and
        // pressure 44 on key 64. The remainders keep values within 0 to 127 and keys within 60 to
        // 75.
        for (size_t i = 1; i < blocks.size(); i += 3)
        {
            blocks[i].cc (1, (int) (i * 5) % 128, 50);
            blocks[i].midi.addEvent (juce::MidiMessage::channelPressureChange (1, (int) (i * 7) % 128), 120);
            blocks[i].midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60 + (int) i % 16, (int) (i * 11) % 128), 300);
        }

        return blocks;
    };

    auto warmUp = withPressure();
    renderAll (rig, warmUp, false);
    auto blocks = withPressure();
    const auto counts = renderAll (rig, blocks, true);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
}

TEST (RealTime, StreamingVoicesAllocateNothingInEveryWheelMode)
{
    // Two streamed samples played from rings the loader fills while the passage runs: queueing
    // requests, stealing voices with loads in flight and handing rings back allocate nothing.
    TempFolder folder;
    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", std::string ("<Instrument/>"));
    writer.addSample ("long", 44100, 16, tone (200000));
    writer.addSample ("alt", 44100, 16, tone (150000));
    const auto file = folder.getChildFile ("Streaming.bin");
    ASSERT_TRUE (writer.writeTo (file));

    EngineRig rig;
    SampleLoader loader;   // goes before the rig, whose rings its requests name
    rig.bin.open (file.getFullPathName().toStdString());
    rig.bin.readDirectory();
    // Streaming is switched on before the samples are loaded below. The assertions after the
    // loading stop the test if either sample is not streamed, since it would then pass without
    // using a ring.
    rig.streaming.setStreamingSettings (true, 8, 1024, 1024, 512);

    for (const auto* name : { "long", "alt" })
        rig.bin.loadSample (*rig.bin.findSample (name));

    ASSERT_TRUE (rig.bin.findSample ("long")->streamed);
    ASSERT_TRUE (rig.bin.findSample ("alt")->streamed);
    rig.addSound (0, 127, 60, { EngineRig::layer ({ "long" }, 0.0f, 0.5f, 1.0f),
                                EngineRig::layer ({ "alt" }, 0.5f, 1.0f, 1.0f) }).xFade = true;
    addPassageKeySwitches (rig.patch);
    rig.loader = &loader;
    rig.build (6);

    // These repeat the 1024, 1024 and 512 given to setStreamingSettings above; change them
    // together.
    rig.settings.dfdPreloadFrames = 1024;
    rig.settings.dfdLoadFrames = 1024;
    rig.settings.dfdLoadAtFramesLeft = 512;
    rig.settings.attackT = 0.01f;
    rig.settings.releaseT = 0.05f;
    rig.settings.pitchWheelRange = 2;

    expectNoAllocationInEveryMode (rig, { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 1, 2 }, { 3, 0, 1 } });
    // Shows that loads really were queued, so the zero counts were not reached by never asking the
    // loader for anything.
    EXPECT_GT (rig.streaming.getLoadsQueued(), 0u);

    {
        // The voices are stopped under the sampler's lock, which is released before the wait
        // below. Waiting until the loader is idle lets requests in flight finish while the rings
        // they name still exist.
        const juce::ScopedLock sl (rig.sampler.getLock());
        rig.sampler.stopAllVoices();
    }
    loader.waitUntilIdle();
}

TEST (RealTime, QueueingALoadNeitherLocksNorAllocates)
{
    // The audio thread wakes the loader for every load it queues: the wake-up must take no lock
    // the loader's side could hold.
    if (! allocationCounting::countsLibrary())
        GTEST_SKIP() << "locks are only counted without the sanitizers";

    // Declared before the loader, so it is destroyed after it and outlives the requests that point
    // to it.
    DfdRingBuffer ring (1024);
    SampleLoader loader (16);
    loader.suspend();   // nothing is served while the requests are counted

    // For a holder that has let the ring go: the loader drops it unread.
    SampleLoader::Request request;
    request.ring = &ring;
    // One more than the ring's current generation, so it cannot match and the loader treats the
    // request as stale.
    request.generation = ring.getGeneration() + 1;

    allocationCounting::Counts counts;
    auto queued = 0;
    {
        CountOnThisThread counter;

        // Successes are summed here and checked after the counter is gone, keeping the test
        // framework's own work out of the counts.
        for (int i = 0; i < 8; ++i)
            queued += loader.queue (request) ? 1 : 0;

        counts = counter.counts();
    }

    // All eight must be accepted, or the zeros below could come from requests that were turned
    // away.
    EXPECT_EQ (queued, 8);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);

    loader.resume();
    loader.waitUntilIdle();
    // After resuming, the eight requests are dropped as stale, which also shows that they reached
    // the loader.
    EXPECT_EQ (loader.getStaleRequests(), 8u);
}

TEST (RealTime, TheCountingHooksSeeEveryKindOfAllocationFreeAndLock)
{
    struct Case
    {
        const char* what;
        // A plain function pointer: the cases capture nothing, and calling one adds no allocation
        // of its own.
        void (*run)();
        // In the order allocations, frees, locks. The realloc case expects { 2, 1, 0 }: malloc and
        // realloc count as an allocation each, the final free as the one free, and the block
        // realloc gives up is not counted as freed.
        allocationCounting::Counts expected;
        bool onlyWithTheLibrary;
    };

    const Case cases[] = {
        { "operator new and delete", [] { delete new int (3); }, { 1, 1, 0 }, false },
        { "make_unique of an array", [] { std::make_unique<char[]> (100); }, { 1, 1, 0 }, false },
        { "malloc and free", [] { std::free (std::malloc (10)); }, { 1, 1, 0 }, true },
        { "calloc and free", [] { std::free (std::calloc (4, 10)); }, { 1, 1, 0 }, true },
        { "realloc", [] { std::free (std::realloc (std::malloc (10), 1000)); }, { 2, 1, 0 }, true },
        { "strdup", [] { std::free (strdup ("a line")); }, { 1, 1, 0 }, true },
        { "free of null", [] { std::free (nullptr); }, { 0, 0, 0 }, true },
        { "a critical section", [] { juce::CriticalSection cs; const juce::ScopedLock sl (cs); }, { 0, 0, 1 }, true },
        { "a std::mutex", [] { std::mutex m; const std::lock_guard<std::mutex> l (m); }, { 0, 0, 1 }, true },
        { "a juce::String of 40 characters", [] { juce::String s ("a string long enough for the heap, surely"); }, { 1, 1, 0 }, false },
    };

    for (const auto& c : cases)
    {
        // Cases that go through the C library or a lock can be seen only when the library's calls
        // are counted; those built on operator new are checked either way.
        if (c.onlyWithTheLibrary && ! allocationCounting::countsLibrary())
            continue;

        allocationCounting::Counts seen;
        {
            CountOnThisThread counter;
            c.run();
            seen = counter.counts();
        }

        EXPECT_EQ (seen.allocations, c.expected.allocations) << c.what;
        EXPECT_EQ (seen.frees, c.expected.frees) << c.what;

        if (allocationCounting::countsLibrary())
        {
            EXPECT_EQ (seen.locks, c.expected.locks) << c.what;
        }
    }

    // Another thread is not counted.
    CountOnThisThread counter;
    // Joined before the count is read, so the other thread's two frees have happened by then.
    // Allocations are not compared, because starting a thread may allocate on this one.
    std::thread other ([] { std::free (std::malloc (10)); delete new int (1); });
    other.join();
    EXPECT_EQ (counter.counts().frees, 0);
}
