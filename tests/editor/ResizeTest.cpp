/*
 * Checks how the plugin window scales: by dragging its corner, by reopening it with a stored
 * scale, and by choosing between single and double-size pictures when drawn. The first fixture
 * parses layout text into a config and hands it straight to an editor, so pictures must be in
 * place before parsing, and parsing comes before opening. The second writes a container file, lets
 * a processor load it and asks that processor for its editor, which also covers reported warnings
 * and the reload button. Both redirect the settings folder first, because the chosen scale is
 * stored there.
 */
#include "EditorTestSupport.h"

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "config/UiConfigParser.h"
#include "samplebin/SampleBinWriter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using editortest::frameColour;
using editortest::makeStrip;
using editortest::runPendingMessages;

namespace
{
/** Frames of the double-size strip: told apart from the single-size ones by their blue. */
juce::Colour doubleFrameColour (int frame)
{
    // Red alone tells the frames apart: 1 for frame 0, 4 for frame 1, 22 for frame 7.
    return juce::Colour ((juce::uint8) (frame * 3 + 1), (juce::uint8) 200, (juce::uint8) 99, (juce::uint8) 255);
}

juce::Image filled (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Takes the single-size measurements and doubles them itself: doubleStrip (40, 40, 8) is 80 x 640,
// with frame 7 at y 560 to 639. Each frame is one flat colour, so a test may sample it anywhere.
juce::Image doubleStrip (int frameWidth, int frameHeight, int numFrames)
{
    juce::Image image (juce::Image::ARGB, 2 * frameWidth, 2 * frameHeight * numFrames, true);

    for (int i = 0; i < numFrames; ++i)
        image.clear ({ 0, 2 * i * frameHeight, 2 * frameWidth, 2 * frameHeight }, doubleFrameColour (i));

    return image;
}

/** Points the user's settings at a folder of the test's own, so that a scale chosen here reaches
    no other test and no real user's file. */
class ScopedSettingsFolder
{
public:
    ScopedSettingsFolder()
    {
        // The old value is copied into a String before setenv runs, since the pointer from getenv
        // may not survive a change to the environment.
        if (const auto* old = std::getenv ("ZP_SETTINGS_DIR"))
            previous = old;

        setenv ("ZP_SETTINGS_DIR", folder.getFolder().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSettingsFolder()
    {
        if (previous.isEmpty())
            unsetenv ("ZP_SETTINGS_DIR");
        else
            setenv ("ZP_SETTINGS_DIR", previous.toRawUTF8(), 1);
    }

private:
    TempFolder folder;
    juce::String previous;
};

// Layout 300 x 200: a knob from a 40 x 40 strip, a label, a text button and the keyboard.
const std::string layout =
    "<Instrument><UI w='300' h='200' showReloadUIButton='1'><LookAndFeels><LookAndFeel name='k' sliderImage='knob' "
    "rotarySliderWidth='40' rotarySliderHeight='40'/></LookAndFeels>"
    "<Element name='SlGain' lookAndFeel='k' x='20' y='30' w='40' h='40' visible='1'/>"
    "<Element name='LbGain' param='Gain' x='100' y='10' w='60' h='20' visible='1'/>"
    "<Element name='BuAbout' param='?' x='250' y='170' w='40' h='20' visible='1'/>"
    "<Element name='CoMidiKeyboard' x='0' y='120' w='300' h='40' visible='1'/></UI></Instrument>";

class Resize : public ::testing::Test
{
protected:
    // The editors are locals of the test body and gone by now. What they left in the message queue
    // is delivered here, while the processor and the config still exist.
    ~Resize() override { runPendingMessages(); }

    // May be called again within a test: clear() drops the elements and look-and-feels of the
    // round before. A failed ASSERT leaves only this method, not the calling test.
    void parse (const std::string& text = layout)
    {
        config.clear();
        ASSERT_TRUE (editortest::parseWithPictures (text, pictures, config));
    }

    std::unique_ptr<SimpleSamplerComponentAudioProcessorEditor> open()
    {
        return std::make_unique<SimpleSamplerComponentAudioProcessorEditor> (*processor, &config);
    }

    /** Where a control of the layout lies in the window. */
    static juce::Rectangle<int> inWindow (SimpleSamplerComponentAudioProcessorEditor& editor, const char* name)
    {
        // getLocalArea carries the control's rectangle up through its parents' transforms, so the
        // knob at 20, 30, 40 x 40 reads 30, 45, 60 x 60 at scale 1.5. A missing control gives an
        // empty rectangle, which then fails the size checks.
        auto* c = editor.findControl (name);
        return c == nullptr ? juce::Rectangle<int>() : editor.getLocalArea (c, c->getLocalBounds());
    }

    /** Drags the window's corner as a user would, by the given distance. */
    static void dragCorner (SimpleSamplerComponentAudioProcessorEditor& editor, int dx, int dy)
    {
        juce::ResizableCornerComponent* corner = nullptr;

        for (auto* child : editor.getChildren())
            if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
                corner = c;

        ASSERT_NE (corner, nullptr);
        const juce::Point<float> start (5.0f, 5.0f);
        const auto at = start + juce::Point<float> ((float) dx, (float) dy);
        const auto now = juce::Time::getCurrentTime();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // Positions are relative to the corner, and start is passed as the mouse-down point, so
        // the drag distance comes out as p - start, exactly dx and dy. The last argument marks a
        // drag only once p has left start.
        const auto event = [&] (juce::Point<float> p)
        {
            return juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                     0.0f, 0.0f, 0.0f, 0.0f, corner, corner, now, start, now, 1, p != start);
        };
        juce::Component& target = *corner;   // the corner's handlers are protected; a component's are not
        // The press must come first: JUCE's corner notes the window's bounds there and applies the
        // drag distance to those bounds.
        target.mouseDown (event (start));
        target.mouseDrag (event (at));
        target.mouseUp (event (at));
    }

    // Declared first so that the variable is set before the processor is built and restored only
    // after it is gone.
    ScopedSettingsFolder settingsFolder;
    TempFolder folder;
    TestProcessor processor { folder.getFolder() };
    std::map<std::string, juce::Image> pictures;
    UiConfig config;
};
} // namespace

TEST_F (Resize, TheCornerScalesEveryControlAndKeepsTheShapeWithinHalfAndTwiceTheLayout)
{
    parse();
    auto editor = open();
    editor->setVisible (true);   // hit tests skip hidden components
    ASSERT_EQ (editor->getWidth(), 300);

    struct Case { int dx, dy; int width, height; };
    // Sizes are 300 x 200 plus the drag, held to the shape 3:2 and to factors 0.5 to 2: -60, -40
    // gives 240 x 160, a scale of 0.8.
    const Case cases[] = {
        { 150, 100, 450, 300 },     // both sides along the layout's shape
        { 150, 0, 450, 300 },       // one side drags the other with it
        { 2000, 2000, 600, 400 },   // twice the layout at most
        { -1000, -1000, 150, 100 }, // half at least
        { -60, -40, 240, 160 },
    };

    for (const auto& c : cases)
    {
        // The case before left its own size, while the expected sizes count from 300 x 200.
        editor->setLayoutScale (1.0f);
        dragCorner (*editor, c.dx, c.dy);
        EXPECT_EQ (editor->getWidth(), c.width) << c.dx << "," << c.dy;
        EXPECT_EQ (editor->getHeight(), c.height) << c.dx << "," << c.dy;

        const auto scale = (float) c.width / 300.0f;
        EXPECT_FLOAT_EQ (editor->getLayoutScale(), scale);

        // Every control, and the keyboard's keys inside it, at the layout's place times the scale.
        for (const auto* name : { "SlGain", "LbGain", "BuAbout", "CoMidiKeyboard" })
        {
            const auto native = config.findElement (name);
            const auto expected = juce::Rectangle<float> ((float) native->x, (float) native->y, (float) native->w, (float) native->h) * scale;
            const auto actual = inWindow (*editor, name).toFloat();
            EXPECT_NEAR (actual.getX(), expected.getX(), 1.0f) << name << " at " << scale;
            EXPECT_NEAR (actual.getY(), expected.getY(), 1.0f) << name << " at " << scale;
            EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0f) << name << " at " << scale;
            EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0f) << name << " at " << scale;
        }

        // Every child of the layout (the reload buttons and the header's patch selector too) at
        // its own place in the layout times the scale.
        ASSERT_GE (editor->getContent().getNumChildComponents(), 6);

        for (auto* child : editor->getContent().getChildren())
        {
            const auto actual = editor->getLocalArea (child, child->getLocalBounds()).toFloat();
            // getBounds() is in the content's own coordinates, which stay at layout size; only the
            // mapping to the window brings in the scale.
            const auto expected = child->getBounds().toFloat() * scale;
            EXPECT_NEAR (actual.getX(), expected.getX(), 1.0f) << child->getName() << " at " << scale;
            EXPECT_NEAR (actual.getBottom(), expected.getBottom(), 1.0f) << child->getName() << " at " << scale;
            EXPECT_NEAR (actual.getRight(), expected.getRight(), 1.0f) << child->getName() << " at " << scale;
        }

        // A click lands on the control drawn under it.
        const auto knobCentre = (juce::Point<float> (40.0f, 50.0f) * scale).roundToInt();
        // The knob spans 20 to 60 across and 30 to 70 down, so its middle is 40, 50, clicked at
        // 60, 75 for scale 1.5. This fails if drawing is scaled but hit testing is not.
        EXPECT_EQ (editor->getComponentAt (knobCentre), editor->findControl ("SlGain")) << scale;
    }
}

