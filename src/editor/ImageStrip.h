#pragma once

#include <juce_graphics/juce_graphics.h>

/** A vertical strip of equally sized pictures (knob positions or toggle states), stacked top to
    bottom in one image. The image shares its pixels with the container's picture table. */
class ImageStrip
{
public:
    /** numFrames may be 0 (a frame taller than the picture): the top frame is drawn then. */
    ImageStrip (const juce::Image& image, int frameWidth, int frameHeight, int numFrames);

    /** The frame shown for a proportion from 0 to 1: proportion 0 and the first step above it
        show frame 0, proportion 1 shows the last frame. */
    int getFrameIndex (float proportion) const noexcept;

    /** Draws the frame for the proportion, unscaled, centred in the given width at height y. */
    void drawFrame (juce::Graphics& g, int y, int width, float proportion) const;

    const juce::Image& getImage() const noexcept { return image; }
    int getNumFrames() const noexcept { return numFrames; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

private:
    juce::Image image;
    int numFrames;
    int frameWidth;
    int frameHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageStrip)
};
