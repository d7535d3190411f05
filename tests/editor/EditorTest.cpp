/*
 * Builds the plugin editor from small XML texts and checks what comes out: which controls exist,
 * where they lie, what they are bound to and what is painted. A test parses a text into the
 * fixture's configuration, opens an editor on it and inspects the controls by name. The
 * configuration has to be filled before open() or buildUi(), and tests that parse a second time
 * clear it first. Pictures go into the map before the parse that refers to them. Refreshes happen
 * when a test calls the editor's timer callback itself.
 */
#include "EditorTestSupport.h"

#include "editor/DBParameterSlider.h"
#include "editor/PluginEditor.h"
#include "config/UiConfigParser.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using editortest::frameColour;
using editortest::makeStrip;
using editortest::runPendingMessages;

namespace
{
// Adds the root element, so that tests can write just the UI part.
std::string doc (const std::string& ui)
{
    return "<Instrument>" + ui + "</Instrument>";
}

class Editor : public ::testing::Test
{
protected:
    // Editors are locals of the test body and already gone here; messages they left behind run
    // while processor and configuration still exist.
    ~Editor() override { runPendingMessages(); }

    /** Parses the text into the test's own configuration, with the test's pictures. */
    void parse (const std::string& text)
    {
        // ASSERT_TRUE needs a function that returns void, so a failed parse is reported here
        // instead of through a return value.
        ASSERT_TRUE (editortest::parseWithPictures (text, pictures, config));
    }

    std::unique_ptr<SimpleSamplerComponentAudioProcessorEditor> open()
    {
        // The editor works from the fixture's configuration by address and reads it again in
        // buildUi(), so the configuration has to outlive it. As a fixture member it does.
        return std::make_unique<SimpleSamplerComponentAudioProcessorEditor> (*processor, &config);
    }

    TempFolder folder;
    TestProcessor processor { folder.getFolder() };
    std::map<std::string, juce::Image> pictures;
    UiConfig config;
};
} // namespace

