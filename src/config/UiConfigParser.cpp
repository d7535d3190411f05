/*
 * Turns the configuration text into the editor's layout model. parseUiConfig checks the text and
 * its root, then hands each UI child to parseUi and each Infos child to parseInfos; parseUi builds
 * elements with parseElement and looks with parseLookAndFeel, which cuts picture strips through
 * the caller's lookup. Attribute reads and name tests go through small accessors that report to
 * XmlNameObserver before asking the element. Elements are appended, a look replaces an earlier one
 * of its name, and size and flags are overwritten, so the order of the document matters.
 */
#include "UiConfigParser.h"

#include "ConfigNames.h"
#include "XmlNameObserver.h"
#include "XmlSafety.h"

namespace zp
{

namespace
{
namespace tag = configxml::tag;
namespace attr = configxml::attr;

// The framework's accessors (exact letter case), each telling the name observer what it looks for.
bool isNamed (const juce::XmlElement& e, const char* name)
{
    // Reported before the test, so the observer also learns of names the element turns out not to
    // have.
    XmlNameObserver::elementName (e, name);
    return e.hasTagName (name);
}

juce::String stringAttribute (const juce::XmlElement& e, const char* name, const char* defaultText = "")
{
    XmlNameObserver::attribute (e, name);
    return e.getStringAttribute (name, defaultText);
}

int intAttribute (const juce::XmlElement& e, const char* name, int defaultValue)
{
    XmlNameObserver::attribute (e, name);
    return e.getIntAttribute (name, defaultValue);
}

bool boolAttribute (const juce::XmlElement& e, const char* name, bool defaultValue)
{
    XmlNameObserver::attribute (e, name);
    return e.getBoolAttribute (name, defaultValue);
}

juce::Colour colourAttribute (const juce::XmlElement& e, const char* name, const char* defaultText)
{
    // The default serves only when the attribute is absent; a present text without a hexadecimal
    // digit gives 0, which is fully transparent black.
    return juce::Colour (parseColourText (stringAttribute (e, name, defaultText)));
}

/** Frames beyond this side are no layout's and would overflow the renderer's pixel arithmetic. */
constexpr int maxFrameSide = 1 << 15;

/** Installs a strip when the picture exists, the frame size is positive and not absurd, and the
    picture has rows. */
bool canCutStrip (const juce::Image* picture, int frameWidth, int frameHeight)
{
    return picture != nullptr && frameWidth > 0 && frameHeight > 0 && frameWidth <= maxFrameSide
           && frameHeight <= maxFrameSide && picture->isValid() && picture->getHeight() > 0;
}

/** Gives the strip its double-size variant ("name@2x") when the container has one of exactly
    twice the strip's picture size; one of any other size (or undecodable) is left out with a warning. */
void addDoubleSize (ImageStrip* strip, const std::string& name, const PictureLookup& findPicture, UiConfig& config)
{
    if (strip == nullptr)
        return;

    const auto doubleName = name + doubleSizeSuffix;
    const auto* picture = findPicture (doubleName);

    // Having no variant is the normal case and earns no warning.
    if (picture == nullptr)
        return;

    const auto& single = strip->getImage();

    // The whole pictures are compared, not single frames: a strip picture of 64 x 6400 needs a
    // variant of exactly 128 x 12800. A picture that was found but is not valid fails here and
    // goes on to the warning.
    if (picture->isValid() && picture->getWidth() == 2 * single.getWidth() && picture->getHeight() == 2 * single.getHeight())
    {
        strip->setDoubleSizeImage (*picture);
        return;
    }

    const auto warning = "Picture \"" + doubleName + "\" ignored: it must be twice the size of \"" + name + "\" ("
                         + std::to_string (2 * single.getWidth()) + " x " + std::to_string (2 * single.getHeight()) + ").";

    // Several look-and-feels may use the same strip.
    if (std::find (config.pictureWarnings.begin(), config.pictureWarnings.end(), warning) == config.pictureWarnings.end())
        config.pictureWarnings.push_back (warning);
}

void parseLookAndFeel (const juce::XmlElement& e, const PictureLookup& findPicture, UiConfig& config)
{
    LookAndFeelConfig look;

    const auto name = stringAttribute (e, attr::name, "default").toStdString();
    // A missing size becomes 0, which canCutStrip refuses, so such a look gets its colours but no
    // strip.
    const auto sliderWidth = intAttribute (e, attr::rotarySliderWidth, 0);
    const auto sliderHeight = intAttribute (e, attr::rotarySliderHeight, 0);
    const auto toggleWidth = intAttribute (e, attr::toggleButtonWidth, 0);

    look.comboBoxBackground = colourAttribute (e, attr::comboBoxBackgroundColour, "0xa0cbb78a");
    look.popupMenuBackground = colourAttribute (e, attr::popupMenuBackgroundColour, "0xa0cbb78a");
    look.textButton = colourAttribute (e, attr::textButtonColour, "0xa0cbb78a");
    look.textBoxBackground = colourAttribute (e, attr::textBoxBackgroundColour, "0x1000200");
    look.textBoxText = colourAttribute (e, attr::textBoxTextColour, "0x1000201");
    look.textBoxTextEdit = colourAttribute (e, attr::textBoxTextEditColour, "0xff000000");
    look.textBoxHighlight = colourAttribute (e, attr::textBoxHighlightColour, "0x1000202");
    look.textBoxHighlightedText = colourAttribute (e, attr::textBoxHighlightedTextColour, "0x1000203");
    look.textBoxOutline = colourAttribute (e, attr::textBoxOutlineColour, "0x1000205");
    look.textBoxFocusedOutline = colourAttribute (e, attr::textBoxFocusedOutlineColour, "0x1000206");
    look.textBoxShadow = colourAttribute (e, attr::textBoxShadowColour, "0x1000207");

    const auto sliderImageName = stringAttribute (e, attr::sliderImage).toStdString();
    const auto toggleImageName = stringAttribute (e, attr::toggleImage).toStdString();

    // Calling an empty std::function would throw; without a lookup the look is still stored, with
    // colours only.
    if (findPicture != nullptr)
    {
        if (const auto* picture = findPicture (sliderImageName); canCutStrip (picture, sliderWidth, sliderHeight))
        {
            // The frame count is an integer division, so rows left over at the bottom count for no
            // frame: 130 rows at a frame height of 64 give 2 frames. canCutStrip has already ruled
            // out a division by zero.
            look.sliderStrip = std::make_unique<ImageStrip> (*picture, sliderWidth, sliderHeight, picture->getHeight() / sliderHeight);
            addDoubleSize (look.sliderStrip.get(), sliderImageName, findPicture, config);
        }

        // Toggle frames are square: one attribute gives both sides.
        if (const auto* picture = findPicture (toggleImageName); canCutStrip (picture, toggleWidth, toggleWidth))
        {
            look.toggleStrip = std::make_unique<ImageStrip> (*picture, toggleWidth, toggleWidth, picture->getHeight() / toggleWidth);
            addDoubleSize (look.toggleStrip.get(), toggleImageName, findPicture, config);
        }
    }

    // A repeated name replaces the whole earlier look, strips included; nothing is merged.
    // Warnings noted for the earlier one stay.
    config.lookAndFeels[name] = std::move (look);
}

UiElementConfig parseElement (const juce::XmlElement& e)
{
    UiElementConfig c;
    c.name = stringAttribute (e, attr::name).toStdString();
    c.lookAndFeel = stringAttribute (e, attr::lookAndFeel).toStdString();
    // The default of -1 makes hasBounds() false as soon as one of the four bounds is absent.
    c.x = intAttribute (e, attr::x, -1);
    c.y = intAttribute (e, attr::y, -1);
    c.w = intAttribute (e, attr::width, -1);
    c.h = intAttribute (e, attr::height, -1);
    c.sizeX = intAttribute (e, attr::sizeX, -1);
    c.sizeY = intAttribute (e, attr::sizeY, -1);
    c.param = stringAttribute (e, attr::param).toStdString();
    c.visible = boolAttribute (e, attr::visible, false);
    c.showTextBox = boolAttribute (e, attr::showTextBox, false);
    return c;
}

void parseUi (const juce::XmlElement& ui, const PictureLookup& findPicture, UiConfig& config)
{
    // These fallbacks take the place of the model's own initial values whenever a UI child exists,
    // so 600 x 480 stays only for a document without one. A second UI child sets size and flags
    // anew, falling back again for what it leaves out, while its elements join those of the first.
    config.width = intAttribute (ui, attr::width, 640);
    config.height = intAttribute (ui, attr::height, 400);
    config.showBackground = boolAttribute (ui, attr::showBackground, true);
    config.showReloadPatchesButton = boolAttribute (ui, attr::showReloadPatchesButton, false);
    config.showReloadUIButton = boolAttribute (ui, attr::showReloadUIButton, false);
    // Anything but "vertical" keeps the circular drag that existing layouts were made for.
    config.verticalKnobDrag = stringAttribute (ui, attr::knobDrag, "circular").trim().equalsIgnoreCase ("vertical");

    for (const auto* child : ui.getChildIterator())
    {
        if (isNamed (*child, tag::uiElement))
        {
            auto element = parseElement (*child);

            // An element without a name is dropped, since the editor finds its controls by name.
            // Duplicates are kept, but findElement returns the first.
            if (! element.name.empty())
                config.elements.push_back (std::move (element));
        }
        else if (isNamed (*child, tag::lookAndFeels))
        {
            for (const auto* laf : child->getChildIterator())
                if (isNamed (*laf, tag::lookAndFeel))
                    parseLookAndFeel (*laf, findPicture, config);
        }
    }
}

void parseInfos (const juce::XmlElement& infos, UiConfig& config)
{
    // Only the first child counts; a Licence further down is not looked for.
    const auto* licence = infos.getFirstChildElement();

    if (licence == nullptr || ! isNamed (*licence, tag::licence))
        return;

    juce::String licenceText;

    // Every line gets a line break, the last one too: "A" and "B" become "A\nB\n". A Licence
    // without lines therefore sets an empty text, whereas an Infos without a Licence leaves the
    // earlier text alone.
    for (const auto* line : licence->getChildIterator())
        if (isNamed (*line, tag::line))
            licenceText << line->getAllSubText() << "\n";

    config.licenceText = licenceText.toStdString();
}
} // namespace

juce::uint32 parseColourText (const juce::String& text) noexcept
{
    juce::uint32 colour = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);

