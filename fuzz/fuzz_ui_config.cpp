// Any text as the editor's layout: the parser, the look-and-feels the editor makes from its looks and the container's
// pictures, and every knob and toggle drawn once with each of them, so frame sizes and counts
// taken from the text meet real drawing.

#include "editor/EditorTestSupport.h"
#include "config/UiConfigParser.h"
#include "editor/MyLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::map<std::string, juce::Image> pictures { { "knob", editortest::makeStrip (16, 16, 8) },
                                                  { "toggle", editortest::makeStrip (8, 8, 2) },
                                                  { "background", editortest::makeStrip (32, 24, 1) } };
    zp::PictureLookup lookup = [this] (const std::string& name) -> const juce::Image*
    {
        const auto it = pictures.find (name);
        return it != pictures.end() ? &it->second : nullptr;
    };

    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::ToggleButton toggle;
    juce::Image canvas { juce::Image::ARGB, 48, 48, true };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Rig rig;

    UiConfig config;

    if (! zp::parseUiConfig (std::string (reinterpret_cast<const char*> (data), size), rig.lookup, config))
        return 0;

    for (const auto& element : config.elements)
        if (config.findElement (element.name) == nullptr)
            __builtin_trap();

    juce::Graphics g (rig.canvas);

    for (const auto& [name, look] : config.lookAndFeels)
    {
        const auto laf = std::make_unique<MyLookAndFeel> (look);

        for (const auto proportion : { 0.0f, 0.5f, 1.0f })
            laf->drawRotarySlider (g, 0, 0, 40, 40, proportion, 0.0f, 5.0f, rig.knob);

        for (const auto on : { false, true })
        {
            rig.toggle.setToggleState (on, juce::dontSendNotification);
            laf->drawToggleButton (g, rig.toggle, false, false);
        }
    }

    return 0;
}
