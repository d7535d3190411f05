/*
 * Feeds instrument documents as text to the UI parser and checks the model it fills: elements,
 * look-and-feels with their picture strips and colours, flags and licence text. Most documents sit
 * in a table with a check each, run by one loop that gives every case a fresh config. Further
 * tests cover refused documents, clearing, and colour text on its own. Pictures reach the parser
 * through a lookup function, first over an in-memory map and, in the last test, over a container
 * file written to disk and read back.
 */
#include "editor/EditorTestSupport.h"

#include "config/UiConfigParser.h"
#include "editor/MyLookAndFeel.h"
#include "samplebin/SampleBin.h"
#include "samplebin/SampleBinWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using editortest::makeStrip;

/** Pictures by name, standing in for the container's picture table. */
struct Pictures
{
    std::map<std::string, juce::Image> images {
        { "knob", makeStrip (40, 40, 64) },          // 40 x 2560
        { "toggle", makeStrip (20, 20, 3) },         // 20 x 60
        { "small", makeStrip (30, 30, 1) },          // 30 x 30
    };

    // The returned function captures this and hands out pointers into images, so the Pictures
    // object must outlive it and its entries must stay while they are in use. An unknown name
    // gives null, which stands for a missing picture.
    zp::PictureLookup lookup()
    {
        return [this] (const std::string& name) -> const juce::Image*
        {
            const auto it = images.find (name);
            return it != images.end() ? &it->second : nullptr;
        };
    }
};

std::string doc (const std::string& inner)
{
    return "<?xml version=\"1.0\"?><Instrument><Sounds/><Patches/>" + inner + "</Instrument>";
}

// Goes through a temporary look-and-feel so that colours are checked as controls would look them
// up. The name must exist in c, since the result of findLookAndFeel is dereferenced at once.
juce::uint32 colourOf (const UiConfig& c, const std::string& laf, int id)
{
    // The colour the editor's look-and-feel made from the look ends up with.
    return MyLookAndFeel (*c.findLookAndFeel (laf)).findColour (id).getARGB();
}

// An ASSERT inside check leaves only that function; the loop then goes on with the next case.
struct Case
{
    const char* what;
    std::string text;
    std::function<void (const UiConfig&)> check;
};
} // namespace

