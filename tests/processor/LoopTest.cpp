// Looped samples played through the processor, from a container written by the packer's writer.

#include "support/AudioAnalysis.h"
#include "support/Signals.h"
#include "support/PlayingHarness.h"
#include "support/TestInstrument.h"

#include "engine/SampleLoop.h"
#include "samplebin/SampleFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double a441 = 441.0;   // 100 frames a period at 44.1 kHz
constexpr int sampleFrames = 44100;

std::string loop (const std::string& sample, int start, int end, const std::string& mode, int crossfade = 0)
{
    return "<Loop sample=\"" + sample + "\" start=\"" + std::to_string (start) + "\" end=\"" + std::to_string (end)
         + "\" mode=\"" + mode + "\" crossfade=\"" + std::to_string (crossfade) + "\"/>\n";
}

/** One sound over the whole keyboard playing `sample` at its pitch on key 60, with the loops given. */
std::string looped (const std::string& sample, const std::string& loops, float releaseTime = 0.02f,
                    const std::string& soundAttributes = "")
{
    auto xml = TestInstrument::instrument (
        TestInstrument::sound ("tone", sample),
        "<Patch name=\"Test\"><Setup numVoices=\"8\" veloSens=\"1\"/><AHDSREnvelope releaseTime=\""
            + std::to_string (releaseTime) + "\"/><Sounds><Sound name=\"tone\" noteRangeFrom=\"0\" noteRangeTo=\"127\""
            " centerNote=\"60\"" + soundAttributes + "/></Sounds></Patch>\n");
    return xml.replace (xml.find ("</Instrument>"), 0, loops);
}

zp::SampleBinWriter sine()
{
    zp::SampleBinWriter container;
    TestInstrument::addSine (container, "sine", a441, (double) sampleFrames / 44100.0);
    return container;
}

/** The loop element with a curve (null: none given). */
std::string curvedLoop (const std::string& sample, int start, int end, int crossfade, const char* curve)
{
    auto xml = loop (sample, start, end, "CONTINUOUS", crossfade);
    return curve == nullptr ? xml : xml.replace (xml.find ("/>"), 0, std::string (" crossfadeCurve=\"") + curve + "\"");
}

/** Root-mean-square level of channel 0 over samples [from, from + n). */
double levelOf (const juce::AudioBuffer<float>& b, int from, int n)
{
    double sum = 0.0;

    for (int i = from; i < from + n; ++i)
        sum += (double) b.getSample (0, i) * (double) b.getSample (0, i);

    return std::sqrt (sum / n);
}

float largestStep (const juce::AudioBuffer<float>& b, int from, int to)
{
    auto largest = 0.0f;

    for (int i = from + 1; i < to; ++i)
        largest = std::max (largest, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));

    return largest;
}
} // namespace

TEST (Loops, AHeldSineLoopedOnWholePeriodsKeepsItsPitchWithoutASeamAtAnyPitch)
{
    // Steps well below and above one frame, up to several loop lengths per block at key 108.
    struct Case { int key; int start; int end; };
    const Case cases[] = {
        { 60, 10000, 30000 }, { 67, 10000, 30000 }, { 36, 10000, 30000 }, { 84, 10000, 30000 }, { 108, 4000, 4100 },
    };

    for (const auto& c : cases)
    {
        PlayingHarness play (sine(), looped ("sine", loop ("sine", c.start, c.end, "CONTINUOUS")));
        ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
        play.press (c.key, 127).wait (20.0);

        const auto expected = a441 * std::pow (2.0, (c.key - 60) / 12.0);
        const auto& out = play.recording();

        for (const double from : { 0.3, 10.0, 19.0 })
            EXPECT_NEAR (1200.0 * std::log2 (AudioAnalysis::estimateFrequency (out, 0, from, from + 0.9, 44100.0) / expected),
                         0.0, 0.05) << "key " << c.key << " at " << from << " s";

        // The largest change from one sample to the next stays that of the first pass through
        // the recording, before any seam (the same frames, read at the same phases).
        const auto firstPass = (int) (c.end / std::pow (2.0, (c.key - 60) / 12.0));
        const auto alone = largestStep (out, 100, firstPass);
        EXPECT_LE (largestStep (out, firstPass, out.getNumSamples()), alone * 1.0001f + 1e-6f) << "key " << c.key;
        EXPECT_GT (AudioAnalysis::rms (out, 0, 19.0, 20.0, 44100.0), 0.3f) << "key " << c.key << " still sounds";
    }
}

