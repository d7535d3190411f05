#include "PictureDecoder.h"

#include <png.h>

#include <cstring>
#include <vector>

bool PictureDecoder::hasAcceptablePngHeader (const void* data, size_t numBytes) noexcept
{
    // Signature (8 bytes), then the first chunk, which must be IHDR: length 13, type, width, height.
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (data == nullptr || numBytes < 24)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return false;

    const auto width = juce::ByteOrder::bigEndianInt (bytes + 16);
    const auto height = juce::ByteOrder::bigEndianInt (bytes + 20);

    return width > 0 && height > 0 && width <= maxSide && height <= maxSide
        && (juce::uint64) width * height <= maxPixels;
}

namespace
{
/** Finishes a read begun by libpng's simplified interface, which keeps its error handling
    (setjmp and longjmp) inside the library. JUCE's own PNG loader is not used: in Debian's build
    its error callback returns into a stack frame that no longer exists, so any damaged picture
    (a bad checksum, a truncated file) would crash the host. */
juce::Image finishRead (png_image& image)
{
    const auto hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels (PNG_IMAGE_SIZE (image));

    if (png_image_finish_read (&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free (&image);
        return {};
    }

    juce::Image result (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) image.width, (int) image.height, false);
    juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);
    const auto* p = pixels.data();

    for (int y = 0; y < (int) image.height; ++y)
        for (int x = 0; x < (int) image.width; ++x, p += 4)
            bitmap.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2], p[3]));

    return result;
}
} // namespace

juce::Image PictureDecoder::decode (const void* data, size_t numBytes)
{
    if (! hasAcceptablePngHeader (data, numBytes))
        return {};

    png_image image;
    std::memset (&image, 0, sizeof (image));
    image.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&image, data, numBytes) == 0)
    {
        png_image_free (&image);
        return {};
    }

    return finishRead (image);
}

juce::Image PictureDecoder::decodeFile (const juce::File& file)
{
    unsigned char header[24] = {};

    {
        juce::FileInputStream in (file);

        if (! in.openedOk() || in.read (header, (int) sizeof (header)) != (int) sizeof (header)
            || ! hasAcceptablePngHeader (header, sizeof (header)))
            return {};
    }

    png_image image;
    std::memset (&image, 0, sizeof (image));
    image.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_file (&image, file.getFullPathName().toRawUTF8()) == 0)
    {
        png_image_free (&image);
        return {};
    }

    return finishRead (image);
}
