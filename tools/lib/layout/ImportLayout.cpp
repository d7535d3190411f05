#include "ImportLayout.h"

#include "EditorLayout.h"
#include "EditorPictures.h"

namespace zp
{

namespace
{
/** The demo's note beside the sound-set box: which keys switch sound sets, and what its own
    first patch's sets are. */
bool isKeyswitchNote (const EditorLayout::Caption& c)
{
    return c.text.containsIgnoreCase ("keys switch") || c.text.containsIgnoreCase ("sound sets") || c.text.containsIgnoreCase ("piano");
}
} // namespace

EditorLayout ImportLayout::layout (const std::string& instrumentName, bool withKeyswitches)
{
    auto layout = EditorLayout::create();
    auto& captions = layout.captions;

    // The demo's sound sets are its piano and harp; an instrument without key switches has no
    // keys that switch anything.
    captions.erase (std::remove_if (captions.begin(), captions.end(), [withKeyswitches] (const EditorLayout::Caption& c)
                                    { return isKeyswitchNote (c) && (! withKeyswitches || c.text.containsIgnoreCase ("piano")); }),
                    captions.end());

    layout.subtitle = juce::String::fromUTF8 (instrumentName.c_str()).substring (0, 40);
    return layout;
}

void ImportLayout::addTo (zp::ConfigDocument& document, const std::string& instrumentName, const juce::StringArray& infoLines)
{
    // The configuration's UI section does not hold the captions (the background draws them).
    document.ui = layout (instrumentName, false).uiSection();

    auto lines = infoLines;

    if (lines.isEmpty())
        lines.add (juce::String::fromUTF8 (instrumentName.c_str()));

    lines.add ("Imported with zp-bin import.");
    document.licence = lines;
}

std::vector<ImportLayout::Picture> ImportLayout::pictures (const std::string& instrumentName, bool withKeyswitches)
{
    return { { "background", EditorPictures::toPng (EditorPictures::background (layout (instrumentName, withKeyswitches))) },
             { "knob", EditorPictures::toPng (EditorPictures::knobStrip (48, 64)) },
             { "knobsmall", EditorPictures::toPng (EditorPictures::knobStrip (28, 64)) },
             { "toggle", EditorPictures::toPng (EditorPictures::toggleStrip (24)) } };
}

} // namespace zp
