#include "EngineRig.h"
#include "ModulationFixture.h"

#include "engine/ControlClock.h"
#include "engine/Lfo.h"
#include "engine/ModEnvelope.h"
#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int noteLength = 5000;
const int blockSizes[] { 1, 7, 64, 512 };

/** Note positions of the control updates, and whether the runs tile the note exactly. */
std::vector<std::int64_t> updatePoints (int blockSize, bool& tiled)
{
    zp::ControlClock clock;
    clock.noteStart();
    std::vector<std::int64_t> points;
    int rendered = 0;
    tiled = true;

    for (int start = 0; start < noteLength; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, noteLength - start);
        int expectedRunStart = 0;

        clock.render (n, [&] { points.push_back (clock.getPosition()); },
                      [&] (int runStart, int length)
                      {
                          tiled = tiled && runStart == expectedRunStart && length > 0 && length <= zp::ControlClock::interval;
                          expectedRunStart += length;
                          rendered += length;
                      });

        tiled = tiled && expectedRunStart == n;
    }

    tiled = tiled && rendered == noteLength;
    return points;
}

/** A voice's chain as it will run: envelope and LFO at control rate moving a 4-pole low-pass over
    a saw, rendered in blocks of blockSize. The note-off at sample 3000 splits the block there, as
    the synthesiser splits blocks at events; it reaches the sound at the next update point. */
std::vector<float> renderedNote (int blockSize)
{
    constexpr double rate = 44100.0;
    zp::VoiceFilter filter;
    zp::ModEnvelope envelope;
    zp::Lfo lfo;
    filter.prepare (rate);
    filter.setPoles (4);
    envelope.prepare (rate);
    envelope.setParameters (0.005, 0.01, 0.0, 0.05, 0.4f, 0.05);
    lfo.prepare (rate);
    lfo.setShape (zp::Lfo::Shape::triangle);
    lfo.setRateHz (9.0);
    lfo.setDelayAndFade (0.0, 0.02);

    zp::ControlClock clock;
    clock.noteStart();
    envelope.noteOn();
    lfo.noteOn();
    filter.reset();

    std::vector<float> out ((size_t) noteLength);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) std::fmod ((double) i * 0.013, 1.0) - 0.5f;

    constexpr int noteOffAt = 3000;

    for (int start = 0; start < noteLength;)
    {
        auto n = juce::jmin (blockSize, noteLength - start);

        if (start < noteOffAt)
            n = juce::jmin (n, noteOffAt - start);
        else if (start == noteOffAt)
            envelope.noteOff();

        auto* block = out.data() + start;
        start += n;

        clock.render (n,
                      [&]
                      {
                          const auto cents = 4800.0f * envelope.value() + 600.0f * lfo.value();
                          filter.setParameters (zp::VoiceFilter::modulatedCutoff (200.0f, cents), 12.0f);
                          envelope.advance (zp::ControlClock::interval);
                          lfo.advance (zp::ControlClock::interval);
                      },
                      [&] (int runStart, int length) { filter.process (block + runStart, length); });
    }

    return out;
}
} // namespace

TEST (ControlClock, UpdatesFallOnTheSameSamplesAtEveryBlockSize)
{
    std::vector<std::int64_t> expected;
    for (std::int64_t p = 0; p < noteLength; p += zp::ControlClock::interval)
        expected.push_back (p);

    for (auto blockSize : blockSizes)
    {
        bool tiled = false;
        EXPECT_EQ (updatePoints (blockSize, tiled), expected) << "blocks of " << blockSize;
        EXPECT_TRUE (tiled) << "blocks of " << blockSize;
    }
}

TEST (ControlClock, ANoteRendersTheSameBitsAtEveryBlockSize)
{
    const auto reference = renderedNote (noteLength);

    for (auto blockSize : blockSizes)
        EXPECT_EQ (renderedNote (blockSize), reference) << "blocks of " << blockSize;
}

namespace
{
/** Two notes through the voice with the modulation (one layer, or two cross-faded layers recorded
    at different rates, so each has a step of its own), the second starting while the first plays,
    the first released later; rendered in blocks of blockSize, or of random sizes when it is 0. */
std::vector<float> modulatedNotes (int blockSize, const zp::ModulationConfig& modulation, int numLayers)
{
    constexpr int length = 40000, secondAt = 3001, releaseAt = 20011, controlsAt = 9013;
    EngineRig rig;
    std::mt19937 random (3);
    std::uniform_real_distribution<float> unit (-0.5f, 0.5f);

    for (const auto* name : { "soft", "loud" })
    {
        std::vector<float> frames (60000);
        for (auto& f : frames)
            f = unit (random);
        rig.addSample (name, frames, name[0] == 's' ? 44100 : 37000);
    }

    if (numLayers == 1)
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "loud" }) });
    else
        rig.addSound (0, 127, 60, { EngineRig::layer ({ "soft" }, 0.0f, 0.5f, 1.0f),
                                    EngineRig::layer ({ "loud" }, 0.5f, 1.0f, 1.0f) }).xFade = true;

    rig.patch.modulation = modulation;
    rig.settings.tempoBpm = 133.0;
    rig.build (4);
    rig.settings.releaseT = 0.2f;

    std::uniform_int_distribution<int> sizes (1, 700);
    std::vector<float> out;
    rig.sampler.noteOn (1, 67, 0.7f);

    for (int done = 0; done < length;)
    {
        auto n = std::min (blockSize > 0 ? blockSize : sizes (random), length - done);

        for (const auto at : { secondAt, releaseAt, controlsAt })
            if (done < at && done + n > at)
                n = at - done;

        const auto block = rig.render (n);

        for (int i = 0; i < n; ++i)
        {
            out.push_back (block.getSample (0, i));
            out.push_back (block.getSample (1, i));
        }

        done += n;

        if (done == secondAt)
            rig.sampler.noteOn (1, 55, 0.4f);

        if (done == releaseAt)
            rig.sampler.noteOff (1, 67, 0.0f, true);

        // Routes read these at the next control point; without routes they change nothing.
        if (done == controlsAt)
        {
            rig.sampler.handleController (1, 1, 100);
            rig.sampler.handleChannelPressure (1, 90);
            rig.sampler.handleAftertouch (1, 67, 127);
            rig.sampler.handlePitchWheel (1, 12000);
        }
    }

    return out;
}
} // namespace

TEST (ControlClock, AFilteredAndModulatedNoteRendersTheSameBitsAtEveryBlockSize)
{
    // Everything on, with one layer (mixed in runs between the control points) and with two
    // (mixed in chunks cut there), and the filter with its cutoff moved but neither pitch nor
    // level (the voice then mixes whole chunks and moves the filter inside them).
    auto filterOnly = everyModulation();
    filterOnly.lfos = {};
    filterOnly.lfos[3] = everyModulation().lfos[3];
    filterOnly.modEnvelope->toPitch.reset();

    const struct { zp::ModulationConfig modulation; int layers; const char* what; } cases[] {
        { everyModulation(), 1, "everything on, one layer" },
        { everyModulation(), 2, "everything on, two layers" },
        { filterOnly, 2, "the filter alone" },
        { everyModulationRouted(), 2, "everything on, with routes" },
    };

    for (const auto& c : cases)
    {
        const auto reference = modulatedNotes (4096, c.modulation, c.layers);
        ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f) << c.what;

        for (auto blockSize : { 1, 7, 64, 512, 0 })
            EXPECT_TRUE (modulatedNotes (blockSize, c.modulation, c.layers) == reference)
                << "blocks of " << (blockSize > 0 ? std::to_string (blockSize) : "random sizes") << ", " << c.what;
    }
}