TEST (Loops, ACrossFadedNoiseLoopKeepsItsLevelAcrossEverySeam)
{
    juce::Random random (7);
    std::vector<float> noise ((size_t) sampleFrames);

    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;

    zp::SampleBinWriter container;
    container.addSample ("noise", 44100, 32, noise);

    constexpr int start = 20000, end = 40000, fade = 4000;
    PlayingHarness play (container, looped ("noise", loop ("noise", start, end, "CONTINUOUS", fade)));
    ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
    play.press (60, 127).wait (4.0);

    const auto& out = play.recording();
    const auto level = [&] (int from, int n) { return AudioAnalysis::rms (out, 0, from / 44100.0, (from + n) / 44100.0, 44100.0); };
    const auto reference = level (start, end - start - fade);

    // The seams as played at key 60: the first pass reaches the loop end at frame `end`, each
    // later one a loop length on. A fade of plain gains would dip by 3 dB in its middle.
    for (int seam = end; seam + fade < out.getNumSamples(); seam += end - start)
        for (int from = seam - fade; from < seam + fade; from += 1000)
            EXPECT_NEAR (juce::Decibels::gainToDecibels (level (from, 1000) / reference), 0.0f, 1.0f)
                << "seam at " << seam << ", window at " << from;
}

TEST (Loops, TheSeamKeepsTheLevelWhetherTheLoopsEndsMatchOrNot)
{
    // A tone looped on whole periods has ends that match: faded at equal power they would add up
    // to 3 dB more in the seam's middle. Unrelated ends (noise) faded at equal gain would dip by
    // as much. The curve asked for, by the configuration or stored in the container, wins.
    juce::Random random (11);
    std::vector<float> noise ((size_t) sampleFrames);

    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;

    struct Case
    {
        const char* what;
        bool tone;
        const char* curve;           // the configuration's, null for none
        zp::CrossfadeCurve stored;   // the container's loop's, used when the configuration gives none
        double within;               // every window within this many dB of the level before the seam
        double reaches;              // or: some window this many dB off it (its sign the direction)
    };

    using C = zp::CrossfadeCurve;
    const Case cases[] = {
        { "tone on whole periods", true, nullptr, C::automatic, 0.2, 0.0 },
        { "tone on whole periods, stored loop", true, "", C::automatic, 0.2, 0.0 },
        { "tone, equal gain asked", true, "gain", C::automatic, 0.2, 0.0 },
        { "tone, equal power asked (upper case)", true, "POWER", C::automatic, 0.0, 2.5 },
        { "tone, equal power stored", true, "", C::power, 0.0, 2.5 },
        { "noise", false, nullptr, C::automatic, 1.0, 0.0 },
        { "noise, equal power asked", false, "power", C::automatic, 1.0, 0.0 },
        { "noise, equal gain stored", false, "", C::gain, 0.0, -2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The tone's stretches are 100-frame periods and its windows one period; the noise's
        // windows are long enough to hold its level to a tenth of a dB.
        const auto start = c.tone ? 10000 : 20000, end = c.tone ? 30000 : 40000, fade = 4000, window = c.tone ? 100 : 1000;
        auto container = c.tone ? sine() : zp::SampleBinWriter();

        if (! c.tone)
            container.addSample ("noise", 44100, 32, noise);

        const std::string name = c.tone ? "sine" : "noise";
        const auto fromContainer = c.curve != nullptr && *c.curve == 0;

        if (fromContainer)
            container.addLoop (0, { start, end, zp::LoopMode::continuous, fade, c.stored });

        PlayingHarness play (container, looped (name, fromContainer ? "" : curvedLoop (name, start, end, fade, c.curve)));
        ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
        play.press (60, 127).waitSamples (end + 2 * window);

        // At key 60 the first pass fades over the frames before `end`.
        const auto& out = play.recording();
        const auto reference = levelOf (out, start, end - fade - start);
        auto lowest = 0.0, highest = 0.0;

        for (int from = end - fade - 2 * window; from + window <= end + 2 * window; from += window)
        {
            const auto db = juce::Decibels::gainToDecibels (levelOf (out, from, window) / reference);
            lowest = std::min (lowest, db);
            highest = std::max (highest, db);
        }

        if (c.within > 0.0)
        {
            EXPECT_GE (lowest, -c.within);
            EXPECT_LE (highest, c.within);
        }
        else
        {
            EXPECT_TRUE (c.reaches > 0.0 ? highest >= c.reaches : lowest <= c.reaches) << lowest << " to " << highest << " dB";
        }
    }
}

TEST (Loops, AReleaseAnywhereInASustainLoopGoesOnWithoutAStep)
{
    // The loop's ends are a quarter period apart, so its seam's last frames hold the audio before
    // the loop start and differ from the audio at the loop end; a fifth of the loop is the fade.
    constexpr int start = 10000, end = 20025, fade = 2000, length = end - start;
    const auto xml = looped ("sine", loop ("sine", start, end, "SUSTAIN", fade), 5.0f);

    // Releases across the loop's second pass, closer around the seam's first and last frames.
    std::vector<int> points;

    for (int k = 0; k < 20; ++k)
        points.push_back (start + length * k / 20);

    for (const int p : { end - fade - 2, end - fade - 1, end - fade, end - fade + 1, end - 40, end - 2, end - 1 })
        points.push_back (p);

    for (const int key : { 60, 67 })
    {
        const auto speed = std::pow (2.0, (key - 60) / 12.0);

        for (const int p : points)
        {
            PlayingHarness play (sine(), xml);
            ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
            const auto released = (int) ((end + p - start) / speed);
            play.press (key, 127).waitSamples (released).release (key).waitSamples (8820);

            // The recording's own largest step is that of the first pass, before any seam; the
            // seam's gains change by at most a quarter turn over its frames, which adds well
            // under a percent.
            const auto& out = play.recording();
            const auto own = largestStep (out, 100, (int) ((end - fade) / speed));
            EXPECT_LE (largestStep (out, released, out.getNumSamples()), own * 1.01f)
                << "key " << key << ", released at loop frame " << p;
            EXPECT_GT (AudioAnalysis::rms (out, 0, (out.getNumSamples() - 2000) / 44100.0, out.getNumSamples() / 44100.0, 44100.0),
                       0.1f) << "key " << key << ", released at loop frame " << p << ": the tail sounds";
        }
    }
}

TEST (Loops, ASustainLoopHoldsWhileTheKeyIsDownAndPlaysTheTailOnRelease)
{
    // 441 Hz up to frame 30000, then 882 Hz to the end; the loop lies in the first part.
    auto frames = testsupport::sine (a441, 44100, sampleFrames, 0.5f);
    const auto high = testsupport::sine (2 * a441, 44100, sampleFrames, 0.5f);
    std::copy (high.begin() + 30000, high.end(), frames.begin() + 30000);

    zp::SampleBinWriter container;
    container.addSample ("two", 44100, 32, frames);

    struct Case { const char* mode; const char* soundAttributes; bool holds; bool tail; };
    const Case cases[] = {
        { "SUSTAIN", "", true, true },
        { "CONTINUOUS", "", true, false },
        { "SUSTAIN", " oneShot=\"true\"", false, false },   // a one-shot sound has no key-held phase
    };

    for (const auto& c : cases)
    {
        PlayingHarness play (container, looped ("two", loop ("two", 10000, 20000, c.mode), 5.0f, c.soundAttributes));
        ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
        play.press (60, 127).wait (2.0).release (60).wait (2.0);

        const auto& out = play.recording();
        const auto sounding = AudioAnalysis::rms (out, 0, 1.5, 2.0, 44100.0) > 0.1f;
        EXPECT_EQ (sounding, c.holds) << c.mode << c.soundAttributes << ": held past the recording's length";

        if (c.tail)
        {
            // From anywhere in the loop, the tail is at most 10000 + 10000 + 14100 frames long.
            const auto tailStart = 2.0 + 20000.0 / 44100.0;
            EXPECT_NEAR (AudioAnalysis::estimateFrequency (out, 0, tailStart, tailStart + 0.25, 44100.0), 2 * a441, 1.0);
            EXPECT_EQ (AudioAnalysis::peak (out, 0, 2.0 + 34200.0 / 44100.0, 4.0, 44100.0), 0.0f) << "ended with the sample";
        }
        else if (c.holds)
        {
            EXPECT_NEAR (AudioAnalysis::estimateFrequency (out, 0, 2.5, 3.0, 44100.0), a441, 1.0) << "still looping";
        }
    }
}

TEST (Loops, ALoopedSampleIsHeldWholeWhenThePatchStreams)
{
    // Long enough to be streamed; a streamed layer could not go back to the loop start.
    zp::SampleBinWriter container;
    TestInstrument::addSine (container, "long", a441, 3.0);

    auto xml = looped ("long", loop ("long", 100000, 120000, "CONTINUOUS"));
    xml.replace (xml.find ("<Sounds><Sound name=\"tone\" noteRange"), 0,
                 "<Dfd dfd=\"true\" preloadFrames=\"4096\" loadFrames=\"4096\" numRingBuffers=\"4\"/>");

    PlayingHarness play (container, xml);
    ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
    play.press (60, 127).wait (4.0);

    EXPECT_NEAR (AudioAnalysis::rms (play.recording(), 0, 3.2, 4.0, 44100.0), 0.5f / std::sqrt (2.0f), 0.01f);
}

TEST (Loops, TheContainersLoopPlaysUnlessTheConfigurationGivesOneForTheSample)
{
    struct Case { bool inContainer; const char* configMode; bool loops; };
    const Case cases[] = {
        { false, nullptr, false },
        { true, nullptr, true },              // stored with the sample by the packer
        { true, "NONE", false },              // the configuration switches it off
        { false, "CONTINUOUS", true },
        { true, "CONTINUOUS", true },
    };

    for (const auto& c : cases)
    {
        auto container = sine();

        if (c.inContainer)
            container.addLoop (0, { 10000, 30000, zp::LoopMode::continuous, 0 });

        PlayingHarness play (container, looped ("sine", c.configMode != nullptr ? loop ("sine", 10000, 30000, c.configMode) : ""));
        ASSERT_TRUE (play.reports().empty()) << play.reports().front().message;
        play.press (60, 127).wait (1.5);

        EXPECT_EQ (AudioAnalysis::rms (play.recording(), 0, 1.1, 1.5, 44100.0) > 0.01f, c.loops)
            << "container " << c.inContainer << ", configuration " << (c.configMode != nullptr ? c.configMode : "-");
    }
}

TEST (Loops, LoopsThatDoNotFitAreDroppedOrShortenedWithAWarning)
{
    // The sine's frame 1025 is a crest, so loops of one or two frames there hold a level.
    struct Case { int start; int end; int crossfade; const char* mode; bool loops; bool warned; };
    const Case cases[] = {
        { 1025, 1026, 0, "CONTINUOUS", true, false },        // one frame
        { 1025, 1027, 0, "CONTINUOUS", true, false },        // two frames
        { 1025, 1026, 5, "CONTINUOUS", true, true },         // fade longer than the loop: shortened
        { 100, 1100, 500, "CONTINUOUS", true, true },        // fade longer than the audio before it
        { 1000, sampleFrames, 0, "CONTINUOUS", true, false },// up to the last frame
        { 1000, sampleFrames + 1, 0, "CONTINUOUS", false, true },
        { 2000, 1000, 0, "CONTINUOUS", false, true },        // start after end
        { 1000, 1000, 0, "CONTINUOUS", false, true },        // empty
        { -5, 1000, 0, "CONTINUOUS", false, true },
        { 1000, 2000, -1, "CONTINUOUS", false, true },
        { 1000, 2000, 0, "NONE", false, false },
        { 1000, 2000, 0, "sideways", false, false },
    };

    for (const auto& c : cases)
    {
        for (const int key : { 60, 96 })
        {
            PlayingHarness play (sine(), looped ("sine", loop ("sine", c.start, c.end, c.mode, c.crossfade)));
            play.press (key, 127).wait (1.5);

            const auto label = std::to_string (c.start) + ".." + std::to_string (c.end) + " fade "
                             + std::to_string (c.crossfade) + " " + c.mode + " key " + std::to_string (key);
            EXPECT_EQ (AudioAnalysis::rms (play.recording(), 0, 1.1, 1.5, 44100.0) > 0.01f, c.loops) << label;
            ASSERT_EQ (play.reports().size(), c.warned ? 1u : 0u) << label;

            if (c.warned)
                EXPECT_TRUE (play.reports().front().message.contains ("sine: ")) << label;
        }
    }
}

TEST (Loops, OfflineOutputIsTheSameInSmallAndLargeBlocks)
{
    // Round robin over two samples, each with its own loop, two velocity layers, a pitch that
    // steps by fractions of a frame, a cross-fade and a release out of a sustain loop.
    zp::SampleBinWriter container;
    TestInstrument::addSine (container, "a", a441, 1.0);
    TestInstrument::addSine (container, "b", 1.5 * a441, 1.0);
    TestInstrument::addSine (container, "c", 0.75 * a441, 1.0);

    const auto sounds = std::string ("<Sound name=\"rr\" velLayers=\"2\">"
                                     "<SoundElement roundRobinType=\"CYCLE\"><Sample name=\"a\"/><Sample name=\"b\"/></SoundElement>"
                                     "<SoundElement sample=\"c\"/></Sound>\n");
    auto xml = TestInstrument::instrument (sounds,
        "<Patch name=\"Test\"><Setup numVoices=\"8\" veloSens=\"1\"/><AHDSREnvelope releaseTime=\"0.3\"/>"
        "<Sounds><Sound name=\"rr\" noteRangeFrom=\"0\" noteRangeTo=\"127\" centerNote=\"60\"/></Sounds></Patch>\n");
    xml.replace (xml.find ("</Instrument>"), 0,
                 loop ("a", 5000, 9000, "SUSTAIN", 700) + loop ("b", 3000, 3007, "CONTINUOUS", 3) + loop ("c", 20000, 30001, "SUSTAIN"));

    const auto render = [&] (int blockSize)
    {
        PlayingHarness play (container, xml, 44100.0, blockSize);
        play.processor().setNonRealtime (true);
        play.press (61, 40).wait (0.7).press (55, 120).wait (0.5).release (61).press (61, 40).wait (0.9)
            .release (55).release (61).wait (0.5);
        EXPECT_TRUE (play.reports().empty());
        return play.recording();
    };

    const auto small = render (64);
    const auto large = render (4096);
    ASSERT_EQ (small.getNumSamples(), large.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < small.getNumSamples(); ++i)
            ASSERT_EQ (small.getSample (ch, i), large.getSample (ch, i)) << "channel " << ch << ", sample " << i;

    EXPECT_GT (AudioAnalysis::rms (small, 0, 1.0, 1.2, 44100.0), 0.05f);
}

TEST (Loops, TheSeamIsFadedInsideTheLoopsOwnFramesAsFromASeparateCopyOfTheSample)
{
    // The fade reads the audio before the loop start while it overwrites the loop's last frames;
    // the cases put the two next to each other, the fade as long as the loop or as the audio
    // before it, and the loop end past the frames the sample holds (those read as silence).
    struct Case { int start, end, crossfade, held; };
    const Case cases[] = {
        { 300, 900, 0, 1000 },    { 300, 900, 50, 1000 },  { 300, 600, 300, 1000 },
        { 300, 900, 300, 1000 },  { 1, 2, 1, 1000 },       { 300, 900, 200, 700 },
        { 400, 800, 400, 450 },   { 0, 1000, 0, 1000 },
    };

    for (const auto format : { zp::SampleFrames::Format::int16, zp::SampleFrames::Format::float32 })
    {
        for (const auto& c : cases)
        {
            zp::SampleFrames held (format, 1, c.held);
            juce::Random random (c.start * 7 + c.end);

            for (int i = 0; i < c.held; ++i)
            {
                if (format == zp::SampleFrames::Format::int16)
                    held.channel<std::int16_t> (0)[i] = (std::int16_t) random.nextInt ({ -32768, 32768 });
                else
                    held.channel<float> (0)[i] = random.nextFloat() * 2.0f - 1.0f;
            }

            std::vector<float> copy ((size_t) c.held);
            held.readFloats (0, 0, c.held, copy.data());
            const auto at = [&] (int j) { return j < c.held ? copy[(size_t) j] : 0.0f; };

            std::vector<float> expected ((size_t) c.end + 1);

            for (int j = 0; j < c.end; ++j)
                expected[(size_t) j] = at (j);

            // The two stretches' correlation, from the copy (the audio as it was before any fade).
            double both = 0.0, out = 0.0, in = 0.0;

            for (int i = 0; i < c.crossfade; ++i)
            {
                both += (double) at (c.end - c.crossfade + i) * (double) at (c.start - c.crossfade + i);
                out += (double) at (c.end - c.crossfade + i) * (double) at (c.end - c.crossfade + i);
                in += (double) at (c.start - c.crossfade + i) * (double) at (c.start - c.crossfade + i);
            }

            const auto correlation = out > 0.0 && in > 0.0 ? both / std::sqrt (out * in) : 0.0;

            // Power is the equal-power fade the seam had before the curve could be chosen, frame
            // for frame.
            for (const auto curve : { zp::CrossfadeCurve::power, zp::CrossfadeCurve::gain, zp::CrossfadeCurve::automatic })
            {
                const auto r = curve == zp::CrossfadeCurve::power ? 0.0 : curve == zp::CrossfadeCurve::gain ? 1.0 : std::clamp (correlation, 0.0, 1.0);

                for (int i = 0; i < c.crossfade; ++i)
                {
                    const auto angle = 0.5 * juce::MathConstants<double>::pi * (double) (i + 1) / (double) c.crossfade;
                    const auto scale = curve == zp::CrossfadeCurve::power ? 1.0 : 1.0 / std::sqrt (1.0 + 2.0 * r * std::cos (angle) * std::sin (angle));
                    const auto j = c.end - c.crossfade + i;
                    expected[(size_t) j] = (float) ((double) at (j) * (std::cos (angle) * scale)
                                                    + (double) at (c.start - c.crossfade + i) * (std::sin (angle) * scale));
                }

                expected[(size_t) c.end] = expected[(size_t) c.start];

                zp::LoopConfig config { c.start, c.end, zp::LoopMode::continuous, c.crossfade, curve };
                std::string problems;
                ASSERT_TRUE (zp::SampleLoop::check (config, "s", c.held + 1000, problems)) << problems;
                ASSERT_EQ (config.crossfade, c.crossfade) << problems;

                const auto loop = zp::SampleLoop::render (config, held);
                const auto label = "loop " + std::to_string (c.start) + " to " + std::to_string (c.end) + ", fade "
                                 + std::to_string (c.crossfade) + ", " + std::to_string (c.held) + " frames held, "
                                 + (format == zp::SampleFrames::Format::int16 ? "16-bit" : "float") + ", curve "
                                 + std::to_string ((int) curve);
                ASSERT_EQ (loop->frames.size(), expected.size()) << label;
                EXPECT_EQ (loop->correlation, correlation) << label;

                for (size_t j = 0; j < expected.size(); ++j)
                    ASSERT_EQ (loop->frames[j], expected[j]) << label << ", frame " << j;
            }
        }
    }
}
