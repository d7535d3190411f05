#include "PictureDecoder.h"

#include <png.h>

#include <csetjmp>
#include <limits>
#include <cstring>
#include <vector>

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

    struct Layout
    {
        png_uint_32 width = 0, height = 0;
        bool hasAlpha = false;
    };

    /** Reads up to the pixels and sets libpng to deliver 8-bit RGB rows, RGBA when the picture has
        alpha: the bytes of a pixel take the room the picture's own pixel takes, so the rows go
        straight into the picture's memory and turn into its pixels where they lie. No object
        with a destructor lives here: libpng's errors jump back to the setjmp. */
    bool readLayout (png_structp png, png_infop info, juce::InputStream& in, Layout& out)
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

        // A picture without alpha becomes an RGB picture, whose pixels take three bytes.
        if (out.hasAlpha)
            png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);

        png_set_interlace_handling (png);
        png_read_update_info (png, info);

        return png_get_rowbytes (png, info) == (size_t) width * (out.hasAlpha ? 4 : 3);
    }

    /** Reads the rows the layout announced into the given row memory. */
    bool readRows (png_structp png, png_bytepp rows)
    {
        if (setjmp (png_jmpbuf (png)) != 0)
            return false;

        png_read_image (png, rows);
        png_read_end (png, nullptr);
        return true;
    }

    /** Turns the RGB(A) bytes in the picture's memory into its pixels, each in its own place. */
    void toPixels (const juce::Image::BitmapData& data, bool alpha)
    {
        for (int y = 0; y < data.height; ++y)
        {
            auto* line = data.getLinePointer (y);

            for (int x = 0; x < data.width; ++x, line += data.pixelStride)
            {
                const auto r = line[0], g = line[1], b = line[2];

                if (alpha)
                {
                    auto* px = reinterpret_cast<juce::PixelARGB*> (line);
                    px->setARGB (line[3], r, g, b);
                    px->premultiply();
                }
                else
                {
                    reinterpret_cast<juce::PixelRGB*> (line)->setARGB (0, r, g, b);
                }
            }
        }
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

    Layout layout;

    if (! readLayout (read.png, read.info, in, layout))
        return {};

    // Not cleared: the rows fill every pixel, and a picture that stops short is thrown away.
    juce::Image image (layout.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) layout.width, (int) layout.height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    if (data.pixelStride != (layout.hasAlpha ? 4 : 3))
        return {};

    std::vector<png_bytep> rows (layout.height);

    for (png_uint_32 y = 0; y < layout.height; ++y)
        rows[y] = data.getLinePointer ((int) y);

    if (! readRows (read.png, rows.data()))
        return {};

    toPixels (data, layout.hasAlpha);
    return image;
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
