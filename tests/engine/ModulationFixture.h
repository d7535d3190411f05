#pragma once

#include "config/ModulationConfig.h"

/** A patch's modulation with every part on: a resonant 4-pole low-pass tracking key and velocity,
    the modulation envelope on pitch and cutoff, and the four LFOs on pitch, level, pan (free
    running, random) and cutoff (in beats). */
inline zp::ModulationConfig everyModulation()
{
    using M = zp::ModulationConfig;
    M m;
    M::Filter f;
    f.type = M::FilterType::lowPass;
    f.poles = 4;
    f.cutoff = 900.0f;
    f.resonanceDb = 9.0f;
    f.keyTrack = 60.0f;
    f.velocityTrack = 1800.0f;
    m.filter = f;

    M::ModEnvelope e;
    e.delayTime = 0.01f;
    e.attackTime = 0.03f;
    e.holdTime = 0.02f;
    e.decayTime = 0.2f;
    e.sustain = 0.3f;
    e.releaseTime = 0.15f;
    e.toPitch = 120.0f;
    e.toCutoff = 2400.0f;
    m.modEnvelope = e;

    M::Lfo vibrato;
    vibrato.rate = 6.3f;
    vibrato.delayTime = 0.05f;
    vibrato.fadeTime = 0.1f;
    vibrato.toPitch = 25.0f;
    M::Lfo tremolo;
    tremolo.shape = M::LfoShape::triangle;
    tremolo.rate = 3.7f;
    tremolo.toGainDb = -6.0f;
    M::Lfo pan;
    pan.shape = M::LfoShape::random;
    pan.rate = 11.0f;
    pan.toPan = 0.8f;
    pan.retrigger = false;
    M::Lfo sweep;
    sweep.shape = M::LfoShape::sawDown;
    sweep.beats = 0.5f;
    sweep.toCutoff = -1200.0f;
    m.lfos = { vibrato, tremolo, pan, sweep };
    return m;
}

/** A route of the given words' meaning (the parser's own words are tested with the parser). */
inline zp::ModulationConfig::Route route (zp::ModulationConfig::Route::Source source, int sourceIndex,
                                          zp::ModulationConfig::Route::Target target, int targetIndex, float amount,
                                          zp::ModulationConfig::Route::Curve curve = zp::ModulationConfig::Route::Curve::linear)
{
    zp::ModulationConfig::Route r;
    r.source = source;
    r.sourceIndex = sourceIndex;
    r.target = target;
    r.targetIndex = targetIndex;
    r.amount = amount;
    r.curve = curve;
    return r;
}

/** Every modulation, with routes from the note, the controllers, an LFO and the envelope onto
    every kind of target. */
inline zp::ModulationConfig everyModulationRouted()
{
    using R = zp::ModulationConfig::Route;
    auto m = everyModulation();
    m.routes = { route (R::Source::velocity, 0, R::Target::cutoff, 0, 1200.0f, R::Curve::concave),
                 route (R::Source::controller, 1, R::Target::lfoDepth, 0, 2.0f),
                 route (R::Source::key, 0, R::Target::pitch, 0, 30.0f, R::Curve::convex),
                 route (R::Source::lfo, 3, R::Target::lfoRate, 0, 1.0f),
                 route (R::Source::modEnvelope, 0, R::Target::pan, 0, -0.5f),
                 route (R::Source::channelPressure, 0, R::Target::gainDb, 0, -6.0f),
                 route (R::Source::polyPressure, 0, R::Target::resonanceDb, 0, 6.0f),
                 route (R::Source::pitchWheel, 0, R::Target::lfoDepth, 1, 1.0f, R::Curve::switched) };
    return m;
}
