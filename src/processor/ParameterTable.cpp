/*
 * Describes the host parameters as rows, each holding an id, a range, a default, an editor control
 * and the typed PluginParameters member it belongs to, and creates JUCE parameters from such rows.
 * buildTable writes the rows through the chained Row helper, and parameterTable hands out the one
 * copy, built on first use. createParameter turns a row into a parameter but does not store it:
 * that is left to the row's fill pointer, called with the new parameter and the row's index. The
 * order of the rows is the host order, so where a row stands matters as much as what it says.
 */
#include "ParameterTable.h"
#include "ChoiceParameter.h"

#include "config/AHDSREnvelopeDefinition.h"
#include "config/ConfigModes.h"
#include "config/StreamingLimits.h"

#include <array>
#include <type_traits>

namespace zp
{
namespace
{
// Tells a member that is a single parameter pointer from one that is a std::array of them, such as
// layerGainDb; fillMember chooses how to store by it.
template <typename T>
struct IsFamily : std::false_type {};

template <typename T, std::size_t N>
struct IsFamily<std::array<T, N>> : std::true_type {};

// The member is a template argument, so each instantiation is a plain function whose address fits
// a row's FillMember pointer. The member only points at the parameter and does not own it, so the
// owner must keep the parameter alive for as long as the member is used.
template <auto member>
void fillMember (PluginParameters& p, juce::RangedAudioParameter& created, std::size_t index)
{
    auto& slot = p.*member;
    using Slot = std::decay_t<decltype (slot)>;

    // This has to be decided at compile time: a plain pointer has no value_type, so with an
    // ordinary if the single members would not compile.
    if constexpr (IsFamily<Slot>::value)
    {
        // The index is not range-checked and must lie below the family's size. A parameter of
        // another type leaves null here, which the assertion reports in debug builds only.
        slot[index] = dynamic_cast<typename Slot::value_type> (&created);
        jassert (slot[index] != nullptr);   // the row's type must match its member's
    }
    else
    {
        // A single member ignores the index, which its row leaves at 0.
        slot = dynamic_cast<Slot> (&created);
        jassert (slot != nullptr);
    }
}

template <auto member>
constexpr FillMember fills = &fillMember<member>;

/** Writes one row, step by step. */
class Row
{
public:
    // The default index suits single members; rows of a family pass their layer or key group.
    Row (std::string id, std::string name, FillMember fill, std::size_t index = 0)
    {
        row.id = std::move (id);
        row.name = std::move (name);
        row.fill = fill;
        row.index = index;
    }

    // Exactly one of decimal, whole, toggle and choice belongs in a chain, because each of them
    // overwrites the type, range, default and text form. The control and label calls set other
    // fields, so their place in the chain does not matter.
    Row& decimal (double min, double max, double def, ValueText text)
    {
        return typed (ParameterType::decimal, min, max, def, text);
    }

    Row& whole (StreamingLimits::Range r) { return typed (ParameterType::whole, r.min, r.max, r.def, ValueText::wholeNumbers); }

    Row& whole (int min, int max, int def, ValueText text) { return typed (ParameterType::whole, min, max, def, text); }

    Row& toggle() { return typed (ParameterType::toggle, 0.0, 1.0, 0.0, ValueText::choiceText); }

    // The range 0 to 1 is only a filler: createParameter takes a choice's range from its list of
    // texts and reads nothing but the default index from the numbers.
    Row& choice (ChoiceList list, int def)
    {
        row.choices = list;
        return typed (ParameterType::choice, 0.0, 1.0, def, ValueText::choiceText);
    }

    Row& knob (std::string element, int stacking, double skew)
    {
        row.skew = skew;
        return control (ControlKind::knob, std::move (element), stacking);
    }

