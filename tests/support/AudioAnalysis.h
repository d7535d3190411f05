#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Measurements on rendered audio, for tests that listen rather than look inside. */
namespace AudioAnalysis
{
    /** Frequency of a periodic signal from its rising zero crossings, each placed between two
        samples by linear interpolation; 0 when fewer than two crossings are found. */
    double estimateFrequency (const float* data, int numSamples, double sampleRate);

    /** Frequency of one channel between two times in seconds. */
    double estimateFrequency (const juce::AudioBuffer<float>& buffer, int channel, double fromSeconds,
                              double toSeconds, double sampleRate);

    /** Root-mean-square level of one channel between two times in seconds. */
    float rms (const juce::AudioBuffer<float>& buffer, int channel, double fromSeconds, double toSeconds,
               double sampleRate);

    /** Largest magnitude in any channel of the whole buffer. */
    float peak (const juce::AudioBuffer<float>& buffer);

    /** Largest magnitude of one channel between two times in seconds. */
    float peak (const juce::AudioBuffer<float>& buffer, int channel, double fromSeconds, double toSeconds,
                double sampleRate);

    /** Amplitude of the sine component at one frequency in one channel between two times in
        seconds (a single-frequency Fourier sum over the span, which should hold whole periods of
        every tone in the signal). */
    float amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double fromSeconds,
                       double toSeconds, double sampleRate);

    /** Semitones between two frequencies (positive when the second is higher). */
    double semitonesBetween (double fromFrequency, double toFrequency);

    /** The index of the first sample whose magnitude exceeds the threshold, or -1. */
    int firstSampleAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold, int fromSample = 0);
}
