#pragma once

#include "config/ImageStrip.h"
#include "config/LookAndFeelConfig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The framework's V3 look with two additions: knobs drawn as one frame of a picture strip, and
    toggle buttons drawn as one frame of another strip. Without a strip it draws like
    juce::LookAndFeel_V3 in whatever colours were set on it. */
class MyLookAndFeel : public juce::LookAndFeel_V3
{
public:
    MyLookAndFeel() = default;

    /** A look as the layout describes it: its colours, and strips that share the pictures. */
    explicit MyLookAndFeel (const zp::LookAndFeelConfig& look);
    ~MyLookAndFeel() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Replaces the knob strip and returns the new one. */
    ImageStrip* setSliderImage (const juce::Image& image, int frameWidth, int frameHeight, int numFrames);

    /** Replaces the toggle strip and returns the new one. */
    ImageStrip* setToggleImage (const juce::Image& image, int frameWidth, int frameHeight, int numFrames);

    const ImageStrip* getSliderStrip() const noexcept { return sliderStrip.get(); }
    const ImageStrip* getToggleStrip() const noexcept { return toggleStrip.get(); }

private:
    std::unique_ptr<ImageStrip> sliderStrip;
    std::unique_ptr<ImageStrip> toggleStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyLookAndFeel)
};
