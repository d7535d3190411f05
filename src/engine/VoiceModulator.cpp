/*
 * Turns a sound's modulation settings into the values one voice plays with. noteOn() keeps
 * pointers to the settings and controls, which must outlive the note, and sets up the filter,
 * envelope and LFOs. At each control point update() sums the envelope, LFOs and routes into a
 * pitch factor, filter coefficients and the ends of the gain and pan ramps, which shapeLevels()
 * then applies sample by sample. When nothing is on, the settings pointer is null, and update(),
 * evaluateRoutes() and shapeLevels() must not be called because they read through it.
 */
#include "VoiceModulator.h"

namespace zp
{
namespace
{
// Stands in when a note is given no controls, so routeSource() can read through the pointer
// without a null check.
const ChannelControls controlsAtRest {};
}

void VoiceModulator::noteOn (const VoiceModulation& m, double sampleRate, double tempoBpm, int key, float velocity,
                             double clockSeconds, const ChannelControls* channelControls) noexcept
{
    // The early return below leaves the previous note's values in the other members, so isOn() has
    // to be asked before they are used.
    modulation = m.any ? &m : nullptr;

    if (modulation == nullptr)
        return;

    rate = sampleRate;
    controls = channelControls != nullptr ? channelControls : &controlsAtRest;
    noteKey = key;
    noteVelocity = velocity;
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
        // With keyTrack 100 and keyCenter 60, key 72 gives 1200 cents; a velocityTrack of 2400 at
        // velocity 0.5 adds another 1200. Without a filter the old value stays, but update() then
        // makes no use of the cutoff sum.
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

        // Packs the indices of the LFOs that are on at the front, so update() and advanceSources()
        // skip the rest.
        activeLfos[(size_t) numActiveLfos++] = (int) i;
        auto& lfo = lfos[i];
        lfo.prepare (sampleRate);
        lfo.setShape (l.shape);
        lfo.setDelayAndFade (l.delayTime, l.fadeTime);
        lfo.setRetrigger (l.retrigger);
        lfo.setTempo (tempoBpm > 0.0 ? tempoBpm : 120.0);
        lfo.setRateFactor (1.0);

        if (l.beats > 0.0f && tempoBpm > 0.0)
            lfo.setRateInBeats (l.beats);
        else
            lfo.setRateHz (l.rate);

        // The clock time becomes a count of cycles: 2.5 s at 0.5 Hz is 1.25. The rate must be set
        // before this, since it is read back here.
        lfo.noteOn (clockSeconds * lfo.getRateHz());
    }
}

void VoiceModulator::noteOff() noexcept
{
    // Only the envelope has a release; the LFOs run on.
    if (modulation != nullptr && modulation->envelope.on)
        envelope.noteOff();
}

void VoiceModulator::update (double tempoBpm) noexcept
{
    const auto& m = *modulation;
    auto pitchCents = 0.0f, cutoffCents = baseCutoffCents, gainDb = 0.0f, pan = 0.0f;
    auto resonanceDb = m.filter.resonanceDb;
    const auto routed = m.numRoutes > 0;
    // Without routes the LFO entries of the sums are not read either, because the routed flags are
    // set only by a route.
    const auto sums = routed ? evaluateRoutes() : modulationroutes::Sums {};

    if (routed)
    {
        pitchCents = sums.pitchCents;
        cutoffCents += sums.cutoffCents;
        gainDb = sums.gainDb;
        pan = sums.pan;
        // evaluateRoutes() does not limit resonance, so the total with the filter's own value is
        // limited here.
        resonanceDb = juce::jlimit (0.0f, ModulationConfig::Bounds::maxResonanceDb, resonanceDb + sums.resonanceDb);
    }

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

        if (m.lfoRateRouted[i])
            lfos[i].setRateFactor ((double) VoiceFilter::powerOfTwo (
                juce::jlimit (-ModulationConfig::Bounds::maxRouteLfoOctaves, ModulationConfig::Bounds::maxRouteLfoOctaves,
                              sums.lfoOctaves[i])));

        // With depth routes, they alone set how much of the oscillator reaches its targets.
        const auto v = m.lfoDepthRouted[i] ? lfos[i].value() * juce::jlimit (0.0f, ModulationConfig::Bounds::maxRouteLfoDepth, sums.lfoDepth[i])
                                           : lfos[i].value();
        // A v of -0.2 with a toPitch of 100 lowers the pitch by 20 cents. Depth routes scale only
        // these four targets; a route that has this LFO as its source reads the unscaled value.
        pitchCents += v * l.toPitch;
        cutoffCents += v * l.toCutoff;
        gainDb += v * l.toGainDb;
        pan += v * l.toPan;
    }

    // A sustaining note with nothing swinging the cutoff keeps its coefficients.
    if (m.filter.on && (cutoffCents != appliedCutoffCents || resonanceDb != appliedResonanceDb || firstUpdate))
    {
        appliedCutoffCents = cutoffCents;
        appliedResonanceDb = resonanceDb;
        voiceFilter.setParameters (VoiceFilter::modulatedCutoff (m.filter.cutoff, cutoffCents), resonanceDb);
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
        // Replaced only after gainFrom and panFrom have taken the old targets; the other way round
        // every ramp would be flat and the levels would jump at each control point.
        gainTarget = gain;
        panTarget = target;
        gainStep = (gainTarget - gainFrom) * (1.0f / (float) ControlClock::interval);
        panStep = (panTarget - panFrom) * (1.0f / (float) ControlClock::interval);
    }

    // Cleared last, since both the filter and the ramps above depend on it.
    firstUpdate = false;
}

