#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace zp
{

/** A voice's filter, modulation envelope and LFOs as the configuration gives them, at a patch (for
    every sound) or at a placed sound. Every attribute is optional: a placed sound's given
    attributes replace the patch's one by one, and an element given nowhere leaves the voice as it
    plays without it. Values are stored bounded as read (the text is untrusted). */
struct ModulationConfig
{
    enum class FilterType { lowPass, highPass, bandPass, notch };
    enum class LfoShape { sine, triangle, square, sawUp, sawDown, random };

    static constexpr int numLfos = 4;

    struct Filter
    {
        std::optional<FilterType> type;
        std::optional<int> poles;
        std::optional<float> cutoff, resonanceDb, keyTrack, keyCenter, velocityTrack;
    };

    struct ModEnvelope
    {
        std::optional<float> delayTime, attackTime, holdTime, decayTime, sustain, releaseTime, toPitch, toCutoff;
    };

    struct Lfo
    {
        std::optional<LfoShape> shape;
        std::optional<float> rate, beats, delayTime, fadeTime, toPitch, toGainDb, toCutoff, toPan;
        std::optional<bool> retrigger;
    };

    /** A route: a source's value, shaped by a curve, times an amount, added to a target. */
    struct Route
    {
        enum class Source { velocity, key, controller, pitchWheel, channelPressure, polyPressure, lfo, modEnvelope };
        enum class Target { gainDb, pan, pitch, cutoff, resonanceDb, lfoDepth, lfoRate };
        enum class Curve { linear, convex, concave, switched };

        Source source = Source::velocity;
        int sourceIndex = 0;   ///< the controller number (0..127) or the LFO's index - 1
        Target target = Target::gainDb;
        int targetIndex = 0;   ///< the LFO's index - 1
        float amount = 0.0f;
        Curve curve = Curve::linear;
    };

    static constexpr int maxRoutesPerPlace = 16;   ///< a patch's, or a placed sound's; more are ignored

    std::optional<Filter> filter;
    std::optional<ModEnvelope> modEnvelope;
    std::array<std::optional<Lfo>, numLfos> lfos;   ///< by index - 1
    std::vector<Route> routes;   ///< the patch's, then a placed sound's

    bool any() const noexcept
    {
        return filter || modEnvelope || ! routes.empty()
            || std::any_of (lfos.begin(), lfos.end(), [] (const auto& l) { return l.has_value(); });
    }

    /** The patch's values with the placed sound's given ones in their place. */
    static ModulationConfig merged (const ModulationConfig& patch, const ModulationConfig& sound)
    {
        ModulationConfig m = patch;
        mergeInto (m.filter, sound.filter, [] (Filter& to, const Filter& from)
        {
            take (to.type, from.type); take (to.poles, from.poles); take (to.cutoff, from.cutoff);
            take (to.resonanceDb, from.resonanceDb); take (to.keyTrack, from.keyTrack);
            take (to.keyCenter, from.keyCenter); take (to.velocityTrack, from.velocityTrack);
        });
        mergeInto (m.modEnvelope, sound.modEnvelope, [] (ModEnvelope& to, const ModEnvelope& from)
        {
            take (to.delayTime, from.delayTime); take (to.attackTime, from.attackTime);
            take (to.holdTime, from.holdTime); take (to.decayTime, from.decayTime);
            take (to.sustain, from.sustain); take (to.releaseTime, from.releaseTime);
            take (to.toPitch, from.toPitch); take (to.toCutoff, from.toCutoff);
        });

        for (size_t i = 0; i < m.lfos.size(); ++i)
            mergeInto (m.lfos[i], sound.lfos[i], [] (Lfo& to, const Lfo& from)
            {
                take (to.shape, from.shape); take (to.rate, from.rate); take (to.beats, from.beats);
                take (to.delayTime, from.delayTime); take (to.fadeTime, from.fadeTime);
                take (to.toPitch, from.toPitch); take (to.toGainDb, from.toGainDb);
                take (to.toCutoff, from.toCutoff); take (to.toPan, from.toPan);
                take (to.retrigger, from.retrigger);
            });

        // A placed sound's routes come on top of the patch's.
        m.routes.insert (m.routes.end(), sound.routes.begin(), sound.routes.end());
        return m;
    }

    /** Bounds of what is read; a number outside is clamped, not a number is left out. */
    struct Bounds
    {
        static constexpr float minCutoff = 5.0f, maxCutoff = 40000.0f;
        static constexpr float maxResonanceDb = 30.0f;
        static constexpr float maxCentsPerKey = 1200.0f;
        static constexpr float maxCents = 9600.0f;       ///< eight octaves, up or down
        static constexpr float maxTime = 20.0f;          ///< seconds, as the envelope knobs
        static constexpr float maxRate = 100.0f;         ///< Hz
        static constexpr float minBeats = 1.0f / 64.0f, maxBeats = 256.0f;
        static constexpr float maxGainDb = 48.0f;

        // A route's amount, by target.
        static constexpr float maxRouteGainDb = 96.0f;
        static constexpr float maxRoutePan = 2.0f;
        static constexpr float maxRouteResonanceDb = 30.0f;
        static constexpr float maxRouteLfoDepth = 4.0f;
        static constexpr float maxRouteLfoOctaves = 8.0f;
    };

    static std::optional<float> bounded (float value, float low, float high) noexcept
    {
        if (std::isnan (value))
            return std::nullopt;

        return std::clamp (value, low, high);
    }

private:
    template <typename T>
    static void take (std::optional<T>& to, const std::optional<T>& from)
    {
        if (from)
            to = from;
    }

    template <typename T, typename Merge>
    static void mergeInto (std::optional<T>& to, const std::optional<T>& from, Merge&& merge)
    {
        if (! from)
            return;

        if (! to)
            to = from;
        else
            merge (*to, *from);
    }
};

} // namespace zp
