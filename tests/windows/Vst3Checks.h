#pragma once

#include "CheckList.h"

#include <string>

/** Loads the VST3 module as a VST3 host does (InitDll, GetPluginFactory), checks the factory's
    vendor and the instrument's class, creates and initialises its component, and unloads. */
void checkVst3Module (const std::string& modulePath, CheckList& checks);
