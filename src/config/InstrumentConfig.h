#pragma once

#include "AHDSREnvelopeDefinition.h"
#include "ConfigModes.h"
#include "ModulationConfig.h"
#include "SoundTriggering.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

/** One velocity layer of a sound: its alternative samples and its velocity range. */
struct SoundElementConfig
{
    std::vector<std::string> samples;

    /** Each sample's share of RANDOM round robin's draws, by index of samples; empty when every
        weight is 1 (the plain draw). Each is above 0 and at most maxSampleWeight. */
    std::vector<float> sampleWeights;
    static constexpr float maxSampleWeight = 1.0e6f;

    zp::SoundEnvelopeOverride envelope;   ///< stages this layer plays instead of its sound's
    float velocityRangeFrom = 0.0f;
    float velocityRangeTo = 0.0f;
    float xFadeVelocityTo = 0.0f;
    float gainDb = 0.0f;
    zp::RoundRobinMode roundRobinType = zp::RoundRobinMode::off;
};

/** A sound: velocity layers, and (in a patch's copy) its placement on the keyboard. */
struct SoundConfig
{
    std::vector<SoundElementConfig> elements;
    std::string name;
    int noteRangeFrom = -1;
    int noteRangeTo = -1;
    int centerNote = -1;
    bool xFade = false;
    float gainDb = 0.0f;
    float tuneCt = 0.0f;
    int tuneSt = 0;
    float pan = 0.0f;
    int soundSet = 0;
    int layer = 0;
    bool oneShot = false;
    zp::SoundEnvelopeOverride envelope;   ///< stages of the patch envelope this placement replaces
    zp::SoundTriggering triggering;       ///< choke groups, and release samples

    /** The shape of the patch envelope the placement plays under (the patch's, copied when the
        patch places the sound); the sound's and its layers' own curve win over it. */
    zp::EnvelopeCurve patchEnvelopeCurve = zp::EnvelopeCurve::linear;
    zp::ModulationConfig modulation;      ///< the placement's own filter, modulation envelope and LFOs
};

struct KeyGroupConfig
{
    std::string name;
    bool mono = false;
    int rangeFromKey = 0;
    int rangeToKey = 127;
    float gainDb = 0.0f;
    float pan = 0.0f;
    int tuneSt = 0;
    float tuneCt = 0.0f;
    float bevel = 0.0f;
};

struct KeyswitchConfig
{
    std::string name;
    int key = -1;          // offset from the patch's key-switch range start
    zp::KeyswitchType type = zp::KeyswitchType::soundSet;
    int parameter = -1;
    bool permanent = false;
};

namespace zp
{

/** A loop of one sample, in frames, as the configuration gives it (checked against the sample
    when a patch is built). */
struct LoopConfig
{
    int start = 0;
    int end = 0;            ///< first frame after the loop
    LoopMode mode = LoopMode::none;
    int crossfade = 0;      ///< frames faded into the audio before the loop start, 0 a plain jump
    CrossfadeCurve curve = CrossfadeCurve::automatic;   ///< how the fade weighs the two stretches
};

} // namespace zp

/** One patch (a host program). Field defaults are the values used when the governing element
    is absent; the parser applies the attribute defaults when it is present. */
struct PatchConfig
{
    int numVoices = 0;
    std::string name;
    std::vector<SoundConfig> sounds;
    AHDSREnvelopeDefinition envelope;
    float gainDb = 0.0f;
    float pan = 0.0f;
    float tune = 0.0f;
    int tuneSt = 0;
    float veloSens = 1.0f;
    std::vector<float> layerGainsDb = std::vector<float> (4, 0.0f);
    int keyswitchRangeFromKey = -1;
    int keyswitchRangeToKey = -1;
    int rangeFromKey = 0;
    int rangeToKey = 127;
    std::vector<KeyswitchConfig> keyswitches;
    zp::PressureMode pressureMode = zp::PressureMode::velocity;
    int pressureController = 1;
    zp::PitchWheelMode pitchwheelMode = zp::PitchWheelMode::off;
    int pitchwheelRangeSt = 12;
    float pitchwheelReleaseTime = 0.0f;
    float pitchwheelOffsetTime = 0.0f;
    float pitchwheelAttackTime = 0.0f;
    zp::LegatoMode legatoMode = zp::LegatoMode::off;
    float legatoReleaseTime = 0.0f;
    float legatoOffsetTime = 0.0f;
    float legatoAttackTime = 0.0f;
    bool monophonic = false;
    bool dfd = false;
    int preloadFrames = 0;
    int numRingBuffers = 0;
    int loadFrames = 0;
    int loadAtFramesLeft = 0;
    std::vector<KeyGroupConfig> keyGroups;
    juce::StringArray soundSetNames;
    zp::ModulationConfig modulation;   ///< every sound's filter, modulation envelope and LFOs
};

/** All patches and sound definitions of the instrument, parsed from the configuration text. */
struct InstrumentConfig
{
    std::vector<PatchConfig> patches;
    std::map<std::string, SoundConfig> sounds;
    std::map<std::string, zp::LoopConfig> loops;   ///< by sample name

    /** Parses the text and appends its sounds and patches; false when the text is not a
        well-formed document with an Instrument root. Never clears first. */
    bool parse (const std::string& text);

    /** Removes all patches and sound definitions. */
    void clear();

    /** Index of the first patch with exactly this name, or -1. */
    int findPatchIndex (const std::string& name) const;
};
