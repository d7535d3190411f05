/*
 * Checks how a voice's samples get their place, level and pan in the output buffer. begin fixes
 * the start sample and the two channel gains, add mixes a chunk in at the current place, and
 * advance has to come between chunks, or the second would land on the first.
 */
#include "engine/VoiceOutput.h"

#include <gtest/gtest.h>

#include <vector>

TEST (VoiceOutput, PanKeepsTheNearSideAndClampsBeyondTheEnds)
{
    struct Case { float pan, left, right; };

    // One side stays at 1 while the other falls: 0.25 leaves 1 - 0.25 = 0.75 on the left. A pan of
    // 3 counts as 1, so the left ends at 0 and not at -2.
    for (const auto& c : { Case { 0.0f, 1.0f, 1.0f }, Case { 0.25f, 0.75f, 1.0f }, Case { -0.5f, 1.0f, 0.5f },
                           Case { 3.0f, 0.0f, 1.0f }, Case { -3.0f, 1.0f, 0.0f } })
    {
        const auto p = zp::VoiceOutput::Pan::of (c.pan);
        EXPECT_EQ (p.left, c.left) << c.pan;
        EXPECT_EQ (p.right, c.right) << c.pan;
    }
}

TEST (VoiceOutput, AddsWeightedLevelledSamplesAtTheBlocksPlaceStereoOrAveragedOnOneChannel)
{
    // Channel gains: 2 x sound pan x 0.5 x pan; the second chunk goes after the first.
    const std::vector<float> mix { 1.0f, -2.0f };
    const std::vector<float> levels { 0.5f, 0.25f };

    struct Case { int channels; bool steady; std::vector<float> left, right; };

    // First sample: 1 x weight 0.5 x level 0.5 x left gain 1 = 0.25. Steady uses the single number
    // 1.5 in place of the levels, giving 0.75. One channel takes the mean of the gains, (1 + 0.5)
    // / 2, giving 0.1875.
    for (const auto& c : { Case { 2, false, { 0.0f, 0.25f, -0.25f, 0.125f, -0.125f }, { 0.0f, 0.125f, -0.125f, 0.0625f, -0.0625f } },
                           Case { 2, true, { 0.0f, 0.75f, -1.5f, 0.75f, -1.5f }, { 0.0f, 0.375f, -0.75f, 0.375f, -0.75f } },
                           Case { 1, false, { 0.0f, 0.1875f, -0.1875f, 0.09375f, -0.09375f }, {} } })
    {
        juce::AudioBuffer<float> buffer (c.channels, 5);
        buffer.clear();
        zp::VoiceOutput out;
        ASSERT_TRUE (out.begin (buffer, 1, 2.0f, zp::VoiceOutput::Pan::of (-0.5f), 0.5f, zp::VoiceOutput::Pan::of (0.0f)));
        EXPECT_EQ (out.getGainLeft(), 1.0f);
        EXPECT_EQ (out.getGainRight(), 0.5f);

        out.add (mix.data(), 0.5f, levels.data(), c.steady, 1.5f, 2);
        out.advance (2);
        out.add (mix.data(), 0.25f, levels.data(), c.steady, 3.0f, 2);

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (buffer.getSample (0, i), c.left[(size_t) i]) << c.channels << c.steady << " " << i;

            // The one-channel case has an empty right list, which must not be indexed.
            if (c.channels > 1)
            {
                EXPECT_EQ (buffer.getSample (1, i), c.right[(size_t) i]) << c.steady << " " << i;
            }
        }
    }

    juce::AudioBuffer<float> none (0, 4);
    zp::VoiceOutput out;
    // With no channel to write to, begin returns false, so its result has to be checked before
    // add.
    EXPECT_FALSE (out.begin (none, 0, 1.0f, {}, 1.0f, {}));
}
