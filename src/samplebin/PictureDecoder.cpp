#include "PictureDecoder.h"

#include <png.h>

#include <csetjmp>
#include <limits>
#include <cstring>
#include <vector>
namespace zp
{


namespace
{
    constexpr size_t headerBytes = 24;

    extern "C" void pictureReadCallback (png_structp png, png_bytep out, png_size_t length)
    {
        auto* in = static_cast<juce::InputStream*> (png_get_io_ptr (png));

        if (length > (png_size_t) std::numeric_limits<int>::max() || in->read (out, (int) length) != (int) length)
            png_error (png, "truncated picture");
    }

    extern "C" void pictureErrorCallback (png_structp png, png_const_charp)
    {
        std::longjmp (png_jmpbuf (png), 1);
    }

    extern "C" void pictureWarningCallback (png_structp, png_const_charp) {}

    /** Owns libpng's state for one picture. */
    struct PngRead
    {
        PngRead()
        {
            png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pictureErrorCallback, pictureWarningCallback);

            if (png != nullptr)
                info = png_create_info_struct (png);
        }

        ~PngRead()
        {
            if (png != nullptr)
                png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
        }

        png_structp png = nullptr;
        png_infop info = nullptr;
    };

    struct Pixels
    {
        std::vector<png_byte> rgba;
        std::vector<png_bytep> rows;
        png_uint_32 width = 0, height = 0;
        bool hasAlpha = false;
    };

    /** Reads the whole picture as 8-bit RGBA rows. Everything that must outlive a libpng error
        lives in the caller's objects, so the jump back here skips no destructor. */
    bool readRgba (png_structp png, png_infop info, juce::InputStream& in, Pixels& out)
    {
        if (setjmp (png_jmpbuf (png)) != 0)
            return false;

        png_set_user_limits (png, PictureDecoder::maxSide, PictureDecoder::maxSide);
        png_set_read_fn (png, &in, pictureReadCallback);
        png_read_info (png, info);

        int bitDepth = 0, colorType = 0, interlace = 0;
        png_uint_32 width = 0, height = 0;
        png_get_IHDR (png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

        if (width == 0 || height == 0 || width > PictureDecoder::maxSide || height > PictureDecoder::maxSide
            || (juce::uint64) width * height > PictureDecoder::maxPixels)
            return false;

        png_bytep transAlpha = nullptr;
        png_color_16p transColour = nullptr;
        int numTrans = 0;
        png_get_tRNS (png, info, &transAlpha, &numTrans, &transColour);

        out.width = width;
        out.height = height;
        out.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || numTrans != 0;

        if (bitDepth == 16)
            png_set_strip_16 (png);

        if (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
            png_set_expand (png);

        if (png_get_valid (png, info, PNG_INFO_tRNS))
            png_set_expand (png);

        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb (png);

        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling (png);
        png_read_update_info (png, info);

        const size_t stride = (size_t) width * 4;

        if (png_get_rowbytes (png, info) != stride)
            return false;

        out.rgba.resize (stride * height);
        out.rows.resize (height);

        for (png_uint_32 y = 0; y < height; ++y)
            out.rows[y] = out.rgba.data() + stride * y;

        png_read_image (png, out.rows.data());
        png_read_end (png, nullptr);
        return true;
    }

    juce::Image toImage (const Pixels& p)
    {
        juce::Image image (p.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) p.width, (int) p.height, p.hasAlpha);
        const bool alpha = image.hasAlphaChannel();
        const juce::Image::BitmapData dest (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < (int) p.height; ++y)
        {
            const auto* src = p.rows[(size_t) y];
            auto* line = dest.getLinePointer (y);

            for (int x = 0; x < (int) p.width; ++x, src += 4, line += dest.pixelStride)
            {
                if (alpha)
                {
                    auto* px = reinterpret_cast<juce::PixelARGB*> (line);
                    px->setARGB (src[3], src[0], src[1], src[2]);
                    px->premultiply();
                }
                else
                {
                    reinterpret_cast<juce::PixelRGB*> (line)->setARGB (0, src[0], src[1], src[2]);
                }
            }
        }

        return image;
    }
}

bool PictureDecoder::hasAcceptablePngHeader (const void* data, size_t numBytes) noexcept
{
    // Signature (8 bytes), then the first chunk, which must be IHDR: length 13, type, width, height.
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (data == nullptr || numBytes < headerBytes)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return false;

    const auto width = juce::ByteOrder::bigEndianInt (bytes + 16);
    const auto height = juce::ByteOrder::bigEndianInt (bytes + 20);

    return width > 0 && height > 0 && width <= maxSide && height <= maxSide
        && (juce::uint64) width * height <= maxPixels;
}

juce::Image PictureDecoder::decodeStream (juce::InputStream& in)
{
    const auto start = in.getPosition();
    unsigned char header[headerBytes] = {};

    if (in.read (header, (int) headerBytes) != (int) headerBytes
        || ! hasAcceptablePngHeader (header, headerBytes)
        || ! in.setPosition (start))
        return {};

    PngRead read;

    if (read.png == nullptr || read.info == nullptr)
        return {};

    Pixels pixels;

    if (! readRgba (read.png, read.info, in, pixels))
        return {};

    return toImage (pixels);
}

juce::Image PictureDecoder::decode (const void* data, size_t numBytes)
{
    if (! hasAcceptablePngHeader (data, numBytes))
        return {};

    juce::MemoryInputStream in (data, numBytes, false);
    return decodeStream (in);
}

juce::Image PictureDecoder::decodeFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    return decodeStream (in);
}

} // namespace zp
