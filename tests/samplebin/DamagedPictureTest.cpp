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
    image.setPixelAt (1, 1, juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) (alpha ? 128 : 255)));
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
        EXPECT_FALSE (zp::PictureDecoder::decode (c.getData(), c.getSize()).isValid()) << c.getSize() << " bytes";

    // A whole picture decodes to what the framework's loader gives (safe on undamaged data).
    for (const auto& bytes : { good, png (2, 2, false) })
    {
        const auto image = zp::PictureDecoder::decode (bytes.getData(), bytes.getSize());
        const auto reference = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid() && reference.isValid());
        EXPECT_EQ (image.getBounds(), reference.getBounds());
        EXPECT_EQ (image.hasAlphaChannel(), reference.hasAlphaChannel());

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                EXPECT_EQ (image.getPixelAt (x, y).getARGB(), reference.getPixelAt (x, y).getARGB()) << x << ", " << y;
    }

    // The same through the container and through a loose background file.
    TempFolder temp;
    zp::SampleBinWriter w;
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
