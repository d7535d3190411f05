#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zp
{

/** The user's own editor preferences, kept apart from the saved state: a window size belongs to a
    screen and a person, not to a project, and the state chunk stays exactly what older versions
    read. Stored in the user's settings folder (on Linux $XDG_CONFIG_HOME or ~/.config, then Lirmesound/Zantor_Perkal.settings);
    the environment variable ZP_SETTINGS_DIR names another folder (the test suites use it). */
namespace EditorSettings
{
/** The file the preferences live in. */
juce::File getFile();

/** Opens (or starts) the preferences; changes are written a moment later and when it is destroyed. */
std::unique_ptr<juce::PropertiesFile> open();

/** The window's scale against the layout's own size. */
constexpr const char* scaleKey = "editorScale";
} // namespace EditorSettings

} // namespace zp