TEST (UiConfigParser, EdgeCases)
{
    const Case cases[] = {
        { "visible values", doc ("<UI><Element name='a'/><Element name='b' visible='0'/><Element name='c' visible='false'/>"
                                 "<Element name='d' visible='true'/><Element name='e' visible='yes'/><Element name='f' visible='1'/></UI>"),
          [] (const UiConfig& c)
          {
              ASSERT_EQ (c.elements.size(), 6u);
              // In the order a to f: no attribute, 0 and false mean hidden; true, yes and 1 mean
              // visible.
              const bool expected[] = { false, false, false, true, true, true };
              for (size_t i = 0; i < 6; ++i)
                  EXPECT_EQ (c.elements[i].visible, expected[i]) << c.elements[i].name;
          } },
        { "empty or missing names are not stored", doc ("<UI><Element name=''/><Element x='3'/><Element name='SlGain'/></UI>"),
          [] (const UiConfig& c)
          {
              ASSERT_EQ (c.elements.size(), 1u);
              EXPECT_EQ (c.elements[0].name, "SlGain");
          } },
        { "duplicates: both stored, the first found", doc ("<UI><Element name='SlGain' x='1'/><Element name='SlGain' x='2'/></UI>"),
          [] (const UiConfig& c)
          {
              EXPECT_EQ (c.elements.size(), 2u);
              EXPECT_EQ (c.findElement ("SlGain")->x, 1);
              EXPECT_EQ (c.findElement ("slgain"), nullptr);
          } },
        { "element attributes and defaults", doc ("<UI><Element name='e' lookAndFeel='k' x='1' y='2' w='3' h='4' sizeX='5' sizeY='6x' "
                                                  "param='Gain' showTextBox='yes'/><Element name='bare'/></UI>"),
          [] (const UiConfig& c)
          {
              const auto& e = *c.findElement ("e");
              EXPECT_EQ (e.lookAndFeel, "k");
              // Packs six attributes into one number, a decimal digit each: 1 + 20 + 300 + 4000 +
              // 50000 + 600000. A swapped pair would change the digits, and sizeY='6x' still
              // counts as 6.
              EXPECT_EQ (e.x + e.y * 10 + e.w * 100 + e.h * 1000 + e.sizeX * 10000 + e.sizeY * 100000, 654321);
              EXPECT_EQ (e.param, "Gain");
              EXPECT_TRUE (e.showTextBox);
              const auto& b = *c.findElement ("bare");
              // -1 stands for a value that was not given, which keeps it apart from a real 0.
              EXPECT_EQ (b.x, -1); EXPECT_EQ (b.h, -1); EXPECT_EQ (b.sizeX, -1); EXPECT_EQ (b.sizeY, -1);
              EXPECT_EQ (b.param, ""); EXPECT_FALSE (b.showTextBox); EXPECT_FALSE (b.hasBounds());
          } },
        { "UI without size gives 640 x 400 and a background", doc ("<UI/>"),
          [] (const UiConfig& c)
          {
              EXPECT_EQ (c.width, 640); EXPECT_EQ (c.height, 400);
              EXPECT_TRUE (c.showBackground);
              EXPECT_FALSE (c.showReloadPatchesButton); EXPECT_FALSE (c.showReloadUIButton);
          } },
        { "no UI keeps 600 x 480 and no background", doc (""),
          [] (const UiConfig& c)
          {
              // 600 x 480 is what a UiConfig starts with; 640 x 400 applies only once a UI element
              // is there, as the case above shows.
              EXPECT_EQ (c.width, 600); EXPECT_EQ (c.height, 480);
              EXPECT_FALSE (c.showBackground);
          } },
        { "several UI elements: scalars overwrite, elements accumulate",
          doc ("<UI w='800' showReloadUIButton='1'><Element name='a'/></UI><UI h='300' showBackground='0'><Element name='b'/></UI>"),
          [] (const UiConfig& c)
          {
              EXPECT_EQ (c.width, 640);   // the second UI has no w: its default wins
              EXPECT_EQ (c.height, 300);
              EXPECT_FALSE (c.showBackground);
              EXPECT_FALSE (c.showReloadUIButton);
              EXPECT_EQ (c.elements.size(), 2u);
          } },
        { "look-and-feel without name is 'default'; same name replaces",
          doc ("<UI><LookAndFeels><LookAndFeel textButtonColour='1'/><Other/><LookAndFeel textButtonColour='2'/>"
               "<LookAndFeel name='x'/></LookAndFeels></UI>"),
          [] (const UiConfig& c)
          {
              // Both unnamed looks share the key 'default', so three LookAndFeel elements leave
              // two entries, and Other is skipped. The later one wins, hence colour 2.
              EXPECT_EQ (c.lookAndFeels.size(), 2u);
              ASSERT_NE (c.findLookAndFeel ("default"), nullptr);
              EXPECT_EQ (colourOf (c, "default", juce::TextButton::buttonColourId), 2u);
              EXPECT_EQ (c.findLookAndFeel ("y"), nullptr);
          } },
        { "knob strip of 64 frames, toggle strip of three square frames",
          doc ("<UI><LookAndFeels><LookAndFeel name='k' sliderImage='knob' rotarySliderWidth='40' rotarySliderHeight='40' "
               "toggleImage='toggle' toggleButtonWidth='20'/></LookAndFeels></UI>"),
          [] (const UiConfig& c)
          {
              const auto* laf = c.findLookAndFeel ("k");
              ASSERT_NE (laf->getSliderStrip(), nullptr);
              EXPECT_EQ (laf->getSliderStrip()->getNumFrames(), 64);
              ASSERT_NE (laf->getToggleStrip(), nullptr);
              // The document gives the toggle a width but no height: its frames are taken as
              // square, so 60 / 20 makes 3.
              EXPECT_EQ (laf->getToggleStrip()->getNumFrames(), 3);
              EXPECT_EQ (laf->getToggleStrip()->getFrameWidth(), 20);
              EXPECT_EQ (laf->getToggleStrip()->getFrameHeight(), 20);
          } },
        { "frame taller than the picture: a strip of 0 frames",
          doc ("<UI><LookAndFeels><LookAndFeel sliderImage='small' rotarySliderWidth='30' rotarySliderHeight='31'/></LookAndFeels></UI>"),
          [] (const UiConfig& c)
          {
              // 31 does not fit into a height of 30 even once, so the count is 30 / 31 = 0 in
              // whole numbers, yet the strip itself exists. Code that picks a frame has to allow
              // for that.
              ASSERT_NE (c.findLookAndFeel ("default")->getSliderStrip(), nullptr);
              EXPECT_EQ (c.findLookAndFeel ("default")->getSliderStrip()->getNumFrames(), 0);
          } },
        { "missing picture, zero or absurd size: no strip",
          doc ("<UI><LookAndFeels><LookAndFeel name='a' sliderImage='nope' rotarySliderWidth='40' rotarySliderHeight='40'/>"
               "<LookAndFeel name='b' sliderImage='knob' rotarySliderWidth='0' rotarySliderHeight='40' toggleImage='toggle'/>"
               "<LookAndFeel name='c' sliderImage='knob' rotarySliderWidth='777777777716' rotarySliderHeight='16' "
               "toggleImage='toggle' toggleButtonWidth='40000'/>"
               "</LookAndFeels></UI>"),
          [] (const UiConfig& c)
          {
              // Look a names a picture the lookup does not have, b has a slider width of 0 and no
              // toggle width, and c asks for a slider width beyond 32 bits and for 40000 pixels
              // from a toggle picture 20 wide.
              EXPECT_EQ (c.findLookAndFeel ("a")->getSliderStrip(), nullptr);
              EXPECT_EQ (c.findLookAndFeel ("b")->getSliderStrip(), nullptr);
              EXPECT_EQ (c.findLookAndFeel ("b")->getToggleStrip(), nullptr);
              EXPECT_EQ (c.findLookAndFeel ("c")->getSliderStrip(), nullptr);
              EXPECT_EQ (c.findLookAndFeel ("c")->getToggleStrip(), nullptr);
          } },
        { "colours: hash sign, defaults, black editor background",
          doc ("<UI><LookAndFeels><LookAndFeel comboBoxBackgroundColour='#80ff0000' popupMenuBackgroundColour='ff00ff00' "
               "textBoxOutlineColour='0x123456789'/></LookAndFeels></UI>"),
          [] (const UiConfig& c)
          {
              EXPECT_EQ (colourOf (c, "default", juce::ComboBox::backgroundColourId), 0x80ff0000u);
              EXPECT_EQ (colourOf (c, "default", juce::PopupMenu::backgroundColourId), 0xff00ff00u);
              // Nine digits were given: only the last eight fit into 32 bits, so the leading 1
              // drops out.
              EXPECT_EQ (colourOf (c, "default", juce::Slider::textBoxOutlineColourId), 0x23456789u);
              // From here on the attributes are absent from the document, so these are the
              // defaults.
              EXPECT_EQ (colourOf (c, "default", juce::Slider::textBoxTextColourId), 0x01000201u);
              EXPECT_EQ (colourOf (c, "default", juce::TextButton::buttonColourId), 0xa0cbb78au);
              EXPECT_EQ (colourOf (c, "default", juce::TextEditor::textColourId), 0xff000000u);
              EXPECT_EQ (colourOf (c, "default", juce::TextEditor::shadowColourId), 0x01000207u);
              EXPECT_EQ (colourOf (c, "default", juce::TextEditor::backgroundColourId), 0xff000000u);
          } },
        { "licence lines", doc ("<Infos><Licence><Line>Hello</Line><Other>x</Other><Line>World</Line></Licence></Infos>"),
          [] (const UiConfig& c) { EXPECT_EQ (c.licenceText, "Hello\nWorld\n"); } },
        { "licence without lines is empty", doc ("<Infos><Licence/></Infos>"),
          [] (const UiConfig& c) { EXPECT_EQ (c.licenceText, ""); } },
        { "Infos whose first child is not Licence changes nothing",
          doc ("<Infos><Licence><Line>A</Line></Licence></Infos><Infos><Note/><Licence><Line>B</Line></Licence></Infos><Infos/>"),
          [] (const UiConfig& c) { EXPECT_EQ (c.licenceText, "A\n"); } },
    };

    for (const auto& c : cases)
    {
        // The checks do not mention their case, so the trace puts its name into their failure
        // messages.
        SCOPED_TRACE (c.what);
        Pictures pictures;
        UiConfig config;
        ASSERT_TRUE (zp::parseUiConfig (c.text, pictures.lookup(), config));
        c.check (config);
    }
}

