/*
 * Creates the host parameters in host order and points the typed members of PluginParameters at
 * them. create hands each description to a Builder, which appends the new parameter to a vector of
 * owners and returns a raw pointer of its concrete type for the member. The vector goes to the
 * caller, so the members are valid only while the caller, or whoever it passes the parameters to,
 * keeps them alive. The rows of parameterTable carry the same ids, names, ranges and defaults in
 * the same order, so a change in one place has to be repeated in the other for the two to agree.
 */
#include "PluginParameters.h"
#include "ChoiceParameter.h"

#include "config/AHDSREnvelopeDefinition.h"
#include "config/ConfigModes.h"
#include "config/StreamingLimits.h"

using zp::ModeTable;
using zp::PressureMode;
using zp::pressureModes;
using zp::PitchWheelMode;
using zp::pitchWheelModes;
using zp::LegatoMode;
using zp::legatoModes;
using zp::ChoiceParameter;

namespace
{
/** A mode parameter's choices: the table's texts in the order of the modes' numbers. */
template <typename Mode, std::size_t N>
juce::StringArray choicesOf (const ModeTable<Mode, N>& modes)
{
    juce::StringArray texts;

    // The position of a text is its choice index. The patch's modes are written as (int) mode, so
    // a mode table in another order would select the wrong entry.
    for (const auto& m : modes)
        texts.add (m.choice);

    return texts;
}

// Appends in call order, so the sequence of calls on a Builder fixes the order of the parameters.
// It holds only a reference to the vector and must not outlive it.
class Builder
{
public:
    explicit Builder (std::vector<std::unique_ptr<juce::RangedAudioParameter>>& ownersToFill) : owners (ownersToFill) {}

    juce::AudioParameterFloat* floatParam (const juce::String& id, const juce::String& name, float min, float max, float def)
    {
        // Linear, no step: the host sees (v - min) / (max - min).
        return add (std::make_unique<juce::AudioParameterFloat> (id, name, juce::NormalisableRange<float> (min, max), def));
    }

    juce::AudioParameterInt* intParam (const juce::String& id, const juce::String& name, int min, int max, int def)
    {
        return add (std::make_unique<juce::AudioParameterInt> (id, name, min, max, def));
    }

    // Streaming sizes bring their limits and default together from StreamingLimits.
    juce::AudioParameterInt* intParam (const juce::String& id, const juce::String& name, zp::StreamingLimits::Range r)
    {
        return intParam (id, name, r.min, r.max, r.def);
    }

    // Each toggle starts switched off; there is no argument for another default.
    juce::AudioParameterBool* boolParam (const juce::String& id, const juce::String& name)
    {
        return add (std::make_unique<juce::AudioParameterBool> (id, name, false));
    }

    // Creates a ChoiceParameter but returns it as the JUCE base class, which is the type the
    // members need. The default is an index into the choices.
    juce::AudioParameterChoice* choiceParam (const juce::String& id, const juce::String& name, const juce::StringArray& choices, int def)
    {
        return add (std::make_unique<ChoiceParameter> (id, name, choices, def));
    }

private:
    // Keeps the concrete type for the caller while the vector stores the base class, so the
    // members need no cast.
    template <typename Param>
    Param* add (std::unique_ptr<Param> p)
    {
        // Must be read before the move, which leaves p null.
        auto* raw = p.get();
        owners.push_back (std::move (p));
        return raw;
    }

    std::vector<std::unique_ptr<juce::RangedAudioParameter>>& owners;
};

// Gains are linear factors, 10 to the power dB / 20: 24 dB gives 10^1.2, about 15.85, and 12 dB
// gives 10^0.6, about 3.98.
constexpr float maxGain = 15.848932f;         // +24 dB
constexpr float minLayerGain = 0.001f;        // -60 dB
constexpr float maxLayerGain = 3.9810717f;    // +12 dB
constexpr float maxTime = AHDSREnvelopeDefinition::maxTime;
} // namespace

