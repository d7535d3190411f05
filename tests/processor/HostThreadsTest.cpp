// What hosts do that the processor's own callers do not: buffers handed over full of old audio,
// program changes and state restores on the host's own threads while the editor is open, and
// loading reports from those threads.

#include "LoadingTestSupport.h"

#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace instrumentFixture;

namespace
{
/** What VST3 and LV2 hosts leave in the buffers they hand over. */
template <typename Sample>
void fillWithGarbage (juce::AudioBuffer<Sample>& buffer)
{
    const Sample kinds[] = { std::numeric_limits<Sample>::quiet_NaN(), std::numeric_limits<Sample>::infinity(),
                             std::numeric_limits<Sample>::denorm_min(), (Sample) 0.9, (Sample) -1.0e9 };

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, kinds[(size_t) (i + ch) % std::size (kinds)]);
}

template <typename Sample>
bool isAllZero (const juce::AudioBuffer<Sample>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (ch, i) != (Sample) 0)
                return false;

    return true;
}

class HostThreads : public ::testing::Test
{
protected:
    HostThreads()
    {
        writeContainer (folder.getFolder(), instrumentXml ({ { "A" }, { "B" }, { "C" } }));
        processor = std::make_unique<TestProcessor> (folder.getFolder());
        (*processor)->prepareToPlay (sampleRate, 256);
    }

    ~HostThreads() override { runPendingMessages(); }

    SimpleSamplerComponentAudioProcessor& plugin() { return **processor; }

    TempFolder folder;
    std::unique_ptr<TestProcessor> processor;
};
} // namespace

