#pragma once

#include "MidiControls.h"

#include "config/ModulationConfig.h"

#include <array>

namespace zp
{

/** How a modulation route turns its source's value into what it adds to its target. */
namespace modulationroutes
{
using Route = ModulationConfig::Route;

/** Sources that swing either way (-1..1); the others run 0..1. */
inline bool isBipolar (Route::Source source) noexcept
{
    return source == Route::Source::key || source == Route::Source::pitchWheel || source == Route::Source::lfo;
}

/** The curve applied to a source's value x: linear x; convex 1 - (1 - x)^2; concave x^2; switch
    1 from 0.5 on, else 0. A bipolar source is shaped by its size and keeps its sign (switch gives
    the sign). */
inline float shape (Route::Curve curve, float x, bool bipolar) noexcept
{
    const auto size = bipolar && x < 0.0f ? -x : x;
    const auto sign = bipolar && x < 0.0f ? -1.0f : 1.0f;

    switch (curve)
    {
        case Route::Curve::convex:   return sign * (1.0f - (1.0f - size) * (1.0f - size));
        case Route::Curve::concave:  return sign * size * size;
        case Route::Curve::switched: return bipolar ? (x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f)) : (x >= 0.5f ? 1.0f : 0.0f);
        case Route::Curve::linear:
        default:                     return x;
    }
}

/** A note's key as a route source: (key - 60) / 60, held to -1..1. */
inline float keySource (int key) noexcept
{
    const auto k = ((float) key - 60.0f) / 60.0f;
    return k < -1.0f ? -1.0f : (k > 1.0f ? 1.0f : k);
}

/** What the routes add up to at one control point. */
struct Sums
{
    float gainDb = 0.0f, pan = 0.0f, pitchCents = 0.0f, cutoffCents = 0.0f, resonanceDb = 0.0f;
    std::array<float, ModulationConfig::numLfos> lfoDepth {}, lfoOctaves {};
};
} // namespace modulationroutes

} // namespace zp