    // Leaves the skew at linearTravel, which is right for toggles and boxes; knob sets the skew
    // first and then comes here. A row that never calls this keeps ControlKind::none and stacking
    // -1, so it has no control in the editor, as with bevel.
    Row& control (ControlKind kind, std::string element, int stacking)
    {
        row.control = kind;
        row.element = std::move (element);
        row.stacking = stacking;
        return *this;
    }

    // Label places are counted separately from control places, so label 0 and control 0 do not
    // clash.
    Row& label (std::string element, int stacking)
    {
        row.label = std::move (element);
        row.labelStacking = stacking;
        return *this;
    }

    // Lets push_back take a finished chain directly. The chain returns references to a temporary
    // Row, so the copy must be made within the same statement; keeping a Row& from a chain would
    // leave it dangling.
    operator ParameterRow() const { return row; }

private:
    // Numbers of all types are kept as double. The int limits and defaults fit exactly, so the
    // casts back to int in createParameter lose nothing.
    Row& typed (ParameterType type, double min, double max, double def, ValueText text)
    {
        row.type = type;
        row.min = min;
        row.max = max;
        row.def = def;
        row.text = text;
        return *this;
    }

    ParameterRow row;
};

constexpr double maxGain = 15.848932f;         // +24 dB
constexpr double minLayerGain = 0.001f;        // -60 dB
constexpr double maxLayerGain = 3.9810717f;    // +12 dB
constexpr double maxTime = AHDSREnvelopeDefinition::maxTime;
// The float literal is widened here and narrowed again in createParameter, which gives back
// exactly 0.005f; the default 0.1f of releaseT works the same way.
constexpr double shortTime = 0.005f;

// The key-group controls lie on top of all others, six to a group.
constexpr int firstKeyGroupStacking = 35;
// Must be at least the number of controls in a group, or neighbouring groups would share places.
// Group 0 takes 35 to 40 and group 1 starts at 41.
constexpr int keyGroupStackingStep = 6;

using PP = PluginParameters;
using VT = ValueText;
using CK = ControlKind;

std::vector<ParameterRow> buildTable()
{
    std::vector<ParameterRow> t;
    t.reserve (PP::numParameters);

    // Unity gain is 1.0, which the host sees at 1 / 15.85, about 0.063 of its linear range. The
    // skew belongs to the knob alone and changes nothing for the host.
    t.push_back (Row ("gain", "Gain", fills<&PP::gain>).decimal (0.0, maxGain, 1.0, VT::decibels).knob ("SlGain", 7, lowEndTravel).label ("LbGain", 0));
    t.push_back (Row ("pan", "Pan", fills<&PP::pan>).decimal (-1.0, 1.0, 0.0, VT::percent).knob ("SlPan", 8, linearTravel).label ("LbPan", 1));
    t.push_back (Row ("tuneSt", "TuneSt", fills<&PP::tuneSt>).whole (-24, 24, 0, VT::semitones).knob ("SlTuneSt", 10, linearTravel).label ("LbTuneSt", 2));
    t.push_back (Row ("tune", "Tune", fills<&PP::tune>).decimal (-0.5, 0.5, 0.0, VT::semitones).knob ("SlTune", 9, linearTravel).label ("LbTune", 3));
    t.push_back (Row ("veloSens", "VeloSens", fills<&PP::veloSens>).decimal (0.0, 2.0, 1.0, VT::decimals).knob ("SlVelSens", 11, linearTravel).label ("LbVelSens", 4));
    // Has a parameter but no control or label; only the key groups' bevels get knobs.
    t.push_back (Row ("bevel", "Bevel", fills<&PP::bevel>).decimal (-1.0, 1.0, 0.0, VT::decimals));
    t.push_back (Row ("offsetT", "Offset", fills<&PP::offsetT>).decimal (0.0, maxTime, 0.0, VT::seconds).knob ("SlEnvOffset", 18, lowEndTravel).label ("LbEnvOffset", 5));
    t.push_back (Row ("attackT", "Attack", fills<&PP::attackT>).decimal (0.0, maxTime, 0.0, VT::seconds).knob ("SlEnvAttack", 19, lowEndTravel).label ("LbEnvAttack", 6));
    t.push_back (Row ("holdT", "Hold", fills<&PP::holdT>).decimal (0.0, maxTime, 0.0, VT::seconds).knob ("SlEnvHold", 20, lowEndTravel).label ("LbEnvHold", 7));
    t.push_back (Row ("decayT", "Decay", fills<&PP::decayT>).decimal (0.0, maxTime, 0.0, VT::seconds).knob ("SlEnvDecay", 21, lowEndTravel).label ("LbEnvDecay", 8));
    // A linear gain like the others, shown in decibels.
    t.push_back (Row ("sustainDb", "Sustain", fills<&PP::sustainDb>).decimal (0.0, 1.0, 1.0, VT::decibels).knob ("SlEnvSustain", 22, lowEndTravel).label ("LbEnvSustain", 9));
    t.push_back (Row ("releaseT", "Release", fills<&PP::releaseT>).decimal (0.0, maxTime, 0.1f, VT::seconds).knob ("SlEnvRelease", 23, lowEndTravel).label ("LbEnvRelease", 10));

    // Layer knobs take places from 14 and labels from 11, while SlEnvOffset already holds 18 and
    // LbPressureMode 15, so there is room for four layers. More would need the later numbers
    // moved.
    for (int i = 0; i < PP::numLayers; ++i)
    {
        const auto idAndName = "layer" + std::to_string (i) + "GainDb";
        // The labels count from 1, the knobs from 0.
        t.push_back (Row (idAndName, idAndName, fills<&PP::layerGainDb>, (std::size_t) i)
                         .decimal (minLayerGain, maxLayerGain, 1.0, VT::decibels)
                         .knob ("SlLayer" + std::to_string (i) + "Gain", 14 + i, lowEndTravel)
                         .label ("LbLayer" + std::to_string (i + 1) + "Gain", 11 + i));
    }

    for (int i = 0; i < PP::numKeyGroups; ++i)
    {
        // For the third group, i = 2, the ids start with "kg2", the elements contain "Kg2" and the
        // controls take places 47 (BuKg2Mono) to 52 (SlKg2Bevel).
        const auto prefix = "kg" + std::to_string (i);
        const auto element = "Kg" + std::to_string (i);
        const auto k = (std::size_t) i;
        const auto stacking = firstKeyGroupStacking + keyGroupStackingStep * i;
        t.push_back (Row (prefix + "Mono", prefix + "Mono", fills<&PP::kgMono>, k).toggle().control (CK::toggle, "Bu" + element + "Mono", stacking));
        t.push_back (Row (prefix + "GainDb", prefix + "GainDb", fills<&PP::kgGainDb>, k).decimal (0.0, maxGain, 1.0, VT::decibels).knob ("Sl" + element + "GainDb", stacking + 1, lowEndTravel));
        t.push_back (Row (prefix + "Pan", prefix + "Pan", fills<&PP::kgPan>, k).decimal (-1.0, 1.0, 0.0, VT::percent).knob ("Sl" + element + "Pan", stacking + 2, linearTravel));
        t.push_back (Row (prefix + "TuneSt", prefix + "TuneSt", fills<&PP::kgTuneSt>, k).whole (-24, 24, 0, VT::semitones).knob ("Sl" + element + "TuneSt", stacking + 3, linearTravel));
        t.push_back (Row (prefix + "Tune", prefix + "Tune", fills<&PP::kgTune>, k).decimal (-0.5, 0.5, 0.0, VT::semitones).knob ("Sl" + element + "Tune", stacking + 4, linearTravel));
        t.push_back (Row (prefix + "Bevel", prefix + "Bevel", fills<&PP::kgBevel>, k).decimal (-1.0, 1.0, 0.0, VT::decimals).knob ("Sl" + element + "Bevel", stacking + 5, linearTravel));
    }

    t.push_back (Row ("pressureMode", "PressureMode", fills<&PP::pressureMode>).choice (ChoiceList::pressureModes, 0).control (CK::choiceBox, "CbPressureMode", 12).label ("LbPressureMode", 15));
    // The default index 1 is controller 1, "001-Modulation Wheel", since the list has one entry
    // for each controller number, starting at 0.
    t.push_back (Row ("pressureController", "pressureController", fills<&PP::pressureController>).choice (ChoiceList::controllerNames, 1).control (CK::choiceBox, "CbPressureController", 13).label ("LbPressureController", 16));
    t.push_back (Row ("pitchWheelMode", "PitchWheelMode", fills<&PP::pitchWheelMode>).choice (ChoiceList::pitchWheelModes, 0).control (CK::choiceBox, "CbPitchWheelMode", 28).label ("LbPitchWheelMode", 17));
    t.push_back (Row ("pitchWheelRange", "PitchWheelRange", fills<&PP::pitchWheelRange>).whole (0, 24, 12, VT::semitones).knob ("SlPitchWheelRange", 29, linearTravel).label ("LbPitchWheelRange", 18));
    t.push_back (Row ("pitchWheelRetriggerReleaseT", "PitchWheelRetriggerReleaseT", fills<&PP::pitchWheelRetriggerReleaseT>).decimal (0.0, maxTime, shortTime, VT::seconds).knob ("SlPitchWheelRelease", 30, lowEndTravel).label ("LbPitchWheelRelease", 19));
    t.push_back (Row ("pitchWheelRetriggerOffsetT", "PitchWheelRetriggerOffsetT", fills<&PP::pitchWheelRetriggerOffsetT>).decimal (0.0, maxTime, 0.0, VT::seconds).knob ("SlPitchWheelOffset", 31, lowEndTravel).label ("LbPitchWheelOffset", 20));
    t.push_back (Row ("pitchWheelRetriggerAttackT", "PitchWheelRetriggerAttackT", fills<&PP::pitchWheelRetriggerAttackT>).decimal (0.0, maxTime, shortTime, VT::seconds).knob ("SlPitchWheelAttack", 32, lowEndTravel).label ("LbPitchWheelAttack", 21));
    t.push_back (Row ("legatoMode", "LegatoMode", fills<&PP::legatoMode>).choice (ChoiceList::legatoModes, 0).control (CK::choiceBox, "CbLegatoMode", 24).label ("LbLegatoMode", 22));
    t.push_back (Row ("legatoReleaseT", "LegatoReleaseT", fills<&PP::legatoReleaseT>).decimal (0.0, maxTime, shortTime, VT::seconds).knob ("SlLegatoRelease", 25, lowEndTravel).label ("LbLegatoRelease", 23));
    t.push_back (Row ("legatoOffsetT", "LegatoOffsetT", fills<&PP::legatoOffsetT>).decimal (0.0, maxTime, 0.0, VT::seconds).knob ("SlLegatoOffset", 26, lowEndTravel).label ("LbLegatoOffset", 24));
    t.push_back (Row ("legatoAttackT", "LegatoAttackT", fills<&PP::legatoAttackT>).decimal (0.0, maxTime, shortTime, VT::seconds).knob ("SlLegatoAttack", 27, lowEndTravel).label ("LbLegatoAttack", 25));
    // The knob named after the play range edits the key-switch shift and the other way round;
    // existing layouts are laid out for these bindings. Each label goes with its knob's name.
    t.push_back (Row ("ksRangeShift", "KeyswitchRangeShift", fills<&PP::ksRangeShift>).whole (-127, 127, 0, VT::semitones).knob ("SlPlayRangeShift", 2, linearTravel).label ("LbPlayRangeShift", 27));
    t.push_back (Row ("plRangeShift", "PlayRangeShift", fills<&PP::plRangeShift>).whole (-127, 127, 0, VT::semitones).knob ("SlKeySwitchRangeShift", 3, linearTravel).label ("LbKeySwitchRangeShift", 26));
    t.push_back (Row ("monoMode", "MonoMode", fills<&PP::monoMode>).toggle().control (CK::toggle, "BuMonoMode", 4).label ("LbMonoMode", 28));
    // A whole number from 0 to 127 for the host, yet the editor shows it in a box with texts,
    // hence choiceText and soundSetBox on a row that is not of the choice type.
    t.push_back (Row ("soundSet", "SoundSet", fills<&PP::soundSet>).whole (0, 127, 0, VT::choiceText).control (CK::soundSetBox, "CbSoundSet", 6).label ("LbSoundSet", 30));
    t.push_back (Row ("dfd", "DFD", fills<&PP::dfd>).toggle().control (CK::toggle, "BuDfd", 5).label ("LbDfd", 29));
    // The three streaming sizes have no control; their limits and defaults come from
    // StreamingLimits.
    t.push_back (Row ("dfdPreloadFrames", "DFDPreloadFrames", fills<&PP::dfdPreloadFrames>).whole (StreamingLimits::preloadFrames));
    t.push_back (Row ("dfdLoadFrames", "DFDLoadFrames", fills<&PP::dfdLoadFrames>).whole (StreamingLimits::loadFrames));
    t.push_back (Row ("dfdLoadAtFramesLeft", "DFDLoadAtFramesLeft", fills<&PP::dfdLoadAtFramesLeft>).whole (StreamingLimits::loadAtFramesLeft));

    // Catches a row added or removed without changing numParameters, in debug builds only.
    jassert ((int) t.size() == PP::numParameters);
    return t;
}

/** A mode parameter's choices: the table's texts in the order of the modes' numbers. */
template <typename Mode, std::size_t N>
juce::StringArray choicesOf (const ModeTable<Mode, N>& modes)
{
    juce::StringArray texts;

    // A text's position becomes the choice index, and writeSettings assigns (int) mode as that
    // index, so the table must list the modes in the order of their numbers, starting at 0 and
    // without gaps.
    for (const auto& m : modes)
        texts.add (m.choice);

    return texts;
}
} // namespace

const std::vector<ParameterRow>& parameterTable()
{
    // Built on the first call, with the initialisation guarded by the language should several
    // threads arrive at once. The table is never changed afterwards, so references to its rows
    // stay valid until the program ends.
    static const auto table = buildTable();
    return table;
}

// Gives an empty list for ChoiceList::none, the value of rows that are not choices.
juce::StringArray choiceTexts (ChoiceList list)
{
    switch (list)
    {
        case ChoiceList::pressureModes:   return choicesOf (pressureModes);
        case ChoiceList::controllerNames: return PluginParameters::controllerNames();
        case ChoiceList::pitchWheelModes: return choicesOf (pitchWheelModes);
        case ChoiceList::legatoModes:     return choicesOf (legatoModes);
        case ChoiceList::none:            break;
    }

    return {};
}

// The caller owns the result, and the row's member is not set here. Limits and defaults are
// narrowed to the type the JUCE class takes; toggles and choices ignore min and max.
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterRow& row)
{
    const juce::String id (row.id), name (row.name);

    switch (row.type)
    {
        case ParameterType::decimal:
            return std::make_unique<juce::AudioParameterFloat> (id, name, juce::NormalisableRange<float> ((float) row.min, (float) row.max),
                                                                (float) row.def);
        case ParameterType::whole:
            return std::make_unique<juce::AudioParameterInt> (id, name, (int) row.min, (int) row.max, (int) row.def);
        case ParameterType::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, name, row.def != 0.0);
        case ParameterType::choice:
            return std::make_unique<ChoiceParameter> (id, name, choiceTexts (row.choices), (int) row.def);
    }

    // Reached only when the type holds a value outside the enumeration.
    jassertfalse;
    return nullptr;
}

} // namespace zp
