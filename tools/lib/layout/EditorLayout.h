#pragma once

#include "config/ConfigDocument.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace zp
{

/** Where the generated editor (the demo's, and an imported instrument's) puts every control it
    knows, and the panels and captions its background draws around them. One description serves both the configuration's UI section and
    the background picture, so the two always line up. */
struct EditorLayout
{
    struct Element
    {
        std::string name;
        std::string lookAndFeel;
        std::string param;                 ///< a label's or a button's text
        juce::Rectangle<int> bounds;
        bool secondSize = false;           ///< combo boxes and the keyboard also get sizeX/sizeY
        bool showTextBox = false;
    };

    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> bounds;
        bool heading = false;              ///< a panel's title
    };

    int width = 1000, height = 700;
    juce::String subtitle = juce::String::fromUTF8 ("demo instrument  \xc2\xb7  Lirmesound");   ///< beside the title
    std::vector<Element> elements;
    std::vector<juce::Rectangle<int>> panels;
    std::vector<Caption> captions;
    juce::Rectangle<int> keyboardArea;

    static EditorLayout create();

    /** The configuration's UI section for this layout: the editor's size, the look-and-feels
        (pictures "knob", "knobsmall", "toggle") and every element. */
    zp::ConfigDocument::Ui uiSection() const;
};

} // namespace zp
