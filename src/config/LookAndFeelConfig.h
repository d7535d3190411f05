#pragma once

#include "ImageStrip.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace zp
{

/** One named look of the layout as a `LookAndFeel` element describes it: the colours of value
    boxes, combo boxes, menus and buttons, and the picture strips knobs and toggles are drawn
    from. The editor makes its look-and-feel objects from these. */
struct LookAndFeelConfig
{
    juce::Colour comboBoxBackground, popupMenuBackground, textButton;
    juce::Colour textBoxBackground, textBoxText, textBoxTextEdit, textBoxHighlight, textBoxHighlightedText;
    juce::Colour textBoxOutline, textBoxFocusedOutline, textBoxShadow;

    std::unique_ptr<ImageStrip> sliderStrip;   ///< null: knobs drawn the framework's way
    std::unique_ptr<ImageStrip> toggleStrip;   ///< null: toggles drawn the framework's way

    const ImageStrip* getSliderStrip() const noexcept { return sliderStrip.get(); }
    const ImageStrip* getToggleStrip() const noexcept { return toggleStrip.get(); }
};

} // namespace zp