        // Each digit pushes the earlier ones up four bits, and what passes bit 31 is lost:
        // "1a0cbb78a" stands at 0x1a0cbb78 after eight digits and ends as 0xa0cbb78a. The x of
        // "0x" is no digit and the 0 before it adds nothing. Six digits such as "cbb78a" leave the
        // alpha at 0.
        if (digit >= 0)
            colour = (colour << 4) + (juce::uint32) digit;
    }

    return colour;
}

bool parseUiConfig (const std::string& text, const PictureLookup& findPicture, UiConfig& config)
{
    // The same gate as the instrument configuration: the text is untrusted, and the framework's
    // reader recurses once per nesting level.
    const auto document = XmlSafety::parse (text);

    // Nothing has been written to the model yet, which is what lets false mean that it is
    // unchanged. The root's name must match in letter case too.
    if (document == nullptr || ! isNamed (*document, tag::instrument))
        return false;

    for (const auto* child : document->getChildIterator())
    {
        if (isNamed (*child, tag::ui))
            parseUi (*child, findPicture, config);
        else if (isNamed (*child, tag::infos))
            parseInfos (*child, config);
    }

    // True says only that the root was right; a document with neither a UI nor an Infos child also
    // succeeds and changes nothing.
    return true;
}

} // namespace zp
