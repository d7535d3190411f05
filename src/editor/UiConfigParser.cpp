/*
 * Turns the XML text of an instrument into the editor's UiConfig: window size and flags, placed
 * elements, named look-and-feels and the licence text. Control runs from parseUiConfig, which
 * checks the root tag, down to one helper per kind of node, and each helper writes straight into
 * the config it is given. Pictures come through a lookup callback, so the parsing itself does not
 * depend on a SampleBin. Nothing here clears the config first: a second UI node overwrites the
 * scalar settings but appends its elements.
 */
#include "UiConfigParser.h"

#include "config/XmlSafety.h"
#include "samplebin/SampleBin.h"

namespace
{
juce::Colour colourAttribute (const juce::XmlElement& e, const char* name, const char* defaultText)
{
    // The default is used only when the attribute is missing. One that is present but empty parses
    // to 0, which is transparent black.
    return juce::Colour (parseColourText (e.getStringAttribute (name, defaultText)));
}

/** Installs a strip when the picture exists, the frame size is positive and the picture has rows. */
bool canCutStrip (const juce::Image* picture, int frameWidth, int frameHeight)
{
    // Sizes default to 0 when their attribute is missing, so a strip without a stated frame size
    // is skipped. The frame height test also protects the callers, which divide by it to count
    // frames.
    return picture != nullptr && frameWidth > 0 && frameHeight > 0 && picture->isValid() && picture->getHeight() > 0;
}

void parseLookAndFeel (const juce::XmlElement& e, const PictureLookup& findPicture, UiConfig& config)
{
    auto laf = std::make_unique<MyLookAndFeel>();

    // Look-and-feels without a name share the key "default", so the last of them wins.
    const auto name = e.getStringAttribute ("name", "default").toStdString();
    const auto sliderWidth = e.getIntAttribute ("rotarySliderWidth", 0);
    const auto sliderHeight = e.getIntAttribute ("rotarySliderHeight", 0);
    const auto toggleWidth = e.getIntAttribute ("toggleButtonWidth", 0);

    const auto comboBoxBackground = colourAttribute (e, "comboBoxBackgroundColour", "0xa0cbb78a");
    const auto popupMenuBackground = colourAttribute (e, "popupMenuBackgroundColour", "0xa0cbb78a");
    const auto textButton = colourAttribute (e, "textButtonColour", "0xa0cbb78a");
    const auto textBoxBackground = colourAttribute (e, "textBoxBackgroundColour", "0x1000200");
    const auto textBoxText = colourAttribute (e, "textBoxTextColour", "0x1000201");
    const auto textBoxTextEdit = colourAttribute (e, "textBoxTextEditColour", "0xff000000");
    const auto textBoxHighlight = colourAttribute (e, "textBoxHighlightColour", "0x1000202");
    const auto textBoxHighlightedText = colourAttribute (e, "textBoxHighlightedTextColour", "0x1000203");
    const auto textBoxOutline = colourAttribute (e, "textBoxOutlineColour", "0x1000205");
    const auto textBoxFocusedOutline = colourAttribute (e, "textBoxFocusedOutlineColour", "0x1000206");
    const auto textBoxShadow = colourAttribute (e, "textBoxShadowColour", "0x1000207");

    const auto sliderImageName = e.getStringAttribute ("sliderImage").toStdString();
    const auto toggleImageName = e.getStringAttribute ("toggleImage").toStdString();

    // Without a lookup the look-and-feel still gets its colours and is stored, just without
    // pictures.
    if (findPicture != nullptr)
    {
        // Frames are stacked vertically and whole ones counted: a picture 650 high with frames of
        // 64 gives 650 / 64 = 10, and the 10 rows left over add no frame.
        if (const auto* picture = findPicture (sliderImageName); canCutStrip (picture, sliderWidth, sliderHeight))
            laf->setSliderImage (*picture, sliderWidth, sliderHeight, picture->getHeight() / sliderHeight);

        // Toggle frames are square: one attribute gives both sides.
        if (const auto* picture = findPicture (toggleImageName); canCutStrip (picture, toggleWidth, toggleWidth))
            laf->setToggleImage (*picture, toggleWidth, toggleWidth, picture->getHeight() / toggleWidth);
    }

    laf->setColour (juce::Slider::textBoxBackgroundColourId, textBoxBackground);
    laf->setColour (juce::Slider::textBoxTextColourId, textBoxText);
    laf->setColour (juce::Slider::textBoxHighlightColourId, textBoxHighlight);
    laf->setColour (juce::TextEditor::highlightedTextColourId, textBoxHighlightedText);
    laf->setColour (juce::Slider::textBoxOutlineColourId, textBoxOutline);
    laf->setColour (juce::TextEditor::focusedOutlineColourId, textBoxFocusedOutline);
    laf->setColour (juce::TextEditor::shadowColourId, textBoxShadow);
    laf->setColour (juce::TextEditor::textColourId, textBoxTextEdit);
    // The one colour set here that no attribute can change.
    laf->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    laf->setColour (juce::ComboBox::backgroundColourId, comboBoxBackground);
    laf->setColour (juce::PopupMenu::backgroundColourId, popupMenuBackground);
    laf->setColour (juce::TextButton::buttonColourId, textButton);

    // Must stay last, since laf is empty after the move. A later entry with the same name replaces
    // the earlier one.
    config.lookAndFeels[name] = std::move (laf);
}

// A position or size of -1 marks an attribute that was not given. Elements stay hidden unless the
// configuration says visible.
UiElementConfig parseElement (const juce::XmlElement& e)
{
    UiElementConfig c;
    c.name = e.getStringAttribute ("name").toStdString();
    c.lookAndFeel = e.getStringAttribute ("lookAndFeel").toStdString();
    c.x = e.getIntAttribute ("x", -1);
    c.y = e.getIntAttribute ("y", -1);
    c.w = e.getIntAttribute ("w", -1);
    c.h = e.getIntAttribute ("h", -1);
    c.sizeX = e.getIntAttribute ("sizeX", -1);
    c.sizeY = e.getIntAttribute ("sizeY", -1);
    c.param = e.getStringAttribute ("param").toStdString();
    c.visible = e.getBoolAttribute ("visible", false);
    c.showTextBox = e.getBoolAttribute ("showTextBox", false);
    return c;
}

void parseUi (const juce::XmlElement& ui, const PictureLookup& findPicture, UiConfig& config)
{
    config.width = ui.getIntAttribute ("w", 640);
    config.height = ui.getIntAttribute ("h", 400);
    config.showBackground = ui.getBoolAttribute ("showBackground", true);
    config.showReloadPatchesButton = ui.getBoolAttribute ("showReloadPatchesButton", false);
    config.showReloadUIButton = ui.getBoolAttribute ("showReloadUIButton", false);

    for (const auto* child : ui.getChildIterator())
    {
        if (child->hasTagName ("Element"))
        {
            // The element keeps its look-and-feel by name only, so Element and LookAndFeels nodes
            // may come in either order.
            auto element = parseElement (*child);

            // A nameless element is dropped without failing the parse.
            if (! element.name.empty())
                config.elements.push_back (std::move (element));
        }
        else if (child->hasTagName ("LookAndFeels"))
        {
            for (const auto* laf : child->getChildWithTagNameIterator ("LookAndFeel"))
                parseLookAndFeel (*laf, findPicture, config);
        }
    }
}

void parseInfos (const juce::XmlElement& infos, UiConfig& config)
{
    // Only the first child counts; a Licence further down is not looked for.
    const auto* licence = infos.getFirstChildElement();

    if (licence == nullptr || ! licence->hasTagName ("Licence"))
        return;

    juce::String text;

    // Every line ends in a newline, the last included: "a" and "b" give "a\nb\n". A Licence
    // without lines sets an empty text.
    for (const auto* line : licence->getChildWithTagNameIterator ("Line"))
        text << line->getAllSubText() << "\n";

    config.licenceText = text.toStdString();
}
} // namespace

// Reads the hex digits as one ARGB number and skips every other character, so "0xa0cbb78a" and
// "a0cbb78a" both give alpha a0. Six digits leave alpha at 0.
juce::uint32 parseColourText (const juce::String& text) noexcept
{
    juce::uint32 colour = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);

        if (digit >= 0)
            colour = (colour << 4) + (juce::uint32) digit;
    }

    return colour;
}

bool parseUiConfig (const std::string& text, SampleBin& sampleBin, UiConfig& config)
{
    return parseUiConfig (text, [&sampleBin] (const std::string& name) -> const juce::Image* { return sampleBin.findImage (name); }, config);
}

bool parseUiConfig (const std::string& text, const PictureLookup& findPicture, UiConfig& config)
{
    // The same gate as the instrument configuration: the text is untrusted, and the framework's
    // reader recurses once per nesting level.
    const auto document = XmlSafety::parse (text);

    if (document == nullptr || ! document->hasTagName ("Instrument"))
        return false;

    for (const auto* child : document->getChildIterator())
    {
        if (child->hasTagName ("UI"))
            parseUi (*child, findPicture, config);
        else if (child->hasTagName ("Infos"))
            parseInfos (*child, config);
    }

    return true;
}
