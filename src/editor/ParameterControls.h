#pragma once

#include "ParameterSlider.h"
#include "UIUpdateTimer.h"

#include "processor/ParameterTable.h"

#include <memory>
#include <vector>

namespace zp
{

/** The knob a table row asks for, as the established class of its value text (decibel, percent,
    decimal or whole-number knob). */
std::unique_ptr<ParameterSlider> makeKnob (const ParameterRow& row, juce::RangedAudioParameter& parameter, UIUpdateTimer& timer);

/** The rows with a control, in the editor's stacking order of controls. */
const std::vector<const ParameterRow*>& rowsByControlStacking();

/** The rows with a label, in the stacking order of labels. */
const std::vector<const ParameterRow*>& rowsByLabelStacking();

/** The row's parameter object among the processor's, which are in table order. */
juce::RangedAudioParameter& parameterOf (const ParameterRow& row, const juce::Array<juce::AudioProcessorParameter*>& parameters);

} // namespace zp
