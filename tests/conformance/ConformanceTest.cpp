// Each built module loaded the way hosts load it, with the fixture container beside it, and
// checked the way validators and hosts check: output buffers full of garbage before every block,
// three sample rates and block sizes from 1 to 4096 frames, state into a fresh instance, program
// switches while notes sound, prepare/release cycles, the bus layouts offered, the editor on the
// display while audio runs on another thread, and instances made and destroyed in a loop.

#include "HostedPlugin.h"

#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

namespace
{
// The fixture: program 0 "Sine" plays a 440 Hz sine on key 69 (release 0.05 s), program 1
// "Sine up" an octave higher (release 0.3 s), program 2 "Sine long" releases over 2 s.
constexpr int keyA4 = 69;

/** What hosts leave in the buffers they hand over. */
class Garbage
{
public:
    void fill (float* data, int numFrames)
    {
        static constexpr float kinds[] = { std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::denorm_min(),
                                           1.0e-39f, 0.75f, -1.0e9f };

        for (int i = 0; i < numFrames; ++i)
        {
            const auto pick = random() % 10;
            data[i] = pick < 7 ? kinds[pick] : noise (random);
        }
    }

private:
    std::mt19937 random { 1234 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
};

/** Block sizes: a fixed size, or (0) sizes varying from 1 to 4096 from block to block. */
class BlockPlan
{
public:
    explicit BlockPlan (int fixedSize) : fixed (fixedSize) {}

    int next()
    {
        if (fixed > 0)
            return fixed;

        static constexpr int sizes[] = { 1, 4096, 3, 64, 1000, 17, 128, 2048, 511, 2 };
        return sizes[index++ % std::size (sizes)];
    }

    int maxSize() const { return fixed > 0 ? fixed : 4096; }
    std::string describe() const { return fixed > 0 ? std::to_string (fixed) : "varying"; }

private:
    int fixed;
    size_t index = 0;
};

struct Note
{
    int key;
    double onSeconds, offSeconds;
};

/** Audio rendered by a host loop: every block's outputs are garbage before the module writes. */
struct Rendering
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 0.0;

    int frameAt (double seconds) const { return (int) std::lround (seconds * sampleRate); }
};

Rendering render (HostedPlugin& plugin, double sampleRate, BlockPlan plan, const std::vector<Note>& notes,
                  double seconds, int numChannels = 2,
                  const std::function<void (int frame)>& beforeBlock = {})
{
    Rendering r;
    r.sampleRate = sampleRate;
    const auto total = (int) std::lround (seconds * sampleRate);
    r.channels.assign ((size_t) numChannels, std::vector<float> ((size_t) total));

    Garbage garbage;
    std::vector<std::vector<float>> block ((size_t) numChannels, std::vector<float> (4096));

    for (int start = 0; start < total;)
    {
        const auto n = std::min (plan.next(), total - start);
        std::vector<MidiEvent> midi;

        for (const auto& note : notes)
        {
            const auto on = r.frameAt (note.onSeconds), off = r.frameAt (note.offSeconds);

            if (on >= start && on < start + n)
                midi.push_back ({ on - start, { 0x90, (unsigned char) note.key, 100 } });

            if (off >= start && off < start + n)
                midi.push_back ({ off - start, { 0x80, (unsigned char) note.key, 0 } });
        }

        std::sort (midi.begin(), midi.end(), [] (auto& a, auto& b) { return a.frame < b.frame; });

        if (beforeBlock)
            beforeBlock (start);

        std::vector<float*> pointers;

        for (auto& c : block)
        {
            garbage.fill (c.data(), n);
            pointers.push_back (c.data());
        }

        plugin.process (pointers.data(), numChannels, n, midi);

        for (size_t c = 0; c < block.size(); ++c)
            std::copy (block[c].begin(), block[c].begin() + n, r.channels[c].begin() + start);

        start += n;
    }

    return r;
}

/** Every sample a finite normal number or zero, and nothing but zeros from the given frame on. */
::testing::AssertionResult isCleanAndSilentFrom (const Rendering& r, int silentFrom)
{
    for (size_t c = 0; c < r.channels.size(); ++c)
    {
        const auto& x = r.channels[c];

        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto kind = std::fpclassify (x[i]);

            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
                return ::testing::AssertionFailure() << "channel " << c << " frame " << i << " holds " << x[i];

            if ((int) i >= silentFrom && x[i] != 0.0f)
                return ::testing::AssertionFailure() << "channel " << c << " frame " << i << " is " << x[i]
                                                     << " after the release (silent from " << silentFrom << ")";
        }
    }

