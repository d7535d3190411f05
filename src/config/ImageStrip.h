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

    /** Draws the frame for the proportion, unscaled, centred in the given width at height y;
        from the double-size strip where the context covers a layout pixel with more than
        doubleSizeAbove screen pixels and there is one. */
    void drawFrame (juce::Graphics& g, int y, int width, float proportion) const;

    /** Adds the same strip at twice the size; the caller has checked that it is. */
    void setDoubleSizeImage (const juce::Image& picture) { doubleSizeImage = picture; }

    /** The picture that drawing at this many screen pixels per layout pixel reads from. */
    const juce::Image& getImageFor (float pixelScale) const noexcept;

    /** Screen pixels per layout pixel above which a double-size picture is the sharper one. */
    static constexpr float doubleSizeAbove = 1.5f;

    const juce::Image& getImage() const noexcept { return image; }
    const juce::Image& getDoubleSizeImage() const noexcept { return doubleSizeImage; }
    int getNumFrames() const noexcept { return numFrames; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

private:
    juce::Image image;
    juce::Image doubleSizeImage;   // null, or exactly twice image's size
    int numFrames;
    int frameWidth;
    int frameHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageStrip)
};
