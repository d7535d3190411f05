/*
 * Draws knobs and toggle buttons as frames of picture strips, falling back to the V3 drawing for
 * whichever kind has no strip. The two setters build the strips, and the draw methods look at the
 * stored pointers at every paint, so the two kinds switch over independently. Setting a strip
 * repaints nothing by itself.
 */
#include "MyLookAndFeel.h"

void MyLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (toggleStrip == nullptr)
    {
        juce::LookAndFeel_V3::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    // The strip shows the state only: no text, no hover or pressed look.
    toggleStrip->drawFrame (g, 0, button.getWidth(), button.getToggleState() ? 1.0f : 0.0f);
}

void MyLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    if (sliderStrip == nullptr)
    {
        juce::LookAndFeel_V3::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    sliderStrip->drawFrame (g, y, width, sliderPos);
}

ImageStrip* MyLookAndFeel::setSliderImage (const juce::Image& image, int frameWidth, int frameHeight, int numFrames)
{
    // Assigning destroys the strip set before, so a pointer handed out earlier, here or by the
    // getter, must not be used after this call.
    sliderStrip = std::make_unique<ImageStrip> (image, frameWidth, frameHeight, numFrames);
    return sliderStrip.get();
}

ImageStrip* MyLookAndFeel::setToggleImage (const juce::Image& image, int frameWidth, int frameHeight, int numFrames)
{
    toggleStrip = std::make_unique<ImageStrip> (image, frameWidth, frameHeight, numFrames);
    return toggleStrip.get();
}