TEST_F (Resize, TheChosenScaleSurvivesClosingAndReopeningAndTheUsersFileIsHeldToTheLimits)
{
    parse();
    {
        auto editor = open();
        dragCorner (*editor, 150, 100);
        ASSERT_EQ (editor->getWidth(), 450);
    }

    auto reopened = open();
    EXPECT_EQ (reopened->getWidth(), 450);
    EXPECT_EQ (reopened->getHeight(), 300);
    EXPECT_EQ (inWindow (*reopened, "SlGain"), juce::Rectangle<int> (30, 45, 60, 60));
    reopened.reset();

    // What a user may have written into the file by hand.
    const std::pair<const char*, int> stored[] = { { "0.75", 225 }, { "9", 600 }, { "0.01", 150 }, { "-2", 300 },
                                                   { "nan", 300 }, { "wide", 300 } };

    // Numbers beyond the limits are held to 0.5 and 2, so 0.01 gives 150 and 9 gives 600. Text
    // that is not a positive number counts as no scale at all: -2 gives 300, not the lower limit's
    // 150.
    for (const auto& [text, width] : stored)
    {
        {
            // The inner block ends the life of this settings object before the editor below opens
            // and reads the scale.
            auto file = zp::EditorSettings::open();
            file->setValue (zp::EditorSettings::scaleKey, text);
        }

        EXPECT_EQ (open()->getWidth(), width) << text;
    }
}