TEST_F (HostThreads, TheOutputIsWrittenWhateverTheHostLeftInTheBuffer)
{
    // Silence, and a note: a fresh instance given a dirty buffer must give what one given a
    // clean buffer gives.
    const auto render = [this] (int key, bool dirty)
    {
        TestProcessor fresh (folder.getFolder());
        fresh->prepareToPlay (sampleRate, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        if (key >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

        if (dirty)
            fillWithGarbage (buffer);
        else
            buffer.clear();

        fresh->processBlock (buffer, midi);
        return buffer;
    };

    for (const auto key : { -1, 69 })
    {
        SCOPED_TRACE (key);
        const auto clean = render (key, false), dirty = render (key, true);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (dirty.getSample (ch, i), clean.getSample (ch, i)) << "channel " << ch << " frame " << i;
    }

    juce::AudioBuffer<double> dirtyDoubles (2, 64);
    fillWithGarbage (dirtyDoubles);
    juce::MidiBuffer none;
    plugin().processBlock (dirtyDoubles, none);
    EXPECT_TRUE (isAllZero (dirtyDoubles));
}

TEST_F (HostThreads, ConcurrentActivationHoldingTheSamplerGivesSilenceAtOnce)
{
    // Another thread holds the active sampler's lock (program changes no longer take it, but code
    // outside the processor may): the audio thread must neither wait for it nor hand back what
    // the host left in the buffer.
    std::atomic<bool> held { false }, release { false };
    std::thread activation ([&]
    {
        const juce::ScopedLock sl (plugin().getSampler().getLock());
        held = true;

        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    while (! held)
        std::this_thread::yield();

    juce::AudioBuffer<float> buffer (2, 256);
    fillWithGarbage (buffer);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);

    const auto start = std::chrono::steady_clock::now();
    plugin().processBlock (buffer, midi);
    const auto took = std::chrono::steady_clock::now() - start;

    release = true;
    activation.join();

    EXPECT_TRUE (isAllZero (buffer));
    EXPECT_LT (took, std::chrono::milliseconds (500));   // it did not wait for the holder
}

TEST_F (HostThreads, ConcurrentHolderOfTheSamplerDoesNotHoldUpThePedalsAfterAProgramChange)
{
    // A sustain pedal held across a program change goes down on the next patch's sampler in the
    // first block it renders. While another thread holds that sampler's lock the block must be
    // left silent at once, and the pedal handed on to the next block.
    const auto block = [this] (juce::MidiBuffer midi)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        plugin().processBlock (buffer, midi);
        return buffer;
    };

    juce::MidiBuffer pedalDown;
    pedalDown.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    block (pedalDown);
    plugin().setCurrentProgram (1);

    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (plugin().getSampler().getLock());
        held = true;

        // Let go after a while in any case: an audio thread that waits must not hang the test.
        for (int i = 0; i < 2000 && ! release; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    while (! held)
        std::this_thread::yield();

    const auto notRenderedBefore = plugin().getBlocksNotRendered();
    const auto start = std::chrono::steady_clock::now();
    const auto silent = block ({});
    const auto took = std::chrono::steady_clock::now() - start;

    release = true;
    holder.join();

    EXPECT_LT (took, std::chrono::milliseconds (500)) << "it did not wait for the holder";
    EXPECT_EQ (plugin().getBlocksNotRendered(), notRenderedBefore + 1);
    EXPECT_TRUE (isAllZero (silent));

    // The pedal still holds a note struck and released on the new patch.
    juce::MidiBuffer strike;
    strike.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    strike.addEvent (juce::MidiMessage::noteOff (1, 69), 100);
    block (strike);
    juce::AudioBuffer<float> later;

    for (int i = 0; i < 20; ++i)
        later = block ({});

    EXPECT_GT (AudioAnalysis::peak (later), 0.1f) << "the pedal holds the note released under it";
}

TEST_F (HostThreads, ConcurrentProgramChangeOnAHostThreadReachesTheEditorOnTheMessageThread)
{
    std::unique_ptr<juce::AudioProcessorEditor> opened (plugin().createEditorIfNeeded());
    auto& editor = dynamic_cast<SimpleSamplerComponentAudioProcessorEditor&> (*opened);
    ASSERT_NE (editor.getCurrentPatch(), nullptr);
    EXPECT_EQ (editor.getCurrentPatch()->name, "A");

    juce::MemoryBlock stateOfC;
    {
        TestProcessor other (folder.getFolder());
        other->setCurrentProgram (2);
        other->getStateInformation (stateOfC);
    }

    // The host's own thread: the editor is a component and must not be touched there.
    std::thread host ([&] { plugin().setCurrentProgram (1); });
    host.join();
    EXPECT_EQ (editor.getCurrentPatch()->name, "A");
    runPendingMessages();
    EXPECT_EQ (editor.getCurrentPatch()->name, "B");

    std::thread restore ([&] { plugin().setStateInformation (stateOfC.getData(), (int) stateOfC.getSize()); });
    restore.join();
    EXPECT_EQ (editor.getCurrentPatch()->name, "B");
    runPendingMessages();
    EXPECT_EQ (editor.getCurrentPatch()->name, "C");
}

TEST_F (HostThreads, AfterTheEditorIsGoneProgramsStatesAndReloadsStillWork)
{
    juce::MemoryBlock state;
    plugin().setCurrentProgram (1);
    plugin().getStateInformation (state);

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor.reset();

        plugin().setCurrentProgram (round % 3);
        plugin().setStateInformation (state.getData(), (int) state.getSize());
        plugin().reloadPatches();
        plugin().reloadUi();
        runPendingMessages();
    }

    EXPECT_EQ (loadingTest::activePatchName (plugin()), "B");
    EXPECT_TRUE (processor->reports.errors.empty());
    EXPECT_GT (AudioAnalysis::peak (loadingTest::playNote (plugin(), 69)), 0.1f);
}

TEST (LoadingReports, ConcurrentReportsFromAHostThreadAreShownOnTheMessageThread)
{
    zp::RecordingLoadingReporter shown;
    zp::AlertLoadingReporter reporter (&shown);

    std::thread host ([&] { reporter.report ({ "SampleBin", "Bin not ready setting patch." }); });
    host.join();
    EXPECT_TRUE (shown.errors.empty());   // nothing ran on the host's thread

    runPendingMessages();
    ASSERT_EQ (shown.errors.size(), 1u);
    EXPECT_EQ (shown.errors[0].message, "Bin not ready setting patch.");

    // A report still on its way when the reporter goes is dropped, not delivered to a dead one.
    {
        zp::AlertLoadingReporter shortLived (&shown);
        std::thread late ([&] { shortLived.report ({ "SampleBin", "late" }); });
        late.join();
    }
    runPendingMessages();
    EXPECT_EQ (shown.errors.size(), 1u);
}

namespace
{
/** What a host hears of its programs from the processor, and on which thread. */
struct ProgramDisplayListener : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.programChanged)
            return;

        ++told;

        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++toldOffTheMessageThread;
    }

    std::atomic<int> told { 0 }, toldOffTheMessageThread { 0 };
};
} // namespace

