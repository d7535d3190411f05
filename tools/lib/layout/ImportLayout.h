#pragma once

#include "EditorLayout.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace zp
{

/** The editor an imported instrument opens with: the demo instrument's layout (every control
    the editor knows, the twelve key groups, the keyboard) and its pictures, with the
    instrument's name in the header and its information texts in the About box. */
struct ImportLayout
{
    struct Picture
    {
        std::string name;          ///< "background", "knob", ...
        juce::MemoryBlock png;
    };

    /** The demo's layout under the instrument's name, without the demo's notes on its own sound
        sets, and without the note on key switches unless the instrument has some. */
    static EditorLayout layout (const std::string& instrumentName, bool withKeyswitches);

    /** Gives the configuration its UI and Infos sections. */
    static void addTo (zp::ConfigDocument& document, const std::string& instrumentName, const juce::StringArray& infoLines);

    /** The pictures those sections name, the background first; its notes say what the key
        switches do when a patch has some. */
    static std::vector<Picture> pictures (const std::string& instrumentName, bool withKeyswitches);
};

} // namespace zp
