#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

using Type = zp::VoiceFilter::Type;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

const char* nameOf (Type t)
{
    switch (t)
    {
        case Type::lowPass:  return "low-pass";
        case Type::highPass: return "high-pass";
        case Type::bandPass: return "band-pass";
        case Type::notch:    return "notch";
    }
    return "?";
}

zp::VoiceFilter made (Type type, int poles, double rate, float cutoff, float resonanceDb = 0.0f)
{
    zp::VoiceFilter f;
    f.prepare (rate);
    f.setType (type);
    f.setPoles (poles);
    f.setParameters (cutoff, resonanceDb);
    return f;
}

/** Steady-state gain in dB for a sine at frequency: RMS out over RMS in, over 16384 samples
    after 8192 to settle (the slowest case here, Q 22 at 1 kHz, decays in ~300 samples). Over that
    window the RMS of a sampled sine is within 0.02 dB of its ideal, at any frequency tested. */
double measuredDb (zp::VoiceFilter& f, double rate, double frequency)
{
    constexpr int settle = 8192, window = 16384, block = 256;
    f.reset();
    std::vector<float> in (block), out (block);
    double inEnergy = 0.0, outEnergy = 0.0;

    for (int start = 0; start < settle + window; start += block)
    {
        for (int i = 0; i < block; ++i)
            in[(size_t) i] = out[(size_t) i] = (float) std::sin (2.0 * pi * frequency * (double) (start + i) / rate);

        f.process (out.data(), block);

        if (start >= settle)
            for (int i = 0; i < block; ++i)
            {
                inEnergy += (double) in[(size_t) i] * in[(size_t) i];
                outEnergy += (double) out[(size_t) i] * out[(size_t) i];
            }
    }

    return 10.0 * std::log10 (juce::jmax (outEnergy, 1.0e-30) / inEnergy);
}

/** The analogue 2-pole stages, pre-warped at the cutoff as the bilinear transform makes them: the
    digital response at f is the analogue one at tan (pi f / rate) / tan (pi fc / rate). */
double expectedDb (Type type, int poles, double rate, double cutoff, double frequency, double resonanceDb = 0.0)
{
    const auto w = std::tan (pi * frequency / rate) / std::tan (pi * cutoff / rate);
    const auto gain = std::pow (10.0, resonanceDb / 20.0);
    const std::complex<double> s (0.0, w);

    auto stageResponse = [&] (double q)
    {
        const auto d = s * s + s / q + 1.0;
        switch (type)
        {
            case Type::lowPass:  return 1.0 / d;
            case Type::highPass: return s * s / d;
            case Type::bandPass: return (s / q) / d;
            case Type::notch:    return (s * s + 1.0) / d;
        }
        return std::complex<double> (1.0);
    };

    const auto h = poles == 2 ? stageResponse (gain / std::sqrt (2.0))
                              : stageResponse (0.5411961) * stageResponse (1.3065630 * gain);
    return 20.0 * std::log10 (juce::jmax (std::abs (h), 1.0e-15));
}
} // namespace

/* Level at the cutoff and one and two octaves into the stop band (above the cutoff for low-pass,
   band-pass and notch, below it for high-pass), for every type and pole count at 200 Hz, 1 kHz,
   8 kHz and an asked-for 60 kHz that the filter must clamp to 0.49 of the rate.

   At 0 dB resonance low- and high-pass are Butterworth: -3.01 dB at the cutoff for 2 poles and for
   4 (4th-order Butterworth, not two 2-pole Butterworths at -6 dB). Band-pass peaks at 0 dB; the
   notch is empty at the cutoff. The octave levels are compared with the warped analogue response
   (about -12.3 / -24.1 dB one octave out, steeper near Nyquist). Tolerance 0.05 dB at the cutoff
   (measurement error is below 0.02 dB), 0.1 dB elsewhere. */
TEST (VoiceFilter, FrequencyResponseMatchesTheButterworthPrototypesAtEveryRateAndCutoff)
{
    const Type types[] { Type::lowPass, Type::highPass, Type::bandPass, Type::notch };
    const float cutoffs[] { 200.0f, 1000.0f, 8000.0f, 60000.0f };

    for (auto rate : { 44100.0, 96000.0 })
        for (auto type : types)
            for (auto poles : { 2, 4 })
                for (auto asked : cutoffs)
                {
                    auto f = made (type, poles, rate, asked);
                    const auto cutoff = (double) f.getCutoff();
                    const auto at = measuredDb (f, rate, cutoff);
                    const auto label = std::string (nameOf (type)) + " " + std::to_string (poles) + "-pole "
                                     + std::to_string ((int) asked) + " Hz at " + std::to_string ((int) rate);

                    if (asked > rate / 2)
                        EXPECT_NEAR (cutoff, 0.49 * rate, 0.01 * rate) << label;
                    else
                        EXPECT_EQ (cutoff, (double) asked) << label;

                    switch (type)
                    {
                        case Type::lowPass:
                        case Type::highPass: EXPECT_NEAR (at, -3.0103, 0.05) << label; break;
                        case Type::bandPass: EXPECT_NEAR (at, 0.0, 0.05) << label; break;
                        case Type::notch:    EXPECT_LT (at, -60.0) << label; break;
                    }

                    const auto step = type == Type::highPass ? 0.5 : 2.0;
                    std::string line = label + ": " + juce::String (at, 2).toStdString() + " dB at cutoff";

                    for (auto frequency = cutoff * step; frequency < 0.495 * rate && frequency > 10.0; frequency *= step)
                    {
                        if (std::abs (std::log2 (frequency / cutoff)) > 2.01)
                            break;

                        // Below -100 dB the float arithmetic's own noise (about -140 dB) shows.
                        const auto measured = measuredDb (f, rate, frequency);
                        const auto expected = expectedDb (type, poles, rate, cutoff, frequency);

                        if (expected > -100.0)
                            EXPECT_NEAR (measured, expected, 0.1) << label << " at " << frequency << " Hz";
                        else
                            EXPECT_LT (measured, -100.0) << label << " at " << frequency << " Hz";
                        line += ", " + juce::String (measured, 2).toStdString() + " dB at " + juce::String ((int) frequency).toStdString();
                    }

                    if (std::getenv ("ZP_PRINT_RESPONSE") != nullptr)
                        std::printf ("%s\n", line.c_str());
                }
}

