/*
 * Draws the on-screen keyboard without a window and reads single pixels along its top to learn
 * which keys carry a range colour. The fixture joins the keyboard to a processor's keyboard state,
 * to its two range-shift parameters and to a timer that the tests tick by hand. The first test
 * sets ranges and shifts directly on the keyboard, while the second changes the parameters and
 * lets a tick carry them over, watching the lowest visible key as well. The last one presses a key
 * through the shared keyboard state and checks how the pressed colour mixes with the strip.
 */
#include "EditorTestSupport.h"

#include "editor/ParameterKeyRangeMidiKeyboardComponent.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
// The colour read at the top of a key. A pixel that is neither exactly blue nor exactly green
// counts as none, so a blended pixel would be taken for a bare key.
enum class Strip { none, blue, green };

class Keyboard : public ::testing::Test
{
protected:
    Keyboard()
    {
        keyboard.setBounds (0, 0, 800, 80);   // narrower than the 75 white keys: it can scroll
        keyboard.setKeyWidth (12.0f);
        keyboard.setLowestVisibleKey (20);
        keyboard.setVisible (true);
    }

    /** The strip colour drawn along the top of a key, read where no neighbouring black key
        covers it and clear of the scroll buttons at both ends. */
    Strip stripOf (const juce::Image& image, int key)
    {
        const auto area = keyboard.getRectangleForKey (key);
        // Only a white key can be covered: a black key lies on top of its neighbours, so for a
        // black key this is false at every point.
        const auto covered = [this, key] (juce::Point<float> p)
        {
            for (const auto other : { key - 1, key + 1 })
                if (other >= 0 && other < 128 && juce::MidiMessage::isMidiNoteBlack (other)
                    && ! juce::MidiMessage::isMidiNoteBlack (key) && keyboard.getRectangleForKey (other).contains (p))
                    return true;
            return false;
        };

        std::vector<int> free;

        // The first and last pixel column of the key are left out, and so are 20 pixels at each
        // side of the keyboard. The test point has the same height, row 2, as the pixel read
        // below.
        for (auto x = (int) area.getX() + 1; x < (int) area.getRight() - 1; ++x)
            if (x >= 20 && x <= keyboard.getWidth() - 20 && ! covered ({ (float) x + 0.5f, 2.5f }))
                free.push_back (x);

        // The middle of the free part: edges of keys are anti-aliased.
        if (! free.empty())
        {
            const auto c = image.getPixelAt (free[free.size() / 2], 2);
            if (c == juce::Colours::blue) return Strip::blue;
            if (c == juce::Colours::green) return Strip::green;
            return Strip::none;
        }

        // The failure is recorded without ending the test, since a function that returns a value
        // cannot use the ASSERT macros. The caller goes on with the next key.
        ADD_FAILURE() << "no visible point of key " << key;
        return Strip::none;
    }

    // The order matters: the processor works in the folder, and the keyboard refers to the timer
    // and the processor's parameters, so it is built last and destroyed first.
    TempFolder folder;
    TestProcessor processor { folder.getFolder() };
    UIUpdateTimer timer;
    ParameterKeyRangeMidiKeyboardComponent keyboard { timer, processor->getKeyboardState(),
                                                     *processor->getPluginParameters().plRangeShift,
                                                     *processor->getPluginParameters().ksRangeShift };
};
} // namespace