// Sets every member anew, so a second call would point them at the second set of parameters. Until
// the first call they refer to nothing created here.
std::vector<std::unique_ptr<juce::RangedAudioParameter>> PluginParameters::create()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> owners;
    // Only saves reallocations; the members point at the parameters themselves, not into the
    // vector, so they survive its growth and its return.
    owners.reserve (numParameters);
    Builder b (owners);

    gain      = b.floatParam ("gain", "Gain", 0.0f, maxGain, 1.0f);
    pan       = b.floatParam ("pan", "Pan", -1.0f, 1.0f, 0.0f);
    tuneSt    = b.intParam ("tuneSt", "TuneSt", -24, 24, 0);
    tune      = b.floatParam ("tune", "Tune", -0.5f, 0.5f, 0.0f);
    veloSens  = b.floatParam ("veloSens", "VeloSens", 0.0f, 2.0f, 1.0f);
    // writeSettings does not assign this one, unlike the bevels of the key groups, so writing a
    // patch's settings leaves it as it was.
    bevel     = b.floatParam ("bevel", "Bevel", -1.0f, 1.0f, 0.0f);
    offsetT   = b.floatParam ("offsetT", "Offset", 0.0f, maxTime, 0.0f);
    attackT   = b.floatParam ("attackT", "Attack", 0.0f, maxTime, 0.0f);
    holdT     = b.floatParam ("holdT", "Hold", 0.0f, maxTime, 0.0f);
    decayT    = b.floatParam ("decayT", "Decay", 0.0f, maxTime, 0.0f);
    // Holds a linear gain from 0 to 1 in spite of its id. writeSettings converts the patch's
    // decibels first: -6 dB arrives as about 0.5.
    sustainDb = b.floatParam ("sustainDb", "Sustain", 0.0f, 1.0f, 1.0f);
    releaseT  = b.floatParam ("releaseT", "Release", 0.0f, maxTime, 0.1f);

    for (int i = 0; i < numLayers; ++i)
    {
        const auto idAndName = "layer" + juce::String (i) + "GainDb";
        // The lower limit is above zero, so a layer can be turned down to -60 dB but not to
        // silence, whereas the main gain reaches 0. The default 1.0 is 0 dB, which writeSettings
        // also gives to layers without a gain in the patch.
        layerGainDb[(size_t) i] = b.floatParam (idAndName, idAndName, minLayerGain, maxLayerGain, 1.0f);
    }

    for (int i = 0; i < numKeyGroups; ++i)
    {
        // Numbers start at 0, so the first group's ids are "kg0Mono", "kg0GainDb" and so on.
        const auto prefix = "kg" + juce::String (i);
        const auto k = (size_t) i;
        kgMono[k]   = b.boolParam (prefix + "Mono", prefix + "Mono");
        kgGainDb[k] = b.floatParam (prefix + "GainDb", prefix + "GainDb", 0.0f, maxGain, 1.0f);
        kgPan[k]    = b.floatParam (prefix + "Pan", prefix + "Pan", -1.0f, 1.0f, 0.0f);
        kgTuneSt[k] = b.intParam (prefix + "TuneSt", prefix + "TuneSt", -24, 24, 0);
        // Counted in semitones: writeSettings divides the patch's cents by 100, so 25 cents become
        // 0.25 and the limits are 50 cents either way.
        kgTune[k]   = b.floatParam (prefix + "Tune", prefix + "Tune", -0.5f, 0.5f, 0.0f);
        kgBevel[k]  = b.floatParam (prefix + "Bevel", prefix + "Bevel", -1.0f, 1.0f, 0.0f);
    }

    // Index 0, the first mode in the table, is the default for all three mode parameters.
    pressureMode       = b.choiceParam ("pressureMode", "PressureMode", choicesOf (pressureModes), 0);
    pressureController = b.choiceParam ("pressureController", "pressureController", controllerNames(), 1);
    pitchWheelMode     = b.choiceParam ("pitchWheelMode", "PitchWheelMode", choicesOf (pitchWheelModes), 0);
    pitchWheelRange    = b.intParam ("pitchWheelRange", "PitchWheelRange", 0, 24, 12);
    pitchWheelRetriggerReleaseT = b.floatParam ("pitchWheelRetriggerReleaseT", "PitchWheelRetriggerReleaseT", 0.0f, maxTime, 0.005f);
    pitchWheelRetriggerOffsetT  = b.floatParam ("pitchWheelRetriggerOffsetT", "PitchWheelRetriggerOffsetT", 0.0f, maxTime, 0.0f);
    pitchWheelRetriggerAttackT  = b.floatParam ("pitchWheelRetriggerAttackT", "PitchWheelRetriggerAttackT", 0.0f, maxTime, 0.005f);
    legatoMode     = b.choiceParam ("legatoMode", "LegatoMode", choicesOf (legatoModes), 0);
    legatoReleaseT = b.floatParam ("legatoReleaseT", "LegatoReleaseT", 0.0f, maxTime, 0.005f);
    legatoOffsetT  = b.floatParam ("legatoOffsetT", "LegatoOffsetT", 0.0f, maxTime, 0.0f);
    legatoAttackT  = b.floatParam ("legatoAttackT", "LegatoAttackT", 0.0f, maxTime, 0.005f);
    // Selecting a playable patch sets both shifts back to 0 through writeSettings.
    ksRangeShift   = b.intParam ("ksRangeShift", "KeyswitchRangeShift", -127, 127, 0);
    plRangeShift   = b.intParam ("plRangeShift", "PlayRangeShift", -127, 127, 0);
    monoMode       = b.boolParam ("monoMode", "MonoMode");
    // Not part of writeSettings, so a patch's settings do not change the chosen number.
    soundSet       = b.intParam ("soundSet", "SoundSet", 0, 127, 0);
    dfd            = b.boolParam ("dfd", "DFD");
    dfdPreloadFrames    = b.intParam ("dfdPreloadFrames", "DFDPreloadFrames", zp::StreamingLimits::preloadFrames);
    dfdLoadFrames       = b.intParam ("dfdLoadFrames", "DFDLoadFrames", zp::StreamingLimits::loadFrames);
    dfdLoadAtFramesLeft = b.intParam ("dfdLoadAtFramesLeft", "DFDLoadAtFramesLeft", zp::StreamingLimits::loadAtFramesLeft);

    // Checks the total, loops included, against numParameters in debug builds; it does not notice
    // two parameters in the wrong order.
    jassert ((int) owners.size() == numParameters);
    return owners;
}

