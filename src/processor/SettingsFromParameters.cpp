/*
 * Copies the host parameters into the engine's plain settings struct and carries the engine's own
 * changes back. The two directions form a loop: readSettings overwrites the sound set and legato
 * mode along with the rest, so a change the engine made lasts only if writeChanges stores it in
 * the parameters before the next read.
 */
#include "SettingsFromParameters.h"

namespace zp
{

// The loops in readSettings take their bounds from the engine's arrays and index the parameter
// arrays with them, so differing counts must stop the build.
static_assert (PluginParameters::numLayers == EngineSettings::numLayers);
static_assert (PluginParameters::numKeyGroups == EngineSettings::numKeyGroups);

// Values are read one by one without a lock, so a change arriving during the call may show in some
// fields only at the next call.
void readSettings (const PluginParameters& p, EngineSettings& s) noexcept
{
    s.gain = p.gain->get();
    s.pan = p.pan->get();
    s.tuneSt = p.tuneSt->get();
    s.tune = p.tune->get();
    s.veloSens = p.veloSens->get();
    s.ksRangeShift = p.ksRangeShift->get();
    s.plRangeShift = p.plRangeShift->get();

    s.offsetT = p.offsetT->get();
    s.attackT = p.attackT->get();
    s.holdT = p.holdT->get();
    s.decayT = p.decayT->get();
    s.sustainDb = p.sustainDb->get();
    s.releaseT = p.releaseT->get();

    for (size_t i = 0; i < s.layerGain.size(); ++i)
        s.layerGain[i] = p.layerGainDb[i]->get();

    for (size_t i = 0; i < s.keyGroups.size(); ++i)
    {
        auto& group = s.keyGroups[i];
        group.mono = p.kgMono[i]->get();
        group.gain = p.kgGainDb[i]->get();
        group.pan = p.kgPan[i]->get();
        group.tuneSt = p.kgTuneSt[i]->get();
        group.tune = p.kgTune[i]->get();
        group.bevel = p.kgBevel[i]->get();
    }

    // The choice parameters' indices are the configuration's mode numbers and, for the
    // pressure controller, the MIDI controller numbers.
    s.pressureMode = (PressureMode) p.pressureMode->getIndex();
    s.pressureController = p.pressureController->getIndex();

    // The index is cast unchecked: the order of the parameter's choices must stay that of the
    // enumerators.
    s.pitchWheelMode = (PitchWheelMode) p.pitchWheelMode->getIndex();
    s.pitchWheelRange = p.pitchWheelRange->get();
    s.pitchWheelRetriggerReleaseT = p.pitchWheelRetriggerReleaseT->get();
    s.pitchWheelRetriggerOffsetT = p.pitchWheelRetriggerOffsetT->get();
    s.pitchWheelRetriggerAttackT = p.pitchWheelRetriggerAttackT->get();

    s.legatoMode = (LegatoMode) p.legatoMode->getIndex();
    s.legatoReleaseT = p.legatoReleaseT->get();
    s.legatoOffsetT = p.legatoOffsetT->get();
    s.legatoAttackT = p.legatoAttackT->get();

    s.monoMode = p.monoMode->get();
    s.soundSet = p.soundSet->get();

    s.dfdPreloadFrames = p.dfdPreloadFrames->get();
    s.dfdLoadFrames = p.dfdLoadFrames->get();
    s.dfdLoadAtFramesLeft = p.dfdLoadAtFramesLeft->get();
}

EngineSettings settingsFrom (const PluginParameters& parameters) noexcept
{
    EngineSettings settings;
    readSettings (parameters, settings);
    return settings;
}

// An empty optional means the engine left that setting alone, and its parameter is not touched.
void writeChanges (const EngineChanges& changes, PluginParameters& p)
{
    // Assigning notifies the host only for a value other than the parameter's own; the
    // parameter keeps it limited to its range, as the engine's copy did.
    if (changes.soundSet.has_value() && p.soundSet->get() != *changes.soundSet)
        *p.soundSet = *changes.soundSet;

    // The reverse of the cast in readSettings, from enumerator back to choice index.
    if (changes.legatoMode.has_value())
        *p.legatoMode = (int) *changes.legatoMode;
}

} // namespace zp
