/*
 * Checks how knob and toggle pictures are drawn from a strip of frames stacked in one image. Each
 * frame has a colour of its own, so a single pixel tells which frame was drawn and whether it sits
 * in the right place. The tests go from choosing a frame by proportion, through centring and an
 * empty frame count, to the look-and-feel's toggle drawing. The last one leaves the pictures out
 * and compares the result pixel by pixel with JUCE's V3 look.
 */
#include "EditorTestSupport.h"

#include "editor/MyLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using editortest::frameColour;
using editortest::makeStrip;

/** Draws one frame of the strip into a fresh transparent image of the given width. */
juce::Image drawn (const ImageStrip& strip, int width, float proportion)
{
    // Four rows more than a frame: the frame is drawn from row 2, which leaves two clear rows
    // above and below.
    juce::Image image (juce::Image::ARGB, width, strip.getFrameHeight() + 4, true);
    juce::Graphics g (image);
    strip.drawFrame (g, 2, width, proportion);
    return image;
}
} // namespace

TEST (MyLookAndFeel, FrameFromProportionOnA64FrameStrip)
{
    const ImageStrip strip (makeStrip (40, 40, 64), 40, 40, 64);
    // Half of the 63 steps between first and last frame is 31.5, and the fraction is dropped.
    // Multiplying by 64 instead would give 1, 32 and 64 for the last three, and 64 is past the
    // end.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 1.0f / 64.0f, 0 }, { 0.5f, 31 }, { 1.0f, 63 } };

    for (const auto& [proportion, frame] : cases)
    {
        EXPECT_EQ (strip.getFrameIndex (proportion), frame) << proportion;
        EXPECT_EQ (drawn (strip, 40, proportion).getPixelAt (20, 22), frameColour (frame)) << proportion;
    }
}

TEST (MyLookAndFeel, FrameIsCentredWithTruncatingDivision)
{
    const ImageStrip strip (makeStrip (40, 40, 4), 40, 40, 4);

    // (60 - 40) / 2 is 10, so the frame fills columns 10 to 49 and the columns on either side stay
    // clear.
    const auto wide = drawn (strip, 60, 0.0f);
    EXPECT_TRUE (wide.getPixelAt (9, 10).isTransparent());
    EXPECT_EQ (wide.getPixelAt (10, 10), frameColour (0));
    EXPECT_EQ (wide.getPixelAt (49, 10), frameColour (0));
    EXPECT_TRUE (wide.getPixelAt (50, 10).isTransparent());
    EXPECT_TRUE (wide.getPixelAt (20, 1).isTransparent());   // drawn from the given y
    EXPECT_EQ (wide.getPixelAt (20, 2), frameColour (0));

    // (39 - 40) / 2 truncates to 0: the frame starts at the left edge.
    const auto narrow = drawn (strip, 39, 0.0f);
    EXPECT_EQ (narrow.getPixelAt (0, 10), frameColour (0));
    EXPECT_EQ (narrow.getPixelAt (38, 10), frameColour (0));
}

TEST (MyLookAndFeel, AStripWithNoFramesDrawsTheTopFrame)
{
    // The picture holds one 30 x 30 frame, but the strip is told of a frame height of 31 and a
    // count of 0. Whatever the proportion, the top of the picture must be shown.
    const ImageStrip strip (makeStrip (30, 30, 1), 30, 31, 0);

    for (const auto proportion : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (drawn (strip, 30, proportion).getPixelAt (15, 10), frameColour (0)) << proportion;
}

TEST (MyLookAndFeel, ToggleShowsFirstFrameOffAndLastOnWhateverTheMouse)
{
    MyLookAndFeel laf;
    laf.setToggleImage (makeStrip (20, 20, 2), 20, 20, 2);

    juce::ToggleButton button ("text that is not drawn");
    button.setBounds (0, 0, 30, 20);

    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);

        // Neither hovering nor pressing may choose another frame; the toggle state alone decides.
        for (const auto& [over, down] : { std::pair { false, false }, { true, false }, { true, true } })
        {
            juce::Image image (juce::Image::ARGB, 30, 20, true);
            juce::Graphics g (image);
            laf.drawToggleButton (g, button, over, down);
            EXPECT_EQ (image.getPixelAt (15, 10), frameColour (on ? 1 : 0)) << on << over << down;
            EXPECT_TRUE (image.getPixelAt (2, 10).isTransparent());   // x = (30 - 20) / 2
        }
    }
}

TEST (MyLookAndFeel, WithoutPicturesKnobsAndTogglesLookLikeV3InTheSameColours)
{
    MyLookAndFeel mine;
    juce::LookAndFeel_V3 v3;

    // Both looks get the same colours, so that a difference in the pictures can come from the
    // drawing alone and not from different defaults.
    for (auto* laf : { static_cast<juce::LookAndFeel*> (&mine), static_cast<juce::LookAndFeel*> (&v3) })
    {
        laf->setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::orange);
        laf->setColour (juce::ToggleButton::tickColourId, juce::Colours::red);
    }

    const auto render = [] (juce::Component& c, juce::LookAndFeel& laf)
    {
        c.setLookAndFeel (&laf);
        auto image = c.createComponentSnapshot (c.getLocalBounds());
        // Takes the look-and-feel off again, so that the component keeps no pointer to it between
        // renders.
        c.setLookAndFeel (nullptr);
        return image;
    };

    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        // Only the first image's size is walked. Both pictures come from one component with
        // unchanged bounds, so their sizes agree.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    juce::Slider knob (juce::Slider::Rotary, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    // A value between the ends, so that the picture has both a filled and an unfilled part to
    // compare.
    knob.setValue (0.3);
    knob.setBounds (0, 0, 50, 50);
    EXPECT_TRUE (same (render (knob, mine), render (knob, v3)));

    juce::ToggleButton toggle ("On");
    // Switched on, so that the tick and its colour are part of the comparison.
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.setBounds (0, 0, 60, 20);
    EXPECT_TRUE (same (render (toggle, mine), render (toggle, v3)));
}