TEST_F (Editor, OnlyTheConfiguredControlsExist)
{
    parse (doc ("<UI w='300' h='200'><Element name='SlGain' x='10' y='10' w='40' h='40' visible='1'/>"
                "<Element name='LbGain' param='Gain' visible='1'/><Element name='LbPan'/><Element name='Unknown'/></UI>"));
    auto editor = open();

    EXPECT_EQ (editor->getWidth(), 300);
    EXPECT_EQ (editor->getHeight(), 200);
    // The two configured controls plus the two reload buttons, which are always created and merely
    // hidden when not asked for.
    EXPECT_EQ (editor->getContent().getNumChildComponents(), 4);
    // LbPan has no text and Unknown matches no control, so neither counts.
    EXPECT_EQ (editor->getNumControls(), 2);
    ASSERT_NE (editor->getReloadPatchesButton(), nullptr);
    EXPECT_FALSE (editor->getReloadPatchesButton()->isVisible());
    EXPECT_FALSE (editor->getReloadUiButton()->isVisible());
    EXPECT_NE (dynamic_cast<DBParameterSlider*> (editor->findControl ("SlGain")), nullptr);
    EXPECT_EQ (editor->findControl ("SlGain")->getBounds(), juce::Rectangle<int> (10, 10, 40, 40));
    auto* label = dynamic_cast<juce::Label*> (editor->findControl ("LbGain"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Gain");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int>());   // no bounds given
    EXPECT_EQ (editor->findControl ("LbPan"), nullptr);       // a label needs its text
    EXPECT_EQ (editor->getUpdateTimer().size(), 1);           // the visible knob only
}

TEST_F (Editor, AWindowSizeBeyondAnyScreenIsLimited)
{
    struct Case { const char* w; const char* h; int width, height; };
    // Width and height are limited separately to 1 .. 8192. 99999999999 does not fit into 32 bits
    // and must still end at 8192 instead of wrapping round; 8192 itself passes, 8193 is cut.
    const Case cases[] = {
        { "2147483647", "300", 8192, 300 },
        { "640", "99999999999", 640, 8192 },
        { "-5", "0", 1, 1 },
        { "8192", "8193", 8192, 8192 },
    };

    for (const auto& c : cases)
    {
        // All cases share one configuration, so the previous window size has to go first.
        config.clear();
        parse (doc (std::string ("<UI w='") + c.w + "' h='" + c.h + "'/>"));
        auto editor = open();
        EXPECT_EQ (editor->getWidth(), c.width) << c.w;
        EXPECT_EQ (editor->getHeight(), c.height) << c.h;
    }
}

TEST_F (Editor, BindingsPlacementAndStackingFollowTheTable)
{
    // The text mixes valid, hidden, duplicate and unknown elements. 'yes' switches a button on
    // just as '1' does.
    parse (doc ("<UI showReloadPatchesButton='1' showReloadUIButton='yes'>"
                "<Element name='BuKg12Mono' visible='1'/><Element name='BuKg11Mono' visible='1' param='M'/>"
                "<Element name='SlLayer1Gain' visible='1'/><Element name='SlPlayRangeShift' visible='1' showTextBox='1'/>"
                "<Element name='SlKeySwitchRangeShift' visible='0'/><Element name='SlPan' x='1' y='1' w='5' h='5'/>"
                "<Element name='SlPan' x='2' y='2' w='6' h='6'/><Element name='CbSoundSet' x='5' y='6' w='7' h='8' sizeX='100' sizeY='20'/>"
                "<Element name='CoMidiKeyboard' x='0' y='300' w='-1' h='100' sizeX='600' sizeY='90' visible='1'/></UI>"));
    auto editor = open();
    auto& p = processor->getPluginParameters();

    EXPECT_EQ (editor->getReloadPatchesButton()->getBounds(), juce::Rectangle<int> (0, 0, 70, 20));
    // The second button starts at x = 70, where the first one ends.
    EXPECT_EQ (editor->getReloadUiButton()->getBounds(), juce::Rectangle<int> (70, 0, 70, 20));
    EXPECT_TRUE (editor->getReloadUiButton()->isVisible());

    EXPECT_NE (editor->findControl ("BuKg11Mono"), nullptr);
    // The param attribute changes the caption to "M", while the component keeps the name of its
    // binding.
    EXPECT_EQ (editor->findControl ("BuKg11Mono")->getName(), "kg11Mono");
    EXPECT_EQ (dynamic_cast<juce::Button*> (editor->findControl ("BuKg11Mono"))->getButtonText(), "M");
    EXPECT_EQ (editor->findControl ("BuKg12Mono"), nullptr);

    // Layer knobs count from 0; the two range-shift knobs are bound crosswise.
    const auto boundTo = [&] (const char* name) { return &dynamic_cast<ParameterSlider*> (editor->findControl (name))->getParameter(); };
    // Addresses are compared, not values, since two different parameters may well hold the same
    // value.
    EXPECT_EQ (boundTo ("SlLayer1Gain"), p.layerGainDb[1]);
    EXPECT_EQ (boundTo ("SlPlayRangeShift"), p.ksRangeShift);
    EXPECT_EQ (boundTo ("SlKeySwitchRangeShift"), p.plRangeShift);
    EXPECT_TRUE (dynamic_cast<ParameterSlider*> (editor->findControl ("SlPlayRangeShift"))->isShowingTextBox());

    EXPECT_EQ (editor->findControl ("SlPan")->getBounds(), juce::Rectangle<int> (1, 1, 5, 5));   // the first of two
    // sizeX and sizeY replace w and h: the position 5, 6 stays, but 7 by 8 becomes 100 by 20.
    EXPECT_EQ (editor->findControl ("CbSoundSet")->getBounds(), juce::Rectangle<int> (5, 6, 100, 20));
    // With w='-1' the position is dropped too, so y='300' ends up as 0, while sizeX and sizeY
    // still give the size.
    EXPECT_EQ (editor->findControl ("CoMidiKeyboard")->getBounds(), juce::Rectangle<int> (0, 0, 600, 90));
    EXPECT_EQ (editor->getKeyboard(), editor->findControl ("CoMidiKeyboard"));

    // Creation order is stacking order: the keyboard, created before the knobs, lies below them.
    EXPECT_LT (editor->getContent().getIndexOfChildComponent (editor->getKeyboard()),
               editor->getContent().getIndexOfChildComponent (editor->findControl ("SlLayer1Gain")));

    // Visible bound controls are refreshed: the keyboard, the layer knob, the shift knob, the mono toggle.
    EXPECT_EQ (editor->getUpdateTimer().size(), 4);
}

TEST_F (Editor, TheCurrentPatchReachesKeyboardAndSoundSetBox)
{
    parse (doc ("<UI><Element name='CoMidiKeyboard' x='0' y='0' w='800' h='80' visible='1'/>"
                "<Element name='CbSoundSet' visible='1'/></UI>"));
    auto editor = open();

    PatchConfig patch;
    patch.rangeFromKey = 36;
    patch.rangeToKey = 96;
    patch.keyswitchRangeFromKey = 24;
    patch.keyswitchRangeToKey = 30;
    patch.soundSetNames = { "Soft", "Hard" };
    // Starts at key 48 so that the scroll can be seen: the new patch moves the view to 24, the
    // lower of its two range starts.
    editor->getKeyboard()->setLowestVisibleKey (48);
    editor->setCurrentPatch (&patch);

    // Both ranges include their end keys: 36 is the first playable key and 30 the last key switch.
    EXPECT_TRUE (editor->getKeyboard()->isInPlayRange (36));
    EXPECT_TRUE (editor->getKeyboard()->isInKeySwitchRange (30));
    EXPECT_EQ (editor->getKeyboard()->getLowestVisibleKey(), 24);
    EXPECT_EQ (editor->getSoundSetBox()->getNumItems(), 2);
    EXPECT_EQ (editor->getSoundSetBox()->getItemText (1), "Hard");

    PatchConfig other;
    other.soundSetNames = { "One" };
    // A new patch replaces everything from the one before: the names are not appended, and key 24
    // is no longer a key switch.
    editor->setCurrentPatch (&other);
    EXPECT_EQ (editor->getSoundSetBox()->getNumItems(), 1);
    EXPECT_FALSE (editor->getKeyboard()->isInKeySwitchRange (24));

    // The patches are declared after the editor and so die before it. This last call leaves it
    // without a pointer to either of them.
    editor->setCurrentPatch (nullptr);   // remembered, nothing changes
    EXPECT_EQ (editor->getCurrentPatch(), nullptr);
    EXPECT_EQ (editor->getSoundSetBox()->getNumItems(), 1);
}

TEST_F (Editor, PaintsTheBackgroundPictureOrBlack)
{
    // Smaller than the 100 by 80 window, so the point 10, 10 lies on the picture and 60, 60 beside
    // it.
    juce::Image picture (juce::Image::ARGB, 50, 40, true);
    picture.clear (picture.getBounds(), juce::Colours::red);
    const juce::Image nothing;

    struct Case { bool show; const juce::Image* background; juce::Colour at10, at60; };
    // Transparent black marks a pixel that nothing has painted. An empty image differs from a null
    // pointer: the empty one counts as a background and leaves the window unpainted, while null,
    // like a background switched off, fills it with black.
    const Case cases[] = {
        { true, &picture, juce::Colours::red, juce::Colours::transparentBlack },
        { false, &picture, juce::Colours::black, juce::Colours::black },
        { true, &nothing, juce::Colours::transparentBlack, juce::Colours::transparentBlack },
        { true, nullptr, juce::Colours::black, juce::Colours::black },
    };

    for (const auto& c : cases)
    {
        // The fields are set directly, as no XML is needed for this.
        config.showBackground = c.show;
        config.width = 100;
        config.height = 80;
        auto editor = open();
        // Set after opening and before the snapshot. The editor is given the address of the test's
        // image, which outlives it.
        editor->background = c.background;
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getPixelAt (10, 10), c.at10) << c.show;
        EXPECT_EQ (image.getPixelAt (60, 60), c.at60) << c.show;
    }
}

TEST_F (Editor, AKnobFromAStripShowsTheFrameOfItsValue)
{
    // 64 frames of 40 by 40, numbered 0 to 63. The picture must be in the map before parse() meets
    // the name 'knob'.
    pictures["knob"] = makeStrip (40, 40, 64);
    parse (doc ("<UI w='200' h='100' showBackground='0'><LookAndFeels><LookAndFeel name='big' sliderImage='knob' "
                "rotarySliderWidth='40' rotarySliderHeight='40'/></LookAndFeels>"
                "<Element name='SlGain' lookAndFeel='big' x='20' y='30' w='60' h='40' visible='1'/>"
                "<Element name='SlPan' lookAndFeel='missing' x='100' y='30' w='60' h='40' visible='1'/></UI>"));
    auto editor = open();
    auto& gain = *processor->getPluginParameters().gain;
    auto* knob = editor->findControl ("SlGain");
    EXPECT_EQ (&knob->getLookAndFeel(), editor->findLookAndFeel ("big"));
    // An unknown look name is no error: the control falls back to the editor's own look.
    EXPECT_EQ (&editor->findControl ("SlPan")->getLookAndFeel(), &editor->getLookAndFeel());

    // Skew 0.25: normalised 0.0625 sits half-way along the knob's travel.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.0625f, 31 }, { 1.0f, 63 } };

    for (const auto& [normalised, frame] : cases)
    {
        gain.setValueNotifyingHost (normalised);
        // Stands in for the running timer: without this tick the knob would still show the
        // previous value.
        editor->getUpdateTimer().timerCallback();
        runPendingMessages();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        // The control is 60 wide and the frame 40, which leaves (60 - 40) / 2 = 10 on either side.
        // The frame starts at x = 30, so 50, 50 is its centre and x = 29 the last column of
        // background.
        EXPECT_EQ (image.getPixelAt (20 + 10 + 20, 30 + 20), frameColour (frame)) << normalised;
        EXPECT_EQ (image.getPixelAt (20 + 9, 30 + 20), juce::Colours::black) << normalised;   // centred: x from 10
    }
}

TEST_F (Editor, RebuildingFromAnotherConfigurationKeepsTheWindowSize)
{
    parse (doc ("<UI w='300' h='200' showReloadUIButton='1'><LookAndFeels><LookAndFeel name='k'/></LookAndFeels>"
                "<Element name='SlGain' lookAndFeel='k' visible='1'/></UI>"));
    auto editor = open();

    // What the processor's reload does with an open editor.
    editor->clearUi();
    EXPECT_EQ (editor->getContent().getNumChildComponents(), 0);
    // No destroyed control may remain on the timer, which outlives the rebuild.
    EXPECT_EQ (editor->getUpdateTimer().size(), 0);
    config.clear();
    parse (doc ("<UI w='500' h='400'><Element name='SlPan' visible='1'/><Element name='LbGain' param='G'/></UI>"));
    editor->buildUi();

    // The 500 by 400 of the new text is ignored, so an open window does not jump in size on a
    // reload.
    EXPECT_EQ (editor->getWidth(), 300);
    EXPECT_EQ (editor->getHeight(), 200);
    EXPECT_EQ (editor->findControl ("SlGain"), nullptr);
    EXPECT_NE (editor->findControl ("SlPan"), nullptr);
    // SlPan, the label and both reload buttons, created afresh. The label counts although it is
    // not visible.
    EXPECT_EQ (editor->getContent().getNumChildComponents(), 4);
    // The new text does not ask for this button, so its earlier visibility must not carry over.
    EXPECT_FALSE (editor->getReloadUiButton()->isVisible());
}