    return ::testing::AssertionSuccess();
}

float peak (const Rendering& r, double from, double to)
{
    float level = 0.0f;

    for (const auto& x : r.channels)
        for (auto i = (size_t) r.frameAt (from); i < (size_t) std::min ((int) x.size(), r.frameAt (to)); ++i)
            level = std::max (level, std::abs (x[i]));

    return level;
}

/** Frequency of the first channel between two times. */
double frequency (const Rendering& r, double from, double to)
{
    const auto first = r.frameAt (from);
    return AudioAnalysis::estimateFrequency (r.channels[0].data() + first, r.frameAt (to) - first, r.sampleRate);
}

float largestDifference (const Rendering& a, const Rendering& b)
{
    float diff = 0.0f;

    for (size_t c = 0; c < std::min (a.channels.size(), b.channels.size()); ++c)
        for (size_t i = 0; i < std::min (a.channels[c].size(), b.channels[c].size()); ++i)
            diff = std::max (diff, std::abs (a.channels[c][i] - b.channels[c][i]));

    return diff;
}

// Two notes one after the other, then silence: program 0 releases in 0.05 s, so everything
// after the last note-off plus a margin must be exact zeros.
const std::vector<Note> twoNotes { { keyA4, 0.01, 0.15 }, { 76, 0.2, 0.35 } };
constexpr double twoNotesSeconds = 0.6;
constexpr double twoNotesSilentFrom = 0.35 + 0.05 + 0.05;

class Conformance : public ::testing::TestWithParam<Format>
{
protected:
    /** LV2 hosts learn the programs from the bundle's manifest, which is written when the module
        is built, with no container beside it: LV2 has none of the container's programs. */
    bool formatListsPrograms() const { return GetParam() != Format::lv2; }

    std::unique_ptr<HostedPlugin> load()
    {
        std::string error;
        auto plugin = loadPlugin (GetParam(), error);
        EXPECT_NE (plugin, nullptr) << nameOf (GetParam()) << ": " << error;
        return plugin;
    }
};

TEST_P (Conformance, GarbageInTheHostsBuffersNeverReachesTheOutputAndEveryFormatSoundsAlike)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto size : { 1, 64, 4096, 0 })
        {
            const BlockPlan plan (size);
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, blocks " + plan.describe());

            const auto plugin = load();
            ASSERT_NE (plugin, nullptr);
            plugin->prepare (rate, plan.maxSize());
            const auto out = render (*plugin, rate, plan, twoNotes, twoNotesSeconds);

            EXPECT_TRUE (isCleanAndSilentFrom (out, out.frameAt (twoNotesSilentFrom)));
            EXPECT_GT (peak (out, 0.05, 0.15), 0.1f);
            EXPECT_NEAR (frequency (out, 0.05, 0.14), 440.0, 2.0);

            if (GetParam() == Format::vst2)
                continue;

            std::string error;
            const auto reference = loadPlugin (Format::vst2, error);
            ASSERT_NE (reference, nullptr) << error;
            reference->prepare (rate, plan.maxSize());
            EXPECT_LT (largestDifference (out, render (*reference, rate, plan, twoNotes, twoNotesSeconds)), 1.0e-6f);
        }
    }
}

