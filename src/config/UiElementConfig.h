#pragma once

#include <string>

/** One placed control or label of the editor, as an `Element` of the user-interface
    configuration describes it. Bounds and sizes of -1 mean "not given". */
struct UiElementConfig
{
    std::string name;         ///< which control; the editor knows a fixed set of names
    std::string lookAndFeel;  ///< key into UiConfig::lookAndFeels; empty means the default look
    int x = -1, y = -1, w = -1, h = -1;
    int sizeX = -1, sizeY = -1;   ///< a second size, applied by combo boxes and the keyboard
    std::string param;        ///< the text of a label or button (it names no parameter)
    bool visible = false;
    bool showTextBox = false; ///< knobs: an editable value box below the knob

    /** True when all four bounds were given (0 or more). */
    bool hasBounds() const noexcept { return x >= 0 && y >= 0 && w >= 0 && h >= 0; }
};