TEST (UiConfigParser, RejectsWhatIsNotAnInstrumentDocumentAndLeavesTheModelAlone)
{
    // Three of these set w='10', so a parser that applied values before refusing the document
    // would show up as a width of 10 instead of 600.
    const std::string texts[] = {
        "",
        "not xml at all",
        "<Instrument><UI w='10'>",
        "<Other><UI w='10'/></Other>",
        [] { std::string t = "<Instrument>"; for (int i = 0; i < 100000; ++i) t += "<UI>"; return t; }(),   // would overflow the reader's stack
        "<!DOCTYPE Instrument [<!ENTITY e 'x'>]><Instrument><UI w='10'/></Instrument>",
    };

    for (const auto& text : texts)
    {
        UiConfig config;
        // One element is put in beforehand so that a refused document is seen to neither add to
        // the model nor empty it.
        config.elements.push_back ({});
        config.elements.back().name = "kept";
        EXPECT_FALSE (zp::parseUiConfig (text, zp::PictureLookup(), config)) << text.substr (0, 40);
        EXPECT_EQ (config.width, 600);
        EXPECT_EQ (config.elements.size(), 1u);
    }
}

TEST (UiConfigParser, ClearKeepsSizeFlagsAndLicence)
{
    UiConfig config;
    // The width 700 is neither the 600 of a new config nor the 640 of a UI without size, so after
    // clear() it can only come from this document. An empty lookup is enough, as no picture is
    // named.
    ASSERT_TRUE (zp::parseUiConfig (doc ("<UI w='700' showReloadUIButton='1'><Element name='a'/><LookAndFeels><LookAndFeel/></LookAndFeels></UI>"
                                     "<Infos><Licence><Line>L</Line></Licence></Infos>"),
                                zp::PictureLookup(), config));
    config.clear();
    EXPECT_TRUE (config.elements.empty());
    EXPECT_TRUE (config.lookAndFeels.empty());
    EXPECT_EQ (config.width, 700);
    EXPECT_TRUE (config.showReloadUIButton);
    EXPECT_EQ (config.licenceText, "L\n");
}