TEST_P (Conformance, StateCarriesTheProgramAndEveryParameterIntoAFreshInstance)
{
    // Hosts deliver program and parameter changes with the next block or from their message
    // loop (JUCE's VST3 hosting through a timer, LV2 through control ports): both run between
    // the edits, as they do between a user's clicks.
    const auto settle = [] (HostedPlugin& plugin)
    {
        render (plugin, 48000.0, BlockPlan (512), {}, 0.02);
        runMessageLoop (50);
        render (plugin, 48000.0, BlockPlan (512), {}, 0.02);
    };

    const auto first = load();
    ASSERT_NE (first, nullptr);
    first->prepare (48000.0, 512);

    if (formatListsPrograms())
    {
        ASSERT_EQ (first->getNumPrograms(), 3);
        EXPECT_EQ (first->getProgramName (2), "Sine long");
        first->setProgram (2);
        settle (*first);
    }

    // A release of its own on top of the program's settings.
    int releaseIndex = -1;

    for (int i = 0; i < first->getNumParameters() && releaseIndex < 0; ++i)
        if (first->getParameterName (i).find ("Release") == 0)
            releaseIndex = i;

    ASSERT_GE (releaseIndex, 0);
    first->setParameter (releaseIndex, 0.0123f);
    settle (*first);
    const auto state = first->getState();
    ASSERT_FALSE (state.empty());

    const auto second = load();
    ASSERT_NE (second, nullptr);
    second->prepare (48000.0, 512);
    second->setState (state);
    settle (*second);

    // An LV2 host's parameter values are its own control ports, which a state restore inside
    // the module does not move: there the audio tells.
    if (formatListsPrograms())
    {
        EXPECT_EQ (second->getProgram(), 2);
        ASSERT_EQ (second->getNumParameters(), first->getNumParameters());

        for (int i = 0; i < first->getNumParameters(); ++i)
            EXPECT_NEAR (second->getParameter (i), first->getParameter (i), 1.0e-6f) << first->getParameterName (i);
    }

    // The release is what tells the program and the edited release apart: 2 s, 0.05 s and the
    // edited 0.25 s sound different for 0.4 s after the note.
    const std::vector<Note> note { { keyA4, 0.0, 0.1 } };
    const auto a = render (*first, 48000.0, BlockPlan (512), note, 0.5);
    const auto b = render (*second, 48000.0, BlockPlan (512), note, 0.5);
    EXPECT_GT (peak (a, 0.0, 0.1), 0.1f);
    EXPECT_GT (peak (a, 0.2, 0.3), 0.01f);
    EXPECT_EQ (peak (a, 0.45, 0.5), 0.0f);

    // The state holds normalised values: a value in real units may come back one step of a
    // float away, so the audio matches to far below the 24-bit noise floor, not to the bit.
    EXPECT_LT (largestDifference (a, b), 1.0e-6f);
}

TEST_P (Conformance, ProgramSwitchesWhileNotesSound)
{
    if (! formatListsPrograms())
        GTEST_SKIP() << nameOf (GetParam()) << " lists no programs";

    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);

    // A chord held through four switches, released, and a last note in the last program.
    const std::vector<Note> notes { { 60, 0.0, 0.5 }, { 64, 0.0, 0.5 }, { keyA4, 0.0, 0.5 }, { keyA4, 0.6, 0.8 } };
    const std::vector<std::pair<double, int>> switches { { 0.1, 1 }, { 0.2, 2 }, { 0.3, 0 }, { 0.4, 1 } };
    auto out = render (*plugin, 44100.0, BlockPlan (256), notes, 1.5, 2, [&] (int frame)
    {
        for (const auto& [seconds, program] : switches)
            if (frame == (int) std::lround (seconds * 44100.0 / 256) * 256)
                plugin->setProgram (program);
    });

    EXPECT_EQ (plugin->getProgram(), 1);
    // "Sine up" plays key 69 an octave higher and releases in 0.3 s.
    EXPECT_NEAR (frequency (out, 0.65, 0.79), 880.0, 3.0);
    EXPECT_TRUE (isCleanAndSilentFrom (out, out.frameAt (0.8 + 0.3 + 0.05)));
}

TEST_P (Conformance, PrepareAndReleaseCyclesKeepThePitchAtEachRate)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto rate : { 44100.0, 96000.0, 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        plugin->release();
        plugin->prepare (rate, 1024);
        const auto out = render (*plugin, rate, BlockPlan (1024), { { keyA4, 0.0, 0.1 } }, 0.3);
        EXPECT_NEAR (frequency (out, 0.02, 0.1), 440.0, 2.0);
        EXPECT_TRUE (isCleanAndSilentFrom (out, out.frameAt (0.2)));
    }

    plugin->release();
}