TEST_F (Resize, TheDoubleSizePicturesShowAboveOneAndAHalfScreenPixelsPerLayoutPixel)
{
    pictures["knob"] = makeStrip (40, 40, 8);
    pictures["knob@2x"] = doubleStrip (40, 40, 8);
    parse();
    // The editors are given plain pointers to these two, so they live outside the loop and outlast
    // each editor.
    const auto background = filled (300, 200, juce::Colours::red);
    const auto background2x = filled (600, 400, juce::Colours::green);

    struct Case { float window, host, display; bool sharp; };
    // Only the product of the three counts, and it must be above 1.5. The fifth case, 0.75 x 2, is
    // exactly 1.5 and stays with the single size, which pins the limit; 1.4 and 1.6 lie on either
    // side of it.
    const Case cases[] = {
        { 1.0f, 1.0f, 1.0f, false }, { 1.0f, 1.0f, 2.0f, true }, { 2.0f, 1.0f, 1.0f, true },
        { 1.0f, 2.0f, 1.0f, true },  { 0.75f, 1.0f, 2.0f, false }, { 1.0f, 1.0f, 1.6f, true },
        { 1.4f, 1.0f, 1.0f, false }, { 0.5f, 2.0f, 2.0f, true },
    };

    auto& gain = *processor->getPluginParameters().gain;
    gain.setValueNotifyingHost (1.0f);   // the last frame

    for (const auto& c : cases)
    {
        auto editor = open();
        editor->background = &background;
        editor->background2x = &background2x;
        editor->setLayoutScale (c.window);
        // Called by hand instead of waiting for the timer, so that the knob has taken over the
        // gain of 1 and stands on frame 7 before the snapshot.
        editor->getUpdateTimer().timerCallback();
        runPendingMessages();

        // The host's scale is the framework's transform on the window, seen from what holds it.
        juce::Component host;
        host.addAndMakeVisible (*editor);
        editor->setScaleFactor (c.host);
        // getWidth() does not include the transform. The largest host scale in the table is 2, so
        // twice the size holds the window in every case.
        host.setSize (editor->getWidth() * 2, editor->getHeight() * 2);

        const auto shot = host.createComponentSnapshot (host.getLocalBounds(), true, c.display);
        // Takes layout coordinates: at 0.75 x 1 x 2 the point 40, 50 is read at 60, 75 of the
        // snapshot.
        const auto pixel = [&] (float x, float y)
        {
            const auto scale = c.window * c.host * c.display;
            return shot.getPixelAt ((int) (x * scale), (int) (y * scale));
        };

        const auto what = testing::Message() << c.window << " x " << c.host << " x " << c.display;
        EXPECT_EQ (pixel (40.0f, 50.0f), c.sharp ? doubleFrameColour (7) : frameColour (7)) << what;
        // This point lies between the label and the keyboard, where none of the layout's elements
        // covers the background.
        EXPECT_EQ (pixel (150.0f, 90.0f), c.sharp ? juce::Colours::green : juce::Colours::red) << what;
        host.removeChildComponent (editor.get());
    }
}

