#pragma once

#include "PluginParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zp
{

/** The kind of host parameter a row creates. */
enum class ParameterType { decimal, whole, toggle, choice };

/** How the editor writes a parameter's value. Knobs take the number form from the parameter's
    type where there is a choice: a whole-number parameter in semitones reads "12 st", a decimal
    one "0.250 st". The host's own value texts are the framework's and do not depend on this. */
enum class ValueText { decibels, percent, seconds, semitones, decimals, wholeNumbers, choiceText };

/** The control the editor binds to a parameter's layout element. */
enum class ControlKind { none, knob, toggle, choiceBox, soundSetBox };

/** Where a choice parameter's texts come from. */
enum class ChoiceList { none, pressureModes, controllerNames, pitchWheelModes, legatoModes };

/** A knob's skew: decibel and time knobs get more travel at the low end. */
constexpr double linearTravel = 1.0;
constexpr double lowEndTravel = 0.25;

/** Places in the editor's stacking order (later lies on top) taken by its own elements, which
    edit no single parameter; the rows' controls take the other places. */
namespace EditorStacking
{
    constexpr int aboutButton = 0;
    constexpr int keyboard = 1;
    constexpr int patchSelector = 33;
    constexpr int status = 34;
}

/** Puts a created parameter into its typed PluginParameters member (index: within a family). */
using FillMember = void (*) (PluginParameters&, juce::RangedAudioParameter&, std::size_t index);

/** One host parameter: what the host sees, how the editor shows it and where it is kept. */
struct ParameterRow
{
    std::string id;
    std::string name;
    ParameterType type = ParameterType::decimal;
    double min = 0.0, max = 1.0;   ///< linear, no step: the host sees (v - min) / (max - min)
    double def = 0.0;              ///< choices: the default index; toggles: 0 or 1
    ChoiceList choices = ChoiceList::none;
    ValueText text = ValueText::decimals;

    ControlKind control = ControlKind::none;
    std::string element;      ///< the layout element of its control; empty when it has none
    int stacking = -1;        ///< the control's place among the editor's controls
    double skew = linearTravel;   ///< knobs only
    std::string label;        ///< the layout element of the label beside its control, or empty
    int labelStacking = -1;   ///< the label's place among the labels (all lie below the controls)

    FillMember fill = nullptr;
    std::size_t index = 0;    ///< within a family of members (layers, key groups), else 0
};

/** The 107 rows in host order. */
const std::vector<ParameterRow>& parameterTable();

/** The texts of a choice list, in the order of their indices. */
juce::StringArray choiceTexts (ChoiceList list);

/** A new host parameter as the row describes it. */
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterRow& row);

} // namespace zp
