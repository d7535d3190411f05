/*
 * Paints rotary sliders and toggle buttons from picture strips, choosing at each paint between the
 * strip and the V3 drawing. The constructor takes colours and strips from a configuration, and the
 * setters can put in another strip later. The two strips are independent, so a look may have
 * pictures for knobs and plain V3 toggles.
 */
#include "MyLookAndFeel.h"

namespace
{
// Gives the look a strip object of its own, so it keeps no pointer to the configuration's strip;
// null stays null and selects the V3 drawing.
std::unique_ptr<ImageStrip> copyOf (const ImageStrip* strip)
{
    if (strip == nullptr)
        return nullptr;

    auto copy = std::make_unique<ImageStrip> (strip->getImage(), strip->getFrameWidth(), strip->getFrameHeight(), strip->getNumFrames());

    // The constructor takes only the normal picture, so without this step the copy would lose its
    // double-size one.
    if (strip->getDoubleSizeImage().isValid())
        copy->setDoubleSizeImage (strip->getDoubleSizeImage());

    return copy;
}
} // namespace

MyLookAndFeel::MyLookAndFeel (const zp::LookAndFeelConfig& look)
    : sliderStrip (copyOf (look.getSliderStrip())), toggleStrip (copyOf (look.getToggleStrip()))
{
    setColour (juce::Slider::textBoxBackgroundColourId, look.textBoxBackground);
    setColour (juce::Slider::textBoxTextColourId, look.textBoxText);
    setColour (juce::Slider::textBoxHighlightColourId, look.textBoxHighlight);
    setColour (juce::TextEditor::highlightedTextColourId, look.textBoxHighlightedText);
    setColour (juce::Slider::textBoxOutlineColourId, look.textBoxOutline);
    setColour (juce::TextEditor::focusedOutlineColourId, look.textBoxFocusedOutline);
    setColour (juce::TextEditor::shadowColourId, look.textBoxShadow);
    setColour (juce::TextEditor::textColourId, look.textBoxTextEdit);
    // Fixed here rather than read from the configuration, unlike the other colours.
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour (juce::ComboBox::backgroundColourId, look.comboBoxBackground);
    setColour (juce::PopupMenu::backgroundColourId, look.popupMenuBackground);
    setColour (juce::TextButton::buttonColourId, look.textButton);
}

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

    // Only y, the width and the position reach the strip: the rotary angles, x, the height and the
    // slider's own state do not affect the picture.
    sliderStrip->drawFrame (g, y, width, sliderPos);
}

// Destroys the previous strip, so pointers to it from an earlier call or getSliderStrip() dangle.
// The look owns the returned one. A double-size picture is not carried over and has to be set
// again on the result.
ImageStrip* MyLookAndFeel::setSliderImage (const juce::Image& image, int frameWidth, int frameHeight, int numFrames)
{
    sliderStrip = std::make_unique<ImageStrip> (image, frameWidth, frameHeight, numFrames);
    return sliderStrip.get();
}

ImageStrip* MyLookAndFeel::setToggleImage (const juce::Image& image, int frameWidth, int frameHeight, int numFrames)
{
    toggleStrip = std::make_unique<ImageStrip> (image, frameWidth, frameHeight, numFrames);
    return toggleStrip.get();
}
