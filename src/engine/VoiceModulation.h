#pragma once

#include "Lfo.h"
#include "VoiceFilter.h"

#include "config/ModulationConfig.h"

#include <array>

namespace zp
{

/** A sound's filter, modulation envelope and LFOs as its voices play them: the patch's elements
    with the placed sound's attributes in their place, every attribute left out at its default.
    With none of them given, nothing is on and a voice plays as it always has. */
struct VoiceModulation
{
    struct Filter
    {
        bool on = false;
        VoiceFilter::Type type = VoiceFilter::Type::lowPass;
        int poles = 2;
        float cutoff = 20000.0f;   ///< Hz, before key, velocity and modulation
        float resonanceDb = 0.0f;
        float keyTrack = 0.0f;     ///< cents per key away from keyCenter
        float keyCenter = 60.0f;
        float velocityTrack = 0.0f;   ///< cents at full velocity
    };

    struct Envelope
    {
        bool on = false;
        float delayTime = 0.0f, attackTime = 0.0f, holdTime = 0.0f, decayTime = 0.0f;
        float sustain = 1.0f, releaseTime = 0.0f;
        float toPitch = 0.0f, toCutoff = 0.0f;   ///< cents at level 1
    };

    struct Lfo
    {
        bool on = false;
        zp::Lfo::Shape shape = zp::Lfo::Shape::sine;
        float rate = 1.0f;     ///< Hz, when no tempo is known or no beats are given
        float beats = 0.0f;    ///< > 0: one cycle per this many beats at the host's tempo
        float delayTime = 0.0f, fadeTime = 0.0f;
        float toPitch = 0.0f, toGainDb = 0.0f, toCutoff = 0.0f, toPan = 0.0f;
        bool retrigger = true;
    };

    Filter filter;
    Envelope envelope;
    std::array<Lfo, ModulationConfig::numLfos> lfos;

    /** The patch's routes, then the placed sound's. */
    static constexpr int maxRoutes = 2 * ModulationConfig::maxRoutesPerPlace;
    std::array<ModulationConfig::Route, maxRoutes> routes {};
    int numRoutes = 0;
    std::array<bool, ModulationConfig::numLfos> lfoDepthRouted {}, lfoRateRouted {};

    // What the modulation reaches, worked out once so that a note asks nothing it need not.
    bool any = false;
    bool movesPitch = false;
    bool movesCutoff = false;
    bool movesGain = false;
    bool movesPan = false;

    static VoiceModulation from (const ModulationConfig& config) noexcept
    {
        VoiceModulation m;

        if (const auto& f = config.filter)
        {
            m.filter.on = true;
            m.filter.type = (VoiceFilter::Type) f->type.value_or (ModulationConfig::FilterType::lowPass);
            m.filter.poles = f->poles.value_or (2);
            m.filter.cutoff = f->cutoff.value_or (m.filter.cutoff);
            m.filter.resonanceDb = f->resonanceDb.value_or (0.0f);
            m.filter.keyTrack = f->keyTrack.value_or (0.0f);
            m.filter.keyCenter = f->keyCenter.value_or (60.0f);
            m.filter.velocityTrack = f->velocityTrack.value_or (0.0f);
        }

        if (const auto& e = config.modEnvelope)
        {
            auto& env = m.envelope;
            env.on = true;
            env.delayTime = e->delayTime.value_or (0.0f);
            env.attackTime = e->attackTime.value_or (0.0f);
            env.holdTime = e->holdTime.value_or (0.0f);
            env.decayTime = e->decayTime.value_or (0.0f);
            env.sustain = e->sustain.value_or (1.0f);
            env.releaseTime = e->releaseTime.value_or (0.0f);
            env.toPitch = e->toPitch.value_or (0.0f);
            env.toCutoff = e->toCutoff.value_or (0.0f);
            m.movesPitch = env.toPitch != 0.0f;
            m.movesCutoff = env.toCutoff != 0.0f;
        }

        for (size_t i = 0; i < m.lfos.size(); ++i)
        {
            const auto& given = config.lfos[i];

            if (! given)
                continue;

            auto& l = m.lfos[i];
            l.on = true;
            l.shape = (zp::Lfo::Shape) given->shape.value_or (ModulationConfig::LfoShape::sine);
            l.rate = given->rate.value_or (1.0f);
            l.beats = given->beats.value_or (0.0f);
            l.delayTime = given->delayTime.value_or (0.0f);
            l.fadeTime = given->fadeTime.value_or (0.0f);
            l.toPitch = given->toPitch.value_or (0.0f);
            l.toGainDb = given->toGainDb.value_or (0.0f);
            l.toCutoff = given->toCutoff.value_or (0.0f);
            l.toPan = given->toPan.value_or (0.0f);
            l.retrigger = given->retrigger.value_or (true);
            m.movesPitch = m.movesPitch || l.toPitch != 0.0f;
            m.movesCutoff = m.movesCutoff || l.toCutoff != 0.0f;
            m.movesGain = m.movesGain || l.toGainDb != 0.0f;
            m.movesPan = m.movesPan || l.toPan != 0.0f;
        }

        using Target = ModulationConfig::Route::Target;

        for (const auto& route : config.routes)
        {
            if (m.numRoutes == maxRoutes)
                break;

            m.routes[(size_t) m.numRoutes++] = route;
            const auto t = route.target;
            m.movesPitch = m.movesPitch || t == Target::pitch;
            m.movesCutoff = m.movesCutoff || t == Target::cutoff || t == Target::resonanceDb;
            m.movesGain = m.movesGain || t == Target::gainDb;
            m.movesPan = m.movesPan || t == Target::pan;

            if (t == Target::lfoDepth)
                m.lfoDepthRouted[(size_t) route.targetIndex] = true;

            if (t == Target::lfoRate)
                m.lfoRateRouted[(size_t) route.targetIndex] = true;
        }

        // Cutoff modulation without a filter has nothing to move.
        m.movesCutoff = m.movesCutoff && m.filter.on;
        m.any = m.filter.on || m.movesPitch || m.movesGain || m.movesPan;
        return m;
    }
};

} // namespace zp
