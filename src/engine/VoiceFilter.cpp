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
}

void VoiceFilter::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    inversePiRate = (float) (juce::MathConstants<double>::pi / rate);
    setParameters (cutoff, resonance);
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

    // The dampings follow the resonance and the pole count only, which seldom move at control rate.
    if (resonance != dampingsResonance || fourPoles != dampingsFourPoles)
    {
        dampingsResonance = resonance;
        dampingsFourPoles = fourPoles;
        const auto gain = powerOfTwo (resonance * (3.3219281f / 20.0f));   // 10^(dB / 20)
        first.damping = 1.0f / (fourPoles ? butterworthLowQ : butterworthQ * gain);
        second.damping = fourPoles ? 1.0f / (butterworthHighQ * gain) : first.damping;
    }

    auto set = [this] (Coefficients& c)
    {
        c.gPlusDamping = g + c.damping;
        c.normaliser = 1.0f / (1.0f + g * c.gPlusDamping);
        c.gNormalised = g * c.normaliser;
    };

    set (first);

    if (fourPoles)
        set (second);
}

void VoiceFilter::reset() noexcept
{
    for (auto& s : states)
        s = 0.0f;
}

template <VoiceFilter::Type kind, bool cascade>
void VoiceFilter::processRun (float* samples, int numSamples) noexcept
{
    // Coefficients and states in scalar locals, so the loop keeps them in registers; four samples
    // a pass, because the recurrence leaves nothing else to overlap the loop's own count with.
    const auto gain = g;
    const auto a = first, b = second;
    auto a1 = states[0], a2 = states[1], b1 = states[2], b2 = states[3];

    auto one = [&] (float x) noexcept
    {
        const auto y = stage<kind> (x, gain, a, a1, a2);

        if constexpr (cascade)
            return stage<kind> (y, gain, b, b1, b2);
        else
            return y;
    };

    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        samples[i] = one (samples[i]);
        samples[i + 1] = one (samples[i + 1]);
        samples[i + 2] = one (samples[i + 2]);
        samples[i + 3] = one (samples[i + 3]);
    }

    for (; i < numSamples; ++i)
        samples[i] = one (samples[i]);

    states[0] = a1;
    states[1] = a2;
    states[2] = b1;
    states[3] = b2;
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