TEST_F (Resize, ADoubleSizeStripOfAnyOtherSizeIsLeftOutWithAWarning)
{
    struct Case { const char* what; juce::Image picture; bool used; };
    // The single strip is 40 x 160, so only 80 x 320 is its double. The refused ones are 79 x 320,
    // 80 x 240, 40 x 160 and a null image: width and height are each wrong alone once.
    const Case cases[] = {
        { "exactly twice", doubleStrip (40, 40, 4), true },
        { "one column short", doubleStrip (40, 40, 4).getClippedImage ({ 0, 0, 79, 320 }), false },
        { "a frame short", doubleStrip (40, 40, 3), false },
        { "the same size", makeStrip (40, 40, 4), false },
        { "not decoded", juce::Image(), false },
    };

    for (const auto& c : cases)
    {
        pictures = { { "knob", makeStrip (40, 40, 4) }, { "knob@2x", c.picture } };
        // Two look-and-feels share the strip: one warning still.
        parse ("<Instrument><UI><LookAndFeels>"
               "<LookAndFeel name='a' sliderImage='knob' rotarySliderWidth='40' rotarySliderHeight='40'/>"
               "<LookAndFeel name='b' sliderImage='knob' rotarySliderWidth='40' rotarySliderHeight='40' toggleImage='knob' toggleButtonWidth='40'/>"
               "</LookAndFeels></UI></Instrument>");

        for (const auto* strip : { config.findLookAndFeel ("a")->getSliderStrip(), config.findLookAndFeel ("b")->getToggleStrip() })
        {
            ASSERT_NE (strip, nullptr) << c.what;
            EXPECT_EQ (strip->getImageFor (2.0f).getWidth(), c.used ? 80 : 40) << c.what;
            EXPECT_EQ (strip->getImageFor (1.5f).getWidth(), 40) << c.what;
        }

        // Fatal because the first warning's text is read below. The picture is used three times,
        // by two sliders and one toggle.
        ASSERT_EQ (config.pictureWarnings.size(), c.used ? 0u : 1u) << c.what;

        if (! c.used)
        {
            EXPECT_NE (config.pictureWarnings[0].find ("\"knob@2x\" ignored"), std::string::npos) << config.pictureWarnings[0];
        }
    }
}