/* Resonance in dB is the low- or high-pass level at the cutoff above -3.01 dB, for 2 and 4 poles,
   clamped at the top of its range and at 0. */
TEST (VoiceFilter, ResonanceRaisesTheLevelAtTheCutoffByItsDecibels)
{
    struct Case { float resonanceDb; double expectedAtCutoff; };
    const Case cases[] { { 6.0f, 2.9897 }, { 12.0f, 8.9897 }, { 24.0f, 20.9897 },
                         { 45.0f, zp::VoiceFilter::maxResonanceDb - 3.0103 }, { -10.0f, -3.0103 } };

    for (auto type : { Type::lowPass, Type::highPass })
        for (auto poles : { 2, 4 })
            for (const auto& c : cases)
            {
                auto f = made (type, poles, 44100.0, 1000.0f, c.resonanceDb);
                EXPECT_NEAR (measuredDb (f, 44100.0, 1000.0), c.expectedAtCutoff, 0.05)
                    << nameOf (type) << " " << poles << "-pole, " << c.resonanceDb << " dB";
            }
}

/* Cutoff jumping anywhere in 20 Hz .. 20 kHz and resonance anywhere in its range every 32 samples,
   for 10 s of white noise: the output stays finite and within 40 dB of the input, where a
   direct-form biquad under the same modulation blows up. */
TEST (VoiceFilter, StaysBoundedUnderFastRandomModulation)
{
    constexpr double rate = 44100.0;
    constexpr int step = 32, steps = (int) (10 * rate) / step;

    for (auto type : { Type::lowPass, Type::highPass, Type::bandPass, Type::notch })
        for (auto poles : { 2, 4 })
        {
            auto f = made (type, poles, rate, 1000.0f);
            std::mt19937 random (1234u + (unsigned) poles);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f), octaves (0.0f, 9.97f), resonance (0.0f, zp::VoiceFilter::maxResonanceDb);
            float block[step];
            float peak = 0.0f;
            bool finite = true;

            for (int s = 0; s < steps; ++s)
            {
                f.setParameters (20.0f * std::exp2 (octaves (random)), resonance (random));

                for (auto& x : block)
                    x = noise (random);

                f.process (block, step);

                for (auto y : block)
                {
                    finite = finite && std::isfinite (y);
                    peak = juce::jmax (peak, std::abs (y));
                }
            }

            EXPECT_TRUE (finite) << nameOf (type) << " " << poles;
            EXPECT_LT (peak, 100.0f) << nameOf (type) << " " << poles;

            if (std::getenv ("ZP_PRINT_RESPONSE") != nullptr)
                std::printf ("%s %d-pole: peak %.2f under modulation\n", nameOf (type), poles, (double) peak);
        }
}

TEST (VoiceFilter, OneSampleAtATimeGivesTheSameBitsAsABlock)
{
    for (auto type : { Type::lowPass, Type::highPass, Type::bandPass, Type::notch })
        for (auto poles : { 2, 4 })
        {
            auto a = made (type, poles, 48000.0, 3000.0f, 9.0f);
            auto b = a;
            std::mt19937 random (7u);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            std::vector<float> block (500);

            for (auto& x : block)
                x = noise (random);

            auto one = block;
            a.process (block.data(), (int) block.size());

            for (auto& x : one)
                x = b.processSample (x);

            EXPECT_EQ (block, one) << nameOf (type) << " " << poles;
        }
}

TEST (VoiceFilter, CentsAndPrewarpApproximationsAreWithinAFloatsPrecision)
{
    double worstCents = 0.0, worstTan = 0.0;

    for (int c = -9600; c <= 9600; c += 7)
    {
        const auto exact = 440.0 * std::pow (2.0, c / 1200.0);
        worstCents = juce::jmax (worstCents, std::abs (zp::VoiceFilter::modulatedCutoff (440.0f, (float) c) / exact - 1.0));
    }

    for (int i = 1; i <= 1000; ++i)
    {
        const auto x = 0.49 * pi * i / 1000.0;
        worstTan = juce::jmax (worstTan, std::abs (zp::VoiceFilter::prewarp ((float) x) / std::tan ((double) (float) x) - 1.0));
    }

    EXPECT_LT (worstCents, 6.0e-7);   // the polynomial's 1.7e-7 and the floats' rounding
    EXPECT_LT (worstTan, 3.0e-7);
    EXPECT_EQ (zp::VoiceFilter::modulatedCutoff (1000.0f, 1200.0f), 2000.0f);
    EXPECT_EQ (zp::VoiceFilter::modulatedCutoff (1000.0f, -2400.0f), 250.0f);
}