float VoiceModulator::routeSource (const ModulationConfig::Route& route) const noexcept
{
    using Source = ModulationConfig::Route::Source;
    const auto index = (size_t) route.sourceIndex;

    switch (route.source)
    {
        case Source::velocity:        return noteVelocity;
        case Source::key:             return modulationroutes::keySource (noteKey);
        case Source::controller:      return controls->controllers[index];
        case Source::pitchWheel:      return controls->pitchWheel;
        case Source::channelPressure: return controls->channelPressure;
        case Source::polyPressure:    return noteKey >= 0 && noteKey < 128 ? controls->polyPressure[(size_t) noteKey] : 0.0f;
        // noteOn() does not set up an LFO that is off, so its state could be left from another
        // note; it counts as 0.
        case Source::lfo:             return modulation->lfos[index].on ? lfos[index].value() : 0.0f;
        case Source::modEnvelope:     return modulation->envelope.on ? envelope.value() : 0.0f;
        default:                      return 0.0f;
    }
}

modulationroutes::Sums VoiceModulator::evaluateRoutes() const noexcept
{
    using Target = ModulationConfig::Route::Target;
    using B = ModulationConfig::Bounds;
    modulationroutes::Sums sums;

    for (int r = 0; r < modulation->numRoutes; ++r)
    {
        const auto& route = modulation->routes[(size_t) r];
        // An amount of 1200 with a shaped source of 0.5 adds 600 to the target's sum.
        const auto value = route.amount
                         * modulationroutes::shape (route.curve, routeSource (route), modulationroutes::isBipolar (route.source));

        switch (route.target)
        {
            case Target::gainDb:      sums.gainDb += value; break;
            case Target::pan:         sums.pan += value; break;
            case Target::pitch:       sums.pitchCents += value; break;
            case Target::cutoff:      sums.cutoffCents += value; break;
            case Target::resonanceDb: sums.resonanceDb += value; break;
            case Target::lfoDepth:    sums.lfoDepth[(size_t) route.targetIndex] += value; break;
            case Target::lfoRate:     sums.lfoOctaves[(size_t) route.targetIndex] += value; break;
            default: break;
        }
    }

    // The routes to one target add up to no more than one route may give.
    sums.gainDb = juce::jlimit (-B::maxRouteGainDb, B::maxRouteGainDb, sums.gainDb);
    sums.pan = juce::jlimit (-B::maxRoutePan, B::maxRoutePan, sums.pan);
    // Resonance, LFO depth and LFO octaves leave here unlimited; update() limits them where it
    // uses them.
    sums.pitchCents = juce::jlimit (-B::maxCents, B::maxCents, sums.pitchCents);
    sums.cutoffCents = juce::jlimit (-B::maxCents, B::maxCents, sums.cutoffCents);
    return sums;
}

// Call this before advance(), which moves the clock, and with a chunk that does not cross a
// control point. The mask finds the place in the interval only if the interval is a power of two.
void VoiceModulator::shapeLevels (float* levels, float* left, float* right, int numSamples) const noexcept
{
    // Where in the interval the chunk starts: a chunk after a block boundary goes on along the ramp.
    const auto into = (float) (clock.getPosition() & (ControlClock::interval - 1));

    for (int i = 0; i < numSamples; ++i)
    {
        // Counting from 1 puts the interval's last sample exactly on the target, where the next
        // ramp starts.
        const auto t = into + (float) (i + 1);
        levels[i] *= gainFrom + gainStep * t;
    }

    // Without pan modulation left and right stay unwritten, and only levels holds the result.
    if (! modulation->movesPan)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        // The pan law of the voice's own pan: the far side falls linearly, the near side stays.
        const auto p = panFrom + panStep * (into + (float) (i + 1));
        // The levels already carry the gain ramp here. A p of 0.25 gives 0.75 on the left and 1 on
        // the right.
        left[i] = levels[i] * (p <= 0.0f ? 1.0f : 1.0f - p);
        right[i] = levels[i] * (p >= 0.0f ? 1.0f : 1.0f + p);
    }
}

} // namespace zp
