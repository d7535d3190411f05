#include "VoiceFilter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zp
{

namespace
{
/** 4th-order Butterworth: the stages' Q, low then high. */
constexpr float butterworthLowQ = 0.5411961f;
constexpr float butterworthHighQ = 1.3065630f;
constexpr float butterworthQ = 0.70710678f;
} // namespace

VoiceFilter::VoiceFilter() noexcept
{
    prepare (rate);
    setParameters (cutoff, resonance);
}

void VoiceFilter::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    inversePiRate = (float) (juce::MathConstants<double>::pi / rate);
}

float VoiceFilter::clampCutoff (float cutoffHz) const noexcept
{
    // NaN falls to the lower end rather than through the comparisons.
    const auto highest = (float) (maxCutoffRatio * rate);
    return cutoffHz > minCutoffHz ? juce::jmin (cutoffHz, highest) : minCutoffHz;
}

float VoiceFilter::prewarp (float x) noexcept
{
    // [7/6] Pade approximant of tan: relative error below 1e-7 up to 0.49 pi, where its pole (just
    // past pi/2) is still far enough. In double, because the denominator cancels near the top.
    const auto t = (double) x;
    const auto u = t * t;
    const auto numerator = t * (135135.0 + u * (-17325.0 + u * (378.0 - u)));
    const auto denominator = 135135.0 + u * (-62370.0 + u * (3150.0 - 28.0 * u));
    return (float) (numerator / denominator);
}

float VoiceFilter::modulatedCutoff (float cutoffHz, float cents) noexcept
{
    return cutoffHz * powerOfTwo (cents * (1.0f / 1200.0f));
}

float VoiceFilter::powerOfTwo (float octaves) noexcept
{
    octaves = octaves > -20.0f ? juce::jmin (octaves, 20.0f) : -20.0f;
    // Nearest whole octave; the offset keeps the truncated value positive, so it rounds down.
    const auto whole = (int) (octaves + 20.5f) - 20;
    const auto y = (octaves - (float) whole) * 0.69314718f;   // |y| <= ln 2 / 2

    // e^y by its Taylor series to the 6th power: the remainder is below 1.7e-7 for |y| <= 0.35.
    const auto fraction = 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f + y * (1.0f / 24.0f
                              + y * (1.0f / 120.0f + y * (1.0f / 720.0f))))));

    // 2^whole straight into a float's exponent field (whole is within the normal range).
    const auto bits = (std::uint32_t) (whole + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));

    return fraction * scale;
}

void VoiceFilter::setParameters (float cutoffHz, float resonanceDb) noexcept
{
    cutoff = clampCutoff (cutoffHz);
    resonance = resonanceDb > 0.0f ? juce::jmin (resonanceDb, maxResonanceDb) : 0.0f;

    g = prewarp (cutoff * inversePiRate);
    const auto gain = powerOfTwo (resonance * (3.3219281f / 20.0f));   // 10^(dB / 20)

    auto set = [this] (Coefficients& c, float q)
    {
        c.damping = 1.0f / q;
        c.gPlusDamping = g + c.damping;
        c.normaliser = 1.0f / (1.0f + g * c.gPlusDamping);
    };

    if (fourPoles)
    {
        set (first, butterworthLowQ);
        set (second, butterworthHighQ * gain);
    }
    else
    {
        set (first, butterworthQ * gain);
        second = first;
    }
}

void VoiceFilter::reset() noexcept
{
    firstState = {};
    secondState = {};
}

template <VoiceFilter::Type kind, bool cascade>
void VoiceFilter::processRun (float* samples, int numSamples) noexcept
{
    // Coefficients and state in locals, so the loop keeps them in registers.
    const auto gain = g;
    const auto a = first, b = second;
    auto sa = firstState, sb = secondState;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = stage<kind> (samples[i], gain, a, sa);

        if constexpr (cascade)
            samples[i] = stage<kind> (y, gain, b, sb);
        else
            samples[i] = y;
    }

    firstState = sa;
    secondState = sb;
}

void VoiceFilter::process (float* samples, int numSamples) noexcept
{
    switch (type)
    {
        case Type::lowPass:  return fourPoles ? processRun<Type::lowPass, true> (samples, numSamples)  : processRun<Type::lowPass, false> (samples, numSamples);
        case Type::highPass: return fourPoles ? processRun<Type::highPass, true> (samples, numSamples) : processRun<Type::highPass, false> (samples, numSamples);
        case Type::bandPass: return fourPoles ? processRun<Type::bandPass, true> (samples, numSamples) : processRun<Type::bandPass, false> (samples, numSamples);
        case Type::notch:    return fourPoles ? processRun<Type::notch, true> (samples, numSamples)    : processRun<Type::notch, false> (samples, numSamples);
    }
}

} // namespace zp
