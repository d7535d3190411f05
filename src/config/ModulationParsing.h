#pragma once

#include "ModulationConfig.h"

#include <juce_core/juce_core.h>

namespace zp
{

/** The Filter, ModEnvelope and Lfo children of a Patch or of a placed Sound. An attribute left out,
    not a number or an unknown word stays unset; numbers are clamped to ModulationConfig::Bounds;
    an Lfo without an index in 1..4 is left out, and the first of each index (and the first
    Filter and ModEnvelope) counts. The first 16 readable Modulation routes count; one with an
    unknown source or target or without an amount is left out. */
ModulationConfig readModulation (const juce::XmlElement& parent);

/** The words the configuration writes for the filter types and LFO shapes. */
const char* wordOf (ModulationConfig::FilterType) noexcept;
const char* wordOf (ModulationConfig::LfoShape) noexcept;
const char* wordOf (ModulationConfig::Route::Curve) noexcept;

/** A route's source and target as the configuration writes them ("cc:1", "lfo:2:depth"). */
juce::String sourceWordOf (const ModulationConfig::Route&);
juce::String targetWordOf (const ModulationConfig::Route&);

} // namespace zp
