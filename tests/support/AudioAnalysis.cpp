/*
 * Measures audio for the tests: pitch from zero crossings, level as RMS or peak, the strength of a
 * single frequency, and where sound begins. Functions that take seconds first turn them into a
 * range of samples cut to the buffer, and an empty range gives 0. The sample rate passed in has to
 * be that of the audio, or times and frequencies are off by the same ratio.
 */
#include "AudioAnalysis.h"

#include <cmath>

namespace AudioAnalysis
{
double estimateFrequency (const float* data, int numSamples, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < numSamples; ++i)
    {
        const auto a = data[i - 1], b = data[i];

        // Only upward crossings count, one per period for a simple wave. As a is below 0 and b is
        // not, b - a cannot be 0.
        if (a < 0.0f && b >= 0.0f)
        {
            // The crossing is placed between the samples on a straight line: -0.25 at sample 9 and
            // 0.75 at sample 10 give 9.25.
            const auto at = (double) (i - 1) + (double) (-a) / (double) (b - a);

            if (crossings == 0)
                first = at;

            last = at;
            ++crossings;
        }
    }

    if (crossings < 2)
        return 0.0;

    // Eleven crossings enclose ten periods; over 1000 samples at 44,100 Hz that is 441 Hz.
    return (double) (crossings - 1) * sampleRate / (last - first);
}

namespace
{
juce::Range<int> span (const juce::AudioBuffer<float>& buffer, double fromSeconds, double toSeconds, double sampleRate)
{
    const auto from = juce::jlimit (0, buffer.getNumSamples(), (int) std::lround (fromSeconds * sampleRate));
    // The end is never before the start, so reversed times give an empty range.
    const auto to = juce::jlimit (from, buffer.getNumSamples(), (int) std::lround (toSeconds * sampleRate));
    return { from, to };
}
} // namespace

double estimateFrequency (const juce::AudioBuffer<float>& buffer, int channel, double fromSeconds, double toSeconds,
                          double sampleRate)
{
    const auto r = span (buffer, fromSeconds, toSeconds, sampleRate);
    return estimateFrequency (buffer.getReadPointer (channel, r.getStart()), r.getLength(), sampleRate);
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, double fromSeconds, double toSeconds, double sampleRate)
{
    const auto r = span (buffer, fromSeconds, toSeconds, sampleRate);
    return r.isEmpty() ? 0.0f : buffer.getRMSLevel (channel, r.getStart(), r.getLength());
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    float level = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        level = juce::jmax (level, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return level;
}

float peak (const juce::AudioBuffer<float>& buffer, int channel, double fromSeconds, double toSeconds, double sampleRate)
{
    const auto r = span (buffer, fromSeconds, toSeconds, sampleRate);
    return r.isEmpty() ? 0.0f : buffer.getMagnitude (channel, r.getStart(), r.getLength());
}

float amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double fromSeconds,
                   double toSeconds, double sampleRate)
{
    const auto r = span (buffer, fromSeconds, toSeconds, sampleRate);

    if (r.isEmpty())
        return 0.0f;

    const auto* data = buffer.getReadPointer (channel);
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    double re = 0.0, im = 0.0;

    // Counting i from the start of the buffer only shifts the phase, which hypot removes.
    for (int i = r.getStart(); i < r.getEnd(); ++i)
    {
        re += data[i] * std::cos (w * i);
        im += data[i] * std::sin (w * i);
    }

    // A sine of amplitude A sums to about A * N / 2 over N samples, hence the factor 2 / N. It is
    // closest over whole periods.
    return (float) (2.0 * std::hypot (re, im) / r.getLength());
}

double semitonesBetween (double fromFrequency, double toFrequency)
{
    // Doubling the frequency gives 12; both must be above 0.
    return 12.0 * std::log2 (toFrequency / fromFrequency);
}

int firstSampleAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold, int fromSample)
{
    const auto* data = buffer.getReadPointer (channel);

    // Looks at both polarities, and a sample equal to the threshold does not count.
    for (int i = std::max (0, fromSample); i < buffer.getNumSamples(); ++i)
        if (std::abs (data[i]) > threshold)
            return i;

    return -1;
}
} // namespace AudioAnalysis
