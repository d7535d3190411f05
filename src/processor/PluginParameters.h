#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

/** Typed, non-owning pointers to the 107 host parameters, in the host's order of families.

    The processor owns the parameter objects (through juce::AudioProcessor); it hands the engine
    their values as plain settings each block (SettingsFromParameters.h), and the editor reads and
    moves them through this record.
*/
struct PluginParameters
{
    static constexpr int numLayers = 4;
    static constexpr int numKeyGroups = 12;
    static constexpr int numParameters = 107;

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* pan = nullptr;
    juce::AudioParameterInt* tuneSt = nullptr;
    juce::AudioParameterFloat* tune = nullptr;
    juce::AudioParameterFloat* veloSens = nullptr;
    juce::AudioParameterFloat* bevel = nullptr;
    juce::AudioParameterInt* ksRangeShift = nullptr;
    juce::AudioParameterInt* plRangeShift = nullptr;
    juce::AudioParameterFloat* offsetT = nullptr;
    juce::AudioParameterFloat* attackT = nullptr;
    juce::AudioParameterFloat* holdT = nullptr;
    juce::AudioParameterFloat* decayT = nullptr;
    juce::AudioParameterFloat* sustainDb = nullptr;
    juce::AudioParameterFloat* releaseT = nullptr;
    std::array<juce::AudioParameterFloat*, numLayers> layerGainDb {};
    std::array<juce::AudioParameterBool*, numKeyGroups> kgMono {};
    std::array<juce::AudioParameterFloat*, numKeyGroups> kgGainDb {};
    std::array<juce::AudioParameterFloat*, numKeyGroups> kgPan {};
    std::array<juce::AudioParameterInt*, numKeyGroups> kgTuneSt {};
    std::array<juce::AudioParameterFloat*, numKeyGroups> kgTune {};
    std::array<juce::AudioParameterFloat*, numKeyGroups> kgBevel {};
    juce::AudioParameterChoice* pressureMode = nullptr;
    juce::AudioParameterChoice* pressureController = nullptr;
    juce::AudioParameterChoice* pitchWheelMode = nullptr;
    juce::AudioParameterInt* pitchWheelRange = nullptr;
    juce::AudioParameterFloat* pitchWheelRetriggerReleaseT = nullptr;
    juce::AudioParameterFloat* pitchWheelRetriggerOffsetT = nullptr;
    juce::AudioParameterFloat* pitchWheelRetriggerAttackT = nullptr;
    juce::AudioParameterChoice* legatoMode = nullptr;
    juce::AudioParameterFloat* legatoReleaseT = nullptr;
    juce::AudioParameterFloat* legatoOffsetT = nullptr;
    juce::AudioParameterFloat* legatoAttackT = nullptr;
    juce::AudioParameterBool* monoMode = nullptr;
    juce::AudioParameterInt* soundSet = nullptr;
    juce::AudioParameterBool* dfd = nullptr;
    juce::AudioParameterInt* dfdPreloadFrames = nullptr;
    juce::AudioParameterInt* dfdLoadFrames = nullptr;
    juce::AudioParameterInt* dfdLoadAtFramesLeft = nullptr;

    /** Creates all 107 parameters as zp::parameterTable() describes them, in its (host) order,
        fills this record with pointers to them and returns the owners; the processor hands each
        to addParameter in the returned order. */
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> create();

    /** Sets every pointer to null. */
    void clear() noexcept { *this = PluginParameters {}; }

    /** The 128 texts of the pressure-controller choice, index = MIDI controller number. */
    static juce::StringArray controllerNames();
};