namespace
{
juce::MemoryBlock png (int w, int h, juce::Colour colour)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat().writeImageToStream (filled (w, h, colour), out);
    // flush() trims the block to the bytes written. The stream's destructor would do so too, but
    // too late if the return copies or moves the block.
    out.flush();
    return block;
}

// Goes the whole way from a container file through a processor to the editor it creates. A test
// that loads again closes its editor first, because load() replaces the processor that editor
// belongs to.
class ResizeLoaded : public ::testing::Test
{
protected:
    // The layout is 32 x 16 and the knob's frames are 8 x 8, so a knob.png of 8 x 16 holds two
    // frames. The doubles that fit are 64 x 32 for the background and 16 x 32 for the knob.
    void load (const std::map<std::string, juce::MemoryBlock>& entries)
    {
        zp::SampleBinWriter writer;
        writer.addEntry ("setup.xml", "<Instrument><Sounds><Sound name='s'><SoundElement sample='tone'/></Sound></Sounds>"
                                      "<Patches><Patch name='P' rangeFromKey='36' rangeToKey='96'><Sounds><Sound name='s'/></Sounds></Patch></Patches>"
                                      "<UI w='32' h='16' showReloadUIButton='1'><LookAndFeels><LookAndFeel name='k' sliderImage='knob' "
                                      "rotarySliderWidth='8' rotarySliderHeight='8'/></LookAndFeels>"
                                      "<Element name='SlGain' lookAndFeel='k' x='0' y='0' w='8' h='8' visible='1'/></UI></Instrument>");

        for (const auto& [name, data] : entries)
            writer.addEntry (name, data);

        writer.addSample ("tone", 44100, 16, std::vector<float> (1000, 0.25f));
        ASSERT_TRUE (writer.writeTo (folder.getChildFile ("Zantor_Perkal.bin")));
        processor = std::make_unique<TestProcessor> (folder.getFolder());
    }

    SimpleSamplerComponentAudioProcessorEditor* openEditor()
    {
        // The fixture owns the editor and the caller borrows it until the next reset. One already
        // open must be closed beforehand: createEditorIfNeeded() would return that same editor,
        // and reset() would delete it.
        editor.reset ((*processor)->createEditorIfNeeded());
        return dynamic_cast<SimpleSamplerComponentAudioProcessorEditor*> (editor.get());
    }

    // Holds everything the processor reported as an error, not only picture trouble, so an
    // unrelated report also changes the count the tests expect.
    std::vector<juce::String> warnings() const
    {
        std::vector<juce::String> w;
        for (const auto& e : processor->reports.errors)
            w.push_back (e.title + ": " + e.message);
        return w;
    }

    void TearDown() override
    {
        // Closes the editor before the queue is emptied, so messages it leaves behind are
        // delivered while the processor is still there.
        editor.reset();
        runPendingMessages();
    }