TEST_F (HostThreads, ConcurrentHostChangesAreNotEchoedAndAReloadIsToldOnTheMessageThread)
{
    // A host that changed the program itself must not hear of it back: a VST3 client turns the
    // notice into a component restart that it sends from a thread of the module's own, which can
    // reach a host after it deleted the instance.
    juce::MemoryBlock stateOfC;
    {
        TestProcessor other (folder.getFolder());
        other->setCurrentProgram (2);
        other->getStateInformation (stateOfC);
    }

    ProgramDisplayListener host;
    plugin().addListener (&host);

    struct Case { const char* what; std::function<void()> act; int told; };
    const Case cases[] = {
        { "program change on the message thread", [&] { plugin().setCurrentProgram (1); }, 0 },
        { "program change on a host thread", [&] { std::thread t ([&] { plugin().setCurrentProgram (0); }); t.join(); }, 0 },
        { "state restore on the message thread", [&] { plugin().setStateInformation (stateOfC.getData(), (int) stateOfC.getSize()); }, 0 },
        { "program change, then a state restore on a host thread",
          [&]
          {
              plugin().setCurrentProgram (1);
              std::thread t ([&] { plugin().setStateInformation (stateOfC.getData(), (int) stateOfC.getSize()); });
              t.join();
          },
          0 },
        // The user's reload in the editor may rename or renumber the programs under the host.
        { "reload of the patches from the editor", [&] { plugin().reloadPatches(); }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.told = 0;
        c.act();
        runPendingMessages();
        EXPECT_EQ (host.told.load(), c.told);
        EXPECT_EQ (host.toldOffTheMessageThread.load(), 0);
    }

    EXPECT_EQ (loadingTest::activePatchName (plugin()), "C");
    plugin().removeListener (&host);
}

TEST (LoadingReports, ConcurrentInstanceDestroyedOnAHostThreadLeavesNoAlertOpen)
{
    // Only with a display do the alerts open at all (scripts/xvfb-session.sh gives one).
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display: the alerts open only on one";

    const auto windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();
    TempFolder noContainer;

    // The host makes and destroys the instance on a thread of its own while its message thread
    // runs; the instance's alerts open on the message thread in between.
    std::unique_ptr<SimpleSamplerComponentAudioProcessor> instance;
    std::thread create ([&] { instance = std::make_unique<SimpleSamplerComponentAudioProcessor> (noContainer.getFolder(), nullptr); });
    create.join();
    runPendingMessages();
    ASSERT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore + 2) << "the container's alert and the activation's";

    std::thread destroy ([&] { instance.reset(); });
    destroy.join();
    runPendingMessages();
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore);

    // Reports still on their way when the instance goes open nothing.
    std::thread createAndDestroy ([&] { SimpleSamplerComponentAudioProcessor gone (noContainer.getFolder(), nullptr); });
    createAndDestroy.join();
    runPendingMessages();
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore);
}
