#include "VoiceModulator.h"

namespace zp
{

void VoiceModulator::noteOn (const VoiceModulation& m, double sampleRate, double tempoBpm, int key, float velocity,
                             double clockSeconds) noexcept
{
    modulation = m.any ? &m : nullptr;

    if (modulation == nullptr)
        return;

    rate = sampleRate;
    clock.noteStart();
    pitchFactor = 1.0f;
    firstUpdate = true;
    gainFrom = gainTarget = 1.0f;
    panFrom = panTarget = 0.0f;
    gainStep = panStep = 0.0f;

    const auto& f = m.filter;

    if (f.on)
    {
        voiceFilter.prepare (sampleRate);
        voiceFilter.setType (f.type);
        voiceFilter.setPoles (f.poles);
        voiceFilter.reset();
        baseCutoffCents = f.keyTrack * ((float) key - f.keyCenter) + f.velocityTrack * velocity;
    }

    const auto& e = m.envelope;

    if (e.on)
    {
        envelope.prepare (sampleRate);
        envelope.setParameters (e.delayTime, e.attackTime, e.holdTime, e.decayTime, e.sustain, e.releaseTime);
        envelope.noteOn();
    }

    numActiveLfos = 0;

    for (size_t i = 0; i < lfos.size(); ++i)
    {
        const auto& l = m.lfos[i];

        if (! l.on)
            continue;

        activeLfos[(size_t) numActiveLfos++] = (int) i;
        auto& lfo = lfos[i];
        lfo.prepare (sampleRate);
        lfo.setShape (l.shape);
        lfo.setDelayAndFade (l.delayTime, l.fadeTime);
        lfo.setRetrigger (l.retrigger);
        lfo.setTempo (tempoBpm > 0.0 ? tempoBpm : 120.0);

        if (l.beats > 0.0f && tempoBpm > 0.0)
            lfo.setRateInBeats (l.beats);
        else
            lfo.setRateHz (l.rate);

        lfo.noteOn (clockSeconds * lfo.getRateHz());
    }
}

void VoiceModulator::noteOff() noexcept
{
    if (modulation != nullptr && modulation->envelope.on)
        envelope.noteOff();
}

void VoiceModulator::update (double tempoBpm) noexcept
{
    const auto& m = *modulation;
    auto pitchCents = 0.0f, cutoffCents = baseCutoffCents, gainDb = 0.0f, pan = 0.0f;

    if (m.envelope.on)
    {
        const auto level = envelope.value();
        pitchCents += level * m.envelope.toPitch;
        cutoffCents += level * m.envelope.toCutoff;
    }

    for (int j = 0; j < numActiveLfos; ++j)
    {
        const auto i = (size_t) activeLfos[(size_t) j];
        const auto& l = m.lfos[i];

        // A rate in beats follows the tempo as it changes; with no tempo known the rate in Hz plays.
        if (l.beats > 0.0f && tempoBpm > 0.0)
        {
            lfos[i].setTempo (tempoBpm);
            lfos[i].setRateInBeats (l.beats);
        }

        const auto v = lfos[i].value();
        pitchCents += v * l.toPitch;
        cutoffCents += v * l.toCutoff;
        gainDb += v * l.toGainDb;
        pan += v * l.toPan;
    }

    // A sustaining note with nothing swinging the cutoff keeps its coefficients.
    if (m.filter.on && (cutoffCents != appliedCutoffCents || firstUpdate))
    {
        appliedCutoffCents = cutoffCents;
        voiceFilter.setParameters (VoiceFilter::modulatedCutoff (m.filter.cutoff, cutoffCents), m.filter.resonanceDb);
    }

    if (m.movesPitch)
        pitchFactor = VoiceFilter::powerOfTwo (pitchCents * (1.0f / 1200.0f));

    if (m.movesGain || m.movesPan)
    {
        // 20 log10 (2) dB per octave.
        const auto gain = VoiceFilter::powerOfTwo (gainDb * (1.0f / 6.0206f));
        const auto target = juce::jlimit (-1.0f, 1.0f, pan);

        // The note starts at its first values; after that each interval ramps to the next.
        gainFrom = firstUpdate ? gain : gainTarget;
        panFrom = firstUpdate ? target : panTarget;
        gainTarget = gain;
        panTarget = target;
        gainStep = (gainTarget - gainFrom) * (1.0f / (float) ControlClock::interval);
        panStep = (panTarget - panFrom) * (1.0f / (float) ControlClock::interval);
    }

    firstUpdate = false;
}

void VoiceModulator::shapeLevels (float* levels, float* left, float* right, int numSamples) const noexcept
{
    // Where in the interval the chunk starts: a chunk after a block boundary goes on along the ramp.
    const auto into = (float) (clock.getPosition() & (ControlClock::interval - 1));

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = into + (float) (i + 1);
        levels[i] *= gainFrom + gainStep * t;
    }

    if (! modulation->movesPan)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        // The pan law of the voice's own pan: the far side falls linearly, the near side stays.
        const auto p = panFrom + panStep * (into + (float) (i + 1));
        left[i] = levels[i] * (p <= 0.0f ? 1.0f : 1.0f - p);
        right[i] = levels[i] * (p >= 0.0f ? 1.0f : 1.0f + p);
    }
}

} // namespace zp
