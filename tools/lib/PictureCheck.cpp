/*
 * Tests a PNG in three steps, cheapest first: the signature bytes, the dimensions in the header,
 * then a full decode into a buffer that is thrown away. A step that fails returns early with its
 * problem text, so ok turns true only at the very end.
 */
#include "PictureCheck.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace zp
{

PictureCheck PictureCheck::of (const void* data, size_t numBytes)
{
    PictureCheck result;
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (data == nullptr || numBytes < sizeof (signature) || std::memcmp (data, signature, sizeof (signature)) != 0)
    {
        result.problem = "not a PNG file";
        return result;
    }

    png_image image;
    std::memset (&image, 0, sizeof (image));
    image.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&image, data, numBytes) == 0)
    {
        result.problem = juce::String ("damaged PNG file (") + juce::String (image.message) + ")";
        png_image_free (&image);
        return result;
    }

    // Clamped to maxSide + 1 so that the cast to int cannot overflow: a width of 70000 is stored
    // as 65537, while the message below gives the real one.
    result.width = (int) juce::jmin ((png_uint_32) maxSide + 1, image.width);
    result.height = (int) juce::jmin ((png_uint_32) maxSide + 1, image.height);

    if (image.width == 0 || image.height == 0 || image.width > (png_uint_32) maxSide || image.height > (png_uint_32) maxSide
        || (juce::int64) image.width * image.height > maxPixels)
    {
        result.problem = "a picture of " + juce::String ((juce::int64) image.width) + " x " + juce::String ((juce::int64) image.height)
                         + " pixels is too large";
        png_image_free (&image);
        return result;
    }

    // Decoding every row is the only way to know that the compressed data is whole.
    image.format = PNG_FORMAT_RGBA;
    // Four bytes per pixel, so the area limit above caps this at 256 MB.
    std::vector<png_byte> pixels (PNG_IMAGE_SIZE (image));

    if (png_image_finish_read (&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        result.problem = juce::String ("damaged PNG file (") + juce::String (image.message) + ")";
        png_image_free (&image);
        return result;
    }

    // No png_image_free here: a finished read has already released libpng's state.
    result.ok = true;
    return result;
}

} // namespace zp
