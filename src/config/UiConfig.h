#pragma once

#include "LookAndFeelConfig.h"
#include "UiElementConfig.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

/** The editor's layout as read from the configuration: its size, flags, placed elements, named
    looks and the About text. The processor owns the one instance; the editor reads it and makes
    its controls and look-and-feels from it. */
struct UiConfig
{
    UiConfig() = default;
    ~UiConfig();

    std::vector<UiElementConfig> elements;   ///< in document order
    int width = 600;
    int height = 480;
    bool showBackground = false;
    bool showReloadPatchesButton = false;
    bool showReloadUIButton = false;
    bool verticalKnobDrag = false;   ///< knobs follow an up-and-down drag instead of the pointer's angle
    std::map<std::string, zp::LookAndFeelConfig> lookAndFeels;
    std::string licenceText;
    /** Pictures the layout could not use as they are (a double-size variant of the wrong size),
        one line each, for the loading warnings. */
    std::vector<std::string> pictureWarnings;

    /** The first element with exactly this name, or null. */
    const UiElementConfig* findElement (const std::string& name) const;

    /** The look registered under this name, or null. */
    const zp::LookAndFeelConfig* findLookAndFeel (const std::string& name) const noexcept;

    /** Destroys every element, look and picture warning; the size, the flags and the About text stay. */
    void clear();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiConfig)
};
