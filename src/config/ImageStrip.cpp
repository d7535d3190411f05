#include "ImageStrip.h"

ImageStrip::ImageStrip (const juce::Image& imageToUse, int frameWidthToUse, int frameHeightToUse, int numFramesToUse)
    : image (imageToUse), numFrames (numFramesToUse), frameWidth (frameWidthToUse), frameHeight (frameHeightToUse)
{
}

int ImageStrip::getFrameIndex (float proportion) const noexcept
{
    // Truncation keeps frame 0 for both 0 and the first step above it, and lands exactly on the
    // last frame at 1.
    const auto n = (int) ((float) numFrames * proportion);
    return n > 0 ? juce::jmin (n, numFrames) - 1 : 0;
}

void ImageStrip::drawFrame (juce::Graphics& g, int y, int width, float proportion) const
{
    const auto index = getFrameIndex (proportion);
    const auto x = (width - frameWidth) / 2;   // truncates toward zero: a narrow knob starts at 0

    const auto& picture = getImageFor (g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto factor = &picture == &doubleSizeImage ? 2 : 1;

    g.drawImage (picture, x, y, frameWidth, frameHeight,
                 0, factor * frameHeight * index, factor * frameWidth, factor * frameHeight, false);
}

const juce::Image& ImageStrip::getImageFor (float pixelScale) const noexcept
{
    return doubleSizeImage.isValid() && pixelScale > doubleSizeAbove ? doubleSizeImage : image;
}
