/*
 * Builds each note as a sum of sine partials in a buffer of doubles and converts it to floats at
 * the end. The piano, the pluck and the drone share one path: seed a generator from the arguments,
 * add partials until a frequency limit, add strike noise, then let finish shape the edges and set
 * the peak. The organ uses no random numbers and repeats one computed period under a gain curve.
 * No state survives a call, but the order of the random draws matters: an added or moved draw
 * changes all that follow it.
 */
#include "DemoSynth.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <utility>

namespace zp
{

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** One decaying partial: a complex phasor turned and shrunk once per frame. */
struct Partial
{
    // The radius makes the amplitude fall to 1/e after decaySeconds, so 0.4 s at 44100 Hz takes
    // 17640 frames. Both decaySeconds and rate must be above zero.
    Partial (double frequency, double amplitude, double decaySeconds, double phase, int rate)
    {
        const auto radius = std::exp (-1.0 / (decaySeconds * rate));
        const auto step = twoPi * frequency / rate;
        stepRe = radius * std::cos (step);
        stepIm = radius * std::sin (step);
        re = amplitude * std::cos (phase);
        im = amplitude * std::sin (phase);
    }

    // One complex multiplication per frame replaces a sine and an exponential. The step comes
    // first, so the first value returned is already one frame past the starting phase.
    double next() noexcept
    {
        // The new real part waits in r because the next line still needs the old one.
        const auto r = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = r;
        return im;
    }

    double re, im, stepRe, stepIm;
};

void addPartial (std::vector<double>& out, Partial p)
{
    for (auto& v : out)
        v += p.next();
}

/** A burst of low-passed noise at the start: the hammer or the finger. */
void addStrikeNoise (std::vector<double>& out, juce::Random& rng, double level, double seconds, double smoothing, int rate)
{
    // Six time constants are enough, as the noise has then fallen to about 0.25 percent; 0.002 s
    // at 44100 Hz gives 529 frames. The minimum keeps a short buffer from being overrun.
    const auto n = juce::jmin ((int) out.size(), (int) (seconds * 6.0 * rate));
    double state = 0.0;

    for (int i = 0; i < n; ++i)
    {
        // A one-pole low-pass over white noise in -1..1: a smoothing of 1 would let the noise
        // through unchanged, smaller values make it duller and quieter.
        state += smoothing * ((rng.nextDouble() * 2.0 - 1.0) - state);
        out[(size_t) i] += level * state * std::exp (-(double) i / (seconds * rate));
    }
}

/** Click-free edges (a 2 ms rise, a raised-cosine fall over the last part) and a peak level. */
std::vector<float> finish (std::vector<double>& x, double peakLevel, double fadeFraction, int rate)
{
    // The edges are shaped before the peak is measured, so the level asked for is that of the
    // finished note.
    const auto n = x.size();
    const auto rise = (size_t) juce::jmax (1, rate / 500);
    const auto fade = (size_t) (n * fadeFraction);

    for (size_t i = 0; i < rise && i < n; ++i)
        x[i] *= (double) i / (double) rise;

    // Counts back from the end: the last frame is multiplied by 0 and the factor grows towards 1
    // at the start of the fade.
    for (size_t i = 0; i < fade && i < n; ++i)
        x[n - 1 - i] *= 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (double) i / (double) fade);

    // The small floor avoids a division by zero when the buffer is silent.
    double peak = 1.0e-9;

    for (auto v : x)
        peak = juce::jmax (peak, std::abs (v));

    std::vector<float> result (n);

    for (size_t i = 0; i < n; ++i)
        result[i] = (float) (x[i] * peakLevel / peak);

    return result;
}

double centsToRatio (double cents) { return std::pow (2.0, cents / 1200.0); }
} // namespace