    ScopedSettingsFolder settingsFolder;
    TempFolder folder;
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (ResizeLoaded, TheContainersDoubleSizeBackgroundAndStripsAreCheckedAndReported)
{
    struct Case { const char* what; int backgroundWidth, knobWidth; size_t numWarnings; };
    // The double-size heights are a correct 32 throughout, so the widths alone decide: 64 and 16
    // fit. Background and knob are judged separately, and one wrong picture does not cost the
    // other its double size.
    const Case cases[] = {
        { "both twice", 64, 16, 0 },
        { "background wrong", 60, 16, 1 },
        { "knob wrong", 64, 17, 1 },
        { "both wrong", 32, 8, 2 },
    };

    for (const auto& c : cases)
    {
        editor.reset();
        load ({ { "background.png", png (32, 16, juce::Colours::red) },
                { "background@2x.png", png (c.backgroundWidth, 32, juce::Colours::green) },
                { "knob.png", png (8, 16, juce::Colours::blue) },
                { "knob@2x.png", png (c.knobWidth, 32, juce::Colours::yellow) } });

        const auto w = warnings();
        ASSERT_EQ (w.size(), c.numWarnings) << c.what << (w.empty() ? "" : ": " + w.front());

        for (const auto& text : w)
            EXPECT_TRUE (text.startsWith ("Pictures: Picture \"")) << text;

        auto* e = openEditor();
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->background2x != nullptr, c.backgroundWidth == 64) << c.what;
        EXPECT_EQ (e->backgroundFor (2.0f)->getWidth(), c.backgroundWidth == 64 ? 64 : 32) << c.what;
        const auto* strip = (*processor)->getUiConfig().findLookAndFeel ("k")->getSliderStrip();
        ASSERT_NE (strip, nullptr);
        EXPECT_EQ (strip->getImageFor (2.0f).getWidth(), c.knobWidth == 16 ? 16 : 8) << c.what;
    }
}

TEST_F (ResizeLoaded, RelUiKeepsTheScaleAndTheDoubleSizePictures)
{
    load ({ { "background.png", png (32, 16, juce::Colours::red) },
            { "background@2x.png", png (64, 32, juce::Colours::green) },
            { "knob.png", png (8, 16, juce::Colours::blue) },
            { "knob@2x.png", png (16, 32, juce::Colours::yellow) } });
    auto* e = openEditor();
    e->setLayoutScale (1.5f);
    ASSERT_EQ (e->getWidth(), 48);

    // triggerClick() only posts the click, so the reload happens inside runPendingMessages().
    e->getReloadUiButton()->triggerClick();
    runPendingMessages();

    // front() is reached only when the expectation fails, that is, when the list is not empty.
    EXPECT_TRUE (warnings().empty()) << warnings().front();
    EXPECT_EQ (e->getWidth(), 48);
    EXPECT_EQ (e->getHeight(), 24);
    EXPECT_FLOAT_EQ (e->getLayoutScale(), 1.5f);
    auto* knob = e->findControl ("SlGain");
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (e->getLocalArea (knob, knob->getLocalBounds()), juce::Rectangle<int> (0, 0, 12, 12));
    EXPECT_NE (e->background2x, nullptr);
    EXPECT_EQ ((*processor)->getUiConfig().findLookAndFeel ("k")->getSliderStrip()->getImageFor (2.0f).getWidth(), 16);

    // A loose background replaces the container's, and its double-size picture with it.
    const auto loose = png (32, 16, juce::Colours::blue);
    ASSERT_TRUE (folder.getChildFile ("Zantor_Perkal.png").replaceWithData (loose.getData(), loose.getSize()));
    e->getReloadUiButton()->triggerClick();
    runPendingMessages();

    EXPECT_EQ (e->background2x, nullptr);
    // Asks for scale 2 on purpose: with no double left, the loose single picture has to serve.
    EXPECT_EQ (e->backgroundFor (2.0f)->getPixelAt (3, 3), juce::Colours::blue);
    EXPECT_FLOAT_EQ (e->getLayoutScale(), 1.5f);
}
