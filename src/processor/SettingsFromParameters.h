#pragma once

#include "PluginParameters.h"

#include "engine/EngineSettings.h"

namespace zp
{

/** The engine's settings as the host parameters stand. Reads each parameter once; allocates
    nothing, so the audio thread calls it at the start of every block. */
void readSettings (const PluginParameters& parameters, EngineSettings& settings) noexcept;

EngineSettings settingsFrom (const PluginParameters& parameters) noexcept;

/** Makes what the engine changed lasting in the host parameters, each written (and the host told)
    only when it differs from the parameter's value. Audio thread, after the block. */
void writeChanges (const EngineChanges& changes, PluginParameters& parameters);

} // namespace zp
