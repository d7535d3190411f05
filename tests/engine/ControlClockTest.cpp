#include "engine/ControlClock.h"
#include "engine/Lfo.h"
#include "engine/ModEnvelope.h"
#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cmath>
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
