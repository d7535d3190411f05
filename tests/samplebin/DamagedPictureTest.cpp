// Pictures whose header passes but whose data is damaged (a broken checksum, a cut-off file)
// decode to a null image; the reader never crashes on them.

#include "samplebin/PictureDecoder.h"
#include "samplebin/SampleBin.h"
#include "samplebin/SampleBinWriter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock png (int w, int h, bool alpha)
{
    juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
    image.setPixelAt (1, 1, juce::Colour (10, 20, 30, (juce::uint8) (alpha ? 128 : 255)));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace

TEST (DamagedPicture, DecodesToANullImageWithoutCrashing)
{
    const auto good = png (4, 3, true);
    auto badChecksum = good;
    static_cast<char*> (badChecksum.getData())[29] ^= 0x55;   // IHDR's CRC
    auto badData = good;
    static_cast<char*> (badData.getData())[good.getSize() - 20] ^= 0x55;

    const juce::MemoryBlock cases[] = { { good.getData(), 27 }, { good.getData(), 40 }, { good.getData(), good.getSize() - 13 },
                                        badChecksum, badData };

    for (const auto& c : cases)
        EXPECT_FALSE (PictureDecoder::decode (c.getData(), c.getSize()).isValid()) << c.getSize() << " bytes";

    const auto image = PictureDecoder::decode (good.getData(), good.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 4);
    EXPECT_EQ (image.getHeight(), 3);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 128);
    EXPECT_NEAR (image.getPixelAt (1, 1).getRed(), 10, 1);

    const auto opaque = PictureDecoder::decode (png (2, 2, false).getData(), png (2, 2, false).getSize());
    EXPECT_TRUE (opaque.isValid());
    EXPECT_EQ (opaque.getPixelAt (1, 1).getBlue(), 30);

    // The same through the container and through a loose background file.
    TempFolder temp;
    SampleBinWriter w;
    w.addEntry ("background.png", juce::MemoryBlock (good.getData(), 27));
    w.addEntry ("knob.png", badChecksum);
    w.addSample ("s", 44100, 16, std::vector<float> (10, 0.0f));
    const auto file = temp.getChildFile ("c.bin");
    ASSERT_TRUE (w.writeTo (file));

    SampleBin bin;
    ASSERT_TRUE (bin.open (file.getFullPathName().toStdString()));
    bin.readDirectory();
    EXPECT_TRUE (bin.isReady());
    EXPECT_FALSE (bin.getBackgroundImage().isValid());

    const auto loose = temp.getChildFile ("b.png");
    loose.replaceWithData (badData.getData(), badData.getSize());
    EXPECT_TRUE (bin.loadBackgroundFromFile (loose.getFullPathName().toStdString()));
    EXPECT_FALSE (bin.getBackgroundImage().isValid());
}