// The 128 names stand in the order of the MIDI controller numbers, so the index of a name is its
// controller number: index 64 is the sustain pedal. writeSettings assigns the patch's controller
// number directly as the index, so an entry left out or inserted would shift every one after it.
juce::StringArray PluginParameters::controllerNames()
{
    return {
        "000-Bank Select", "001-Modulation Wheel", "002-Breath Contoller", "003-Undefined",
        "004-Foot Controller", "005-Portamento Time", "006-Data Entry MSB", "007-Main Volume",
        "008-Balance", "009-Undefined", "010-Pan", "011-0Ch",
        "012-Effect Control 1", "013-Effect Control 2", "014-Undefined", "015-Undefined",
        "016-General Purpose", "017-General Purpose", "018-General Purpose", "019-General Purpose",
        "020-Undefined", "021-Undefined", "022-Undefined", "023-Undefined",
        "024-Undefined", "025-Undefined", "026-Undefined", "027-Undefined",
        "028-Undefined", "029-Undefined", "030-Undefined", "031-Undefined",
        "032-LSB for Controller 000", "033-LSB for Controller 001", "034-LSB for Controller 002", "035-LSB for Controller 003",
        "036-LSB for Controller 004", "037-LSB for Controller 005", "038-LSB for Controller 006", "039-LSB for Controller 007",
        "040-LSB for Controller 008", "041-LSB for Controller 009", "042-LSB for Controller 010", "043-LSB for Controller 011",
        "044-LSB for Controller 012", "045-LSB for Controller 013", "046-LSB for Controller 014", "047-LSB for Controller 015",
        "048-LSB for Controller 016", "049-LSB for Controller 017", "050-LSB for Controller 018", "051-LSB for Controller 019",
        "052-LSB for Controller 020", "053-LSB for Controller 021", "054-LSB for Controller 022", "055-LSB for Controller 023",
        "056-LSB for Controller 024", "057-LSB for Controller 025", "058-LSB for Controller 026", "059-LSB for Controller 027",
        "060-LSB for Controller 028", "061-LSB for Controller 029", "062-LSB for Controller 030", "063-LSB for Controller 031",
        "064-Damper Pedat (Sustain)", "065-Portamento", "066-Sostenuto", "067-Soft Pedal",
        "068-Legato Footswitch", "069-Hold 2", "070-Sound Controller 1", "071-Sound Controller 2",
        "072-Sound Controller 3", "073-Sound Controller 4", "074-Sound Controller 5", "075-Sound Controller 6",
        "076-Sound Controller 7", "077-Sound Controller 8", "078-Sound Controller 9", "079-Sound Controller 10",
        "080-General Purpose", "081-General Purpose", "082-General Purpose", "083-General Purpose",
        "084-Portamento Control", "085-Undefined", "086-Undefined", "087-Undefined",
        "088-Undefined", "089-Undefined", "090-Undefined", "091-Effects 1 Depth",
        "092-Effects 2 Depth", "093-Effects 3 Depth", "094-Effects 4 Depth", "095-Effects 5 Depth",
        "096-Data Increment", "097-Data Decrement", "098-Non-Registered Parameter Number LSB", "099-Non-Registered Parameter Number MSB",
        "100-Registered Parameter Number LSB", "101-Registered Parameter Number MSB", "102-Undefined", "103-Undefined",
        "104-Undefined", "105-Undefined", "106-Undefined", "107-Undefined",
        "108-Undefined", "109-Undefined", "110-Undefined", "111-Undefined",
        "112-Undefined", "113-Undefined", "114-Undefined", "115-Undefined",
        "116-Undefined", "117-Undefined", "118-Undefined", "119-Undefined",
        "120-Undefined", "121-Reset All Controllers", "122-Local Control", "123-All Notes Off",
        "124-Omni Off", "125-Omni On", "126-Mono On (Poly Off)", "127-Poly On (Mono Off)"
    };
}
