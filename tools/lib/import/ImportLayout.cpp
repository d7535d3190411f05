#include "ImportLayout.h"

#include "demo/DemoLayout.h"
#include "demo/DemoPictures.h"

namespace
{
/** The demo's note beside the sound-set box: which keys switch sound sets, and what its own
    first patch's sets are. */
bool isKeyswitchNote (const DemoLayout::Caption& c)
{
    return c.text.containsIgnoreCase ("keys switch") || c.text.containsIgnoreCase ("sound sets") || c.text.containsIgnoreCase ("piano");
}
} // namespace

DemoLayout ImportLayout::layout (const std::string& instrumentName, bool withKeyswitches)
{
    auto layout = DemoLayout::create();
    auto& captions = layout.captions;

    // The demo's sound sets are its piano and harp; an instrument without key switches has no
    // keys that switch anything.
    captions.erase (std::remove_if (captions.begin(), captions.end(), [withKeyswitches] (const DemoLayout::Caption& c)
                                    { return isKeyswitchNote (c) && (! withKeyswitches || c.text.containsIgnoreCase ("piano")); }),
                    captions.end());

    layout.subtitle = juce::String::fromUTF8 (instrumentName.c_str()).substring (0, 40);
    return layout;
}

void ImportLayout::addTo (juce::XmlElement& root, const std::string& instrumentName, const juce::StringArray& infoLines)
{
    // The configuration's UI section does not hold the captions (the background draws them).
    layout (instrumentName, false).writeUiSection (root);

    auto* licence = root.createNewChildElement ("Infos")->createNewChildElement ("Licence");
    auto lines = infoLines;

    if (lines.isEmpty())
        lines.add (juce::String::fromUTF8 (instrumentName.c_str()));

    lines.add ("Imported with zp-bin import.");

    for (const auto& line : lines)
        licence->createNewChildElement ("Line")->addTextElement (line);
}

std::vector<ImportLayout::Picture> ImportLayout::pictures (const std::string& instrumentName, bool withKeyswitches)
{
    return { { "background", DemoPictures::toPng (DemoPictures::background (layout (instrumentName, withKeyswitches))) },
             { "knob", DemoPictures::toPng (DemoPictures::knobStrip (48, 64)) },
             { "knobsmall", DemoPictures::toPng (DemoPictures::knobStrip (28, 64)) },
             { "toggle", DemoPictures::toPng (DemoPictures::toggleStrip (24)) } };
}