TEST_F (Keyboard, RangesAndShiftsColourTheRightKeys)
{
    struct Case
    {
        const char* what;
        int playLow, playHigh, ksLow, ksHigh, playShift, ksShift;
        // Both ends are inclusive and already shifted. Green is tested before blue, so a key in
        // both ranges counts as green.
        int greenFrom, greenTo, blueFrom, blueTo;   // -1: none
    };

    // For the overlap, keys 28 to 30 lie in both ranges and are green, which leaves 24 to 27 blue.
    // With both shifted, 40 to 50 moved by -2 gives 38 to 48, and 24 to 30 moved by 3 gives 27 to
    // 33.
    const Case cases[] = {
        { "no range", -1, -1, -1, -1, 0, 0, -1, -1, -1, -1 },
        { "play range only", 36, 96, -1, -1, 0, 0, 36, 96, -1, -1 },
        { "play range shifted", 36, 96, -1, -1, 12, 0, 48, 108, -1, -1 },
        { "overlap shows green", 28, 60, 24, 30, 0, 0, 28, 60, 24, 27 },
        { "both shifted", 40, 50, 24, 30, -2, 3, 38, 48, 27, 33 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        keyboard.setPlayRange (c.playLow, c.playHigh);
        keyboard.setKeySwitchRange (c.ksLow, c.ksHigh);
        keyboard.setPlayRangeShift (c.playShift);
        keyboard.setKeySwitchRangeShift (c.ksShift);
        // Puts the view back for every case, so that a scroll caused by the setters above cannot
        // push keys out of the picture.
        keyboard.setLowestVisibleKey (20);

        const auto image = keyboard.createComponentSnapshot (keyboard.getLocalBounds());

        for (int key = 22; key < 110; ++key)
        {
            const auto expected = (key >= c.greenFrom && key <= c.greenTo) ? Strip::green
                                : (key >= c.blueFrom && key <= c.blueTo)   ? Strip::blue
                                                                           : Strip::none;
            EXPECT_EQ (stripOf (image, key), expected) << "key " << key;
        }
    }
}

TEST_F (Keyboard, ShiftsFollowTheParametersAndScrollOnlyDownward)
{
    auto& params = processor->getPluginParameters();
    // The 75 white keys take 900 pixels at 12 each, so a width of 400 leaves 500 to scroll. Key 48
    // has 28 white keys below it and needs 336 of them.
    keyboard.setSize (400, 80);
    keyboard.setPlayRange (60, 72);
    keyboard.setKeySwitchRange (24, 30);
    keyboard.setLowestVisibleKey (48);

    // The lower of the two range starts, 24 and 60, decides where the view goes.
    keyboard.showLowestRangeKey();
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 24);

    // A range that starts above the view scrolls nothing.
    keyboard.setKeySwitchRange (-1, -1);
    keyboard.setLowestVisibleKey (48);
    keyboard.showLowestRangeKey();
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 48);

    // The play-range shift parameter moves the range down below the view: the keyboard follows.
    *params.plRangeShift = -24;
    // The parameters are read on a tick, not when they are set. The range start 60 moves to 36,
    // which is below the view's 48.
    timer.timerCallback();
    EXPECT_EQ (keyboard.getPlayRangeShift(), -24);
    EXPECT_TRUE (keyboard.isInPlayRange (36));
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);

    // Back up: the marks move, the view stays.
    *params.plRangeShift = 12;
    timer.timerCallback();
    // 84 is the shifted upper end, 72 + 12.
    EXPECT_TRUE (keyboard.isInPlayRange (84));
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);

    // Hidden: the shifts are not read.
    keyboard.setVisible (false);
    *params.ksRangeShift = 5;
    timer.timerCallback();
    EXPECT_EQ (keyboard.getKeySwitchRangeShift(), 0);

    // No range at all: a shift change does not scroll to the bottom key.
    keyboard.setVisible (true);
    keyboard.setPlayRange (-1, -1);
    keyboard.setLowestVisibleKey (48);
    // This tick picks up the key-switch shift that was set while the keyboard was hidden. Both
    // ranges are empty, so there is no lowest key to show.
    timer.timerCallback();
    EXPECT_EQ (keyboard.getKeySwitchRangeShift(), 5);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 48);
}

TEST_F (Keyboard, APressedKeyKeepsItsStripTinted)
{
    keyboard.setPlayRange (60, 72);
    // Half transparent, so that the strip below still shows through and the mix can be told from
    // either colour alone.
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colours::red.withAlpha (0.5f));
    processor->getKeyboardState().noteOn (1, 62, 1.0f);
    editortest::runPendingMessages();

    const auto image = keyboard.createComponentSnapshot (keyboard.getLocalBounds());
    const auto area = keyboard.getRectangleForKey (62);
    const auto pressed = image.getPixelAt ((int) area.getCentreX(), 2);
    // Key 62 is a white key whose top centre lies between two black ones. The expected mix has the
    // overlay on top, so a strip painted after the overlay would read as plain green.
    EXPECT_EQ (pressed, juce::Colours::green.overlaidWith (juce::Colours::red.withAlpha (0.5f)));

    processor->getKeyboardState().allNotesOff (1);
}
