#include "ImportLayout.h"

#include "demo/DemoLayout.h"
#include "demo/DemoPictures.h"

namespace
{
DemoLayout layoutFor (const std::string& instrumentName)
{
    auto layout = DemoLayout::create();
    auto& captions = layout.captions;

    // The demo's own captions name its piano and harp.
    captions.erase (std::remove_if (captions.begin(), captions.end(),
                                    [] (const DemoLayout::Caption& c) { return c.text.containsIgnoreCase ("piano"); }),
                    captions.end());

    layout.subtitle = juce::String::fromUTF8 (instrumentName.c_str()).substring (0, 40);
    return layout;
}
} // namespace

void ImportLayout::addTo (juce::XmlElement& root, const std::string& instrumentName, const juce::StringArray& infoLines)
{
    layoutFor (instrumentName).writeUiSection (root);

    auto* licence = root.createNewChildElement ("Infos")->createNewChildElement ("Licence");
    auto lines = infoLines;

    if (lines.isEmpty())
        lines.add (juce::String::fromUTF8 (instrumentName.c_str()));

    lines.add ("Imported with zp-bin import.");

    for (const auto& line : lines)
        licence->createNewChildElement ("Line")->addTextElement (line);
}

std::vector<ImportLayout::Picture> ImportLayout::pictures (const std::string& instrumentName)
{
    return { { "background", DemoPictures::toPng (DemoPictures::background (layoutFor (instrumentName))) },
             { "knob", DemoPictures::toPng (DemoPictures::knobStrip (48, 64)) },
             { "knobsmall", DemoPictures::toPng (DemoPictures::knobStrip (28, 64)) },
             { "toggle", DemoPictures::toPng (DemoPictures::toggleStrip (24)) } };
}