double DemoSynth::frequencyOf (int midiNote) noexcept
{
    // Note 69 gives 440 Hz and 12 notes more double it. Note 60 gives about 261.6 Hz, the
    // reference pitch in the scalings below.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

std::vector<float> DemoSynth::piano (int note, int layer, int variation, int rate, double seconds)
{
    layer = juce::jlimit (0, 2, layer);
    const auto f0 = frequencyOf (note);
    // The layer is clamped before it enters the seed, so a layer of 5 gives the same frames as
    // layer 2.
    juce::Random rng (10007 * note + 101 * layer + variation + 1);
    std::vector<double> out ((size_t) (seconds * rate), 0.0);

    const double brightness[] = { 1000.0, 2400.0, 5500.0 };   // where the hammer spectrum falls to 1/e
    const double level[] = { 0.30, 0.52, 0.80 };
    const auto inharmonicity = 0.0003 * f0 / 261.6;
    // Variation 0 lies between 0.25 and 0.45 cents, variation 1 between 0.60 and 0.80, so
    // neighbouring variations do not overlap.
    const auto stringDetune = 0.25 + 0.35 * variation + rng.nextDouble() * 0.2;   // cents between the strings
    const auto strike = 0.09 + 0.02 * variation;                                  // strike point along the string
    // Lower notes ring longer: the factor is 1 at note 60, 2 two octaves below and 0.5 two octaves
    // above.
    const auto lowScale = std::pow (261.6 / f0, 0.5);

    for (int k = 1; k <= 48; ++k)
    {
        // Stiffness stretches the upper partials: at note 60 the tenth is about 1.5 percent sharp
        // of ten times f0.
        const auto fk = k * f0 * std::sqrt (1.0 + inharmonicity * k * k);

        // The first limit stays below half the sample rate, where partials would alias. Since fk
        // rises with k, the loop can end at the first one past a limit.
        if (fk > 0.45 * rate || fk > 14000.0)
            break;

        // The 0.35 floor keeps a partial audible even when the strike point falls on one of its
        // nodes.
        const auto amplitude = std::exp (-fk / brightness[layer]) / k
                               * (0.35 + 0.65 * std::abs (std::sin (juce::MathConstants<double>::pi * k * strike)));
        const auto prompt = 0.4 * lowScale / (1.0 + fk / 2500.0);
        const auto after = 1.7 * lowScale / (1.0 + fk / 1500.0);

        // The louder part dies away quickly, and the slightly sharper one goes on as the
        // aftersound.
        addPartial (out, Partial (fk, 0.62 * amplitude, prompt, rng.nextDouble() * twoPi, rate));
        addPartial (out, Partial (fk * centsToRatio (stringDetune), 0.38 * amplitude, after, rng.nextDouble() * twoPi, rate));
    }

    addStrikeNoise (out, rng, 0.02 + 0.05 * layer, 0.002, 0.15 + 0.25 * layer, rate);
    return finish (out, level[layer], 0.3, rate);
}

std::vector<float> DemoSynth::pluck (int note, int layer, int variation, int rate, double seconds)
{
    layer = juce::jlimit (0, 2, layer);
    const auto f0 = frequencyOf (note) * centsToRatio ((variation - 1) * 1.5);   // each variation a hair apart
    juce::Random rng (20011 * note + 103 * layer + variation + 7);
    std::vector<double> out ((size_t) (seconds * rate), 0.0);

    const double position[] = { 0.30, 0.21, 0.13 };       // nearer the bridge: more upper partials
    const double brightness[] = { 1600.0, 3200.0, 6500.0 };
    const double level[] = { 0.32, 0.55, 0.82 };
    const auto beta = position[layer] + 0.015 * variation;
    const auto lowScale = std::pow (261.6 / f0, 0.45);

    for (int k = 1; k <= 40; ++k)
    {
        const auto fk = k * f0 * (1.0 + 0.00002 * k * k);

        if (fk > 0.45 * rate || fk > 14000.0)
            break;

        // Unlike the piano this has no floor: with beta at 0.30 the tenth partial has a node at
        // the plucking point and all but vanishes.
        const auto amplitude = std::abs (std::sin (juce::MathConstants<double>::pi * k * beta)) / std::pow (k, 1.5)
                               * std::exp (-fk / brightness[layer]);
        const auto decay = 0.9 * lowScale / (1.0 + std::pow (fk / 1100.0, 1.3));

        addPartial (out, Partial (fk, amplitude, decay, rng.nextDouble() * twoPi, rate));
    }

    addStrikeNoise (out, rng, 0.015 + 0.03 * layer, 0.0015, 0.3 + 0.3 * layer, rate);
    return finish (out, level[layer], 0.25, rate);
}

std::vector<float> DemoSynth::drone (int note, int rate, double seconds)
{
    const auto f0 = frequencyOf (note);
    juce::Random rng (30011 * note + 13);
    const auto n = (size_t) (seconds * rate);
    std::vector<double> out (n, 0.0);

    for (int k = 1; k <= 40; ++k)
    {
        const auto fk = k * f0;

        if (fk > 0.45 * rate || fk > 9000.0)
            break;

        // The bridge's buzz keeps the upper partials alive and lets them swell and fade in turn.
        Partial tone (fk, std::pow (k, -0.8), 7.0 / (1.0 + fk / 4000.0), rng.nextDouble() * twoPi, rate);
        // The huge decay time makes this phasor a steady slow oscillator, from about 0.12 to 0.17
        // Hz for the first partial and faster for higher ones.
        Partial swell (0.07 + 0.045 * k + rng.nextDouble() * 0.05, 1.0, 1.0e9, rng.nextDouble() * twoPi, rate);
        // The depth is 0.24 for the first partial and stays at 0.85 from the seventeenth on; the
        // gain below moves between 1 - depth and 1.
        const auto depth = juce::jmin (0.85, 0.2 + 0.04 * k);

        for (size_t i = 0; i < n; ++i)
            out[i] += tone.next() * (1.0 - depth + depth * (0.5 + 0.5 * swell.next()));
    }

    addStrikeNoise (out, rng, 0.03, 0.002, 0.4, rate);
    return finish (out, 0.7, 0.1, rate);
}

DemoSynth::Held DemoSynth::organ (int midiNote, int rate)
{
    // One period is computed once and repeated, so the steady part is exactly periodic also after
    // rounding; the pitch is the nearest whole-frame period (within a cent in the demo's range).
    const auto period = juce::jmax (8, (int) std::lround (rate / frequencyOf (midiNote)));
    constexpr int risePeriods = 20, holdPeriods = 120, fadePeriods = 30, loopOffset = 4;
    const std::pair<int, double> stops[] = { { 1, 1.0 }, { 2, 0.55 }, { 3, 0.35 }, { 4, 0.25 }, { 6, 0.12 }, { 8, 0.1 } };

    std::vector<double> cycle ((size_t) period, 0.0);
    double peak = 0.0;

    for (int i = 0; i < period; ++i)
    {
        // Stop k sounds at k * rate / period, so this test keeps it below 0.45 of the sample rate.
        // At the shortest period, 8 frames, stops 1 to 3 remain.
        for (const auto& [k, a] : stops)
            if (k < 0.45 * period)
                cycle[(size_t) i] += a * std::sin (twoPi * k * i / period);

        peak = juce::jmax (peak, std::abs (cycle[(size_t) i]));
    }

    Held held;
    const auto total = (risePeriods + holdPeriods + fadePeriods) * period;
    held.frames.resize ((size_t) total);

    for (int i = 0; i < total; ++i)
    {
        const auto p = (double) i / period;
        double gain = 1.0;

        if (p < risePeriods)
            gain = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * p / risePeriods);
        else if (p >= risePeriods + holdPeriods)
            gain = 1.0 - (p - risePeriods - holdPeriods) / fadePeriods;

        // In the steady part the gain is exactly 1, so frames one period apart are identical;
        // dividing by the peak of the cycle puts the level at 0.5.
        held.frames[(size_t) i] = (float) (0.5 / peak * gain * cycle[(size_t) (i % period)]);
    }

    // Both ends keep four periods away from the rise and the fade. Note 69 at 44100 Hz has a
    // period of 100 frames, so the loop runs from 2400 to 13600 of 17000.
    held.loopStart = (risePeriods + loopOffset) * period;
    held.loopEnd = (risePeriods + holdPeriods - loopOffset) * period;
    return held;
}

} // namespace zp