TEST_P (Conformance, EveryOutputLayoutTheFormatOffersPlaysCleanly)
{
    const auto counts = load()->getSupportedOutputChannelCounts();
    ASSERT_FALSE (counts.empty());
    EXPECT_EQ (counts.front(), 2);

    for (const auto channels : counts)
    {
        SCOPED_TRACE (std::to_string (channels) + " channels");
        const auto plugin = load();
        ASSERT_TRUE (plugin->setOutputChannels (channels));
        plugin->prepare (48000.0, 512);
        const auto out = render (*plugin, 48000.0, BlockPlan (512), twoNotes, twoNotesSeconds, channels);
        EXPECT_TRUE (isCleanAndSilentFrom (out, out.frameAt (twoNotesSilentFrom)));
        EXPECT_GT (peak (out, 0.05, 0.15), 0.1f);
    }
}

TEST_P (Conformance, InstancesMadeAndDestroyedInALoop)
{
    for (int i = 0; i < 12; ++i)
    {
        const auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (44100.0, 512);

        if (formatListsPrograms())
            plugin->setProgram (i % 3);
        const auto out = render (*plugin, 44100.0, BlockPlan (512), { { keyA4, 0.0, 0.05 } }, 0.1);
        EXPECT_GT (peak (out, 0.0, 0.05), 0.1f);
    }
}

/** Audio blocks on a thread of their own, as a host's audio thread runs them, until stopped. */
class AudioThread
{
public:
    explicit AudioThread (HostedPlugin& p) : plugin (p), thread ([this] { run(); }) {}

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    int blocks() const { return numBlocks.load(); }
    bool wasClean() const { return clean.load(); }

private:
    void run()
    {
        Garbage garbage;
        std::vector<float> left (256), right (256);
        float* channels[] = { left.data(), right.data() };

        for (int block = 0; running; ++block)
        {
            std::vector<MidiEvent> midi;

            if (block % 20 == 0)
                midi.push_back ({ 0, { 0x90, (unsigned char) (60 + block / 20 % 12), 100 } });
            else if (block % 20 == 10)
                midi.push_back ({ 5, { 0x80, (unsigned char) (60 + block / 20 % 12), 0 } });

            garbage.fill (left.data(), 256);
            garbage.fill (right.data(), 256);
            plugin.process (channels, 2, 256, midi);

            for (auto* c : channels)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (c[i]))
                        clean = false;

            ++numBlocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    HostedPlugin& plugin;
    std::atomic<bool> running { true }, clean { true };
    std::atomic<int> numBlocks { 0 };
    std::thread thread;
};

TEST_P (Conformance, ConcurrentEditorOpenedAndClosedWhileAudioRuns)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display: run the suite on the virtual display (scripts/xvfb-session.sh)";

    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);
    AudioThread audio (*plugin);

    for (int i = 0; i < 5; ++i)
        plugin->openAndCloseEditor (150);

    audio.stop();
    EXPECT_GT (audio.blocks(), 10);
    EXPECT_TRUE (audio.wasClean());
}

// Hosts switch programs and restore states on threads of their own while the editor is open on
// the message thread and the audio thread plays: the editor must hear of it only there.
TEST_P (Conformance, ConcurrentProgramChangesAndStateRestoresFromAHostThreadWithTheEditorOpen)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);
    const auto programs = formatListsPrograms();

    if (programs)
        plugin->setProgram (1);

    const auto state = plugin->getState();

    if (programs)
        plugin->setProgram (0);

    AudioThread audio (*plugin);
    std::atomic<bool> done { false };
    std::thread hostThread ([&]
    {
        for (int i = 0; i < 40; ++i)
        {
            if (i % 2 == 0 && programs)
                plugin->setProgram (i / 2 % 3);
            else
                plugin->setState (state);

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        done = true;
    });

    if (hasDisplay())
    {
        while (! done)
            plugin->openAndCloseEditor (60);
    }
    else
    {
        while (! done)
            runMessageLoop (20);
    }

    hostThread.join();
    audio.stop();
    EXPECT_TRUE (audio.wasClean());

    if (programs)
    {
        EXPECT_EQ (plugin->getProgram(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, Conformance, ::testing::Values (Format::vst2, Format::vst3, Format::lv2),
                          [] (const auto& info) { return std::string (nameOf (info.param)); });
} // namespace