TEST (UiConfigParser, ColourTextReadsOnlyHexDigits)
{
    // Characters that are not hex digits are skipped wherever they stand: in 'ff-00 ff:00' the
    // dash, blank and colon drop out. With fewer than eight digits the value is filled with zeros
    // on the left, and with none it is 0.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "0xa0cbb78a", 0xa0cbb78au }, { "#a0cbb78a", 0xa0cbb78au }, { "a0cbb78a", 0xa0cbb78au },
        { "0x1000200", 0x01000200u }, { "", 0u }, { "zz", 0u }, { "ff-00 ff:00", 0xff00ff00u },
        { "123456789", 0x23456789u },
    };

    for (const auto& [text, colour] : cases)
        EXPECT_EQ (zp::parseColourText (text), colour) << text;
}

TEST (UiConfigParser, PicturesComeFromTheContainerByNameWithoutPng)
{
    const auto png = [] (const juce::Image& image)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        juce::PNGImageFormat().writeImageToStream (image, out);
        // Trims the block to the bytes written before it is returned; the stream's destructor
        // would come too late for a copy.
        out.flush();
        return block;
    };

    TempFolder folder;
    const auto file = folder.getChildFile ("Zantor_Perkal.bin");
    zp::SampleBinWriter writer;
    writer.addEntry ("knob.png", png (makeStrip (40, 40, 64)));
    writer.addEntry ("toggle.png", png (makeStrip (20, 20, 2)));
    writer.addSample ("s", 44100, 16, std::vector<float> (16, 0.0f));
    ASSERT_TRUE (writer.writeTo (file));

    SampleBin bin;
    // Open first, then read the directory, and only then look up pictures by name: the lookup
    // handed to the parser below relies on both steps.
    ASSERT_TRUE (bin.open (file.getFullPathName().toStdString()));
    bin.readDirectory();

    UiConfig config;
    ASSERT_TRUE (zp::parseUiConfig (doc ("<UI><LookAndFeels><LookAndFeel sliderImage='knob' rotarySliderWidth='40' rotarySliderHeight='40' "
                                     "toggleImage='toggle' toggleButtonWidth='20'/><LookAndFeel name='n' sliderImage='knob.png' "
                                     "rotarySliderWidth='40' rotarySliderHeight='40'/></LookAndFeels></UI>"),
                                zp::PictureLookup ([&bin] (const std::string& name) { return bin.findImage (name); }), config));
    const auto* laf = config.findLookAndFeel ("default");
    ASSERT_NE (laf->getSliderStrip(), nullptr);
    EXPECT_EQ (laf->getSliderStrip()->getNumFrames(), 64);
    // Frame 63 starts at y 2520 and the pixel read is at 2525, so this shows that the last frame's
    // content survived encoding and reading back, not just the strip's size.
    EXPECT_EQ (laf->getSliderStrip()->getImage().getPixelAt (5, 40 * 63 + 5), editortest::frameColour (63));
    ASSERT_NE (laf->getToggleStrip(), nullptr);
    EXPECT_EQ (laf->getToggleStrip()->getNumFrames(), 2);
    EXPECT_EQ (config.findLookAndFeel ("n")->getSliderStrip(), nullptr);   // the key has no ".png"
}
