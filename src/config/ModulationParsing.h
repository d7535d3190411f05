#pragma once

#include "ModulationConfig.h"

#include <juce_core/juce_core.h>

namespace zp
{

/** The Filter, ModEnvelope and Lfo children of a Patch or of a placed Sound. An attribute left out,
    not a number or an unknown word stays unset; numbers are clamped to ModulationConfig::Bounds;
    an Lfo without an index in 1..4 is left out, and the first of each index (and the first
    Filter and ModEnvelope) counts. */
ModulationConfig readModulation (const juce::XmlElement& parent);

/** The words the configuration writes for the filter types and LFO shapes. */
const char* wordOf (ModulationConfig::FilterType) noexcept;
const char* wordOf (ModulationConfig::LfoShape) noexcept;

} // namespace zp
