#include "PictureDecoder.h"

#include <cstring>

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

juce::Image PictureDecoder::decode (const void* data, size_t numBytes)
{
    if (! hasAcceptablePngHeader (data, numBytes))
        return {};

    juce::MemoryInputStream in (data, numBytes, false);
    juce::PNGImageFormat png;
    return png.decodeImage (in);
}

juce::Image PictureDecoder::decodeFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    unsigned char header[24] = {};

    if (in.read (header, (int) sizeof (header)) != (int) sizeof (header)
        || ! hasAcceptablePngHeader (header, sizeof (header))
        || ! in.setPosition (0))
        return {};

    juce::PNGImageFormat png;
    return png.decodeImage (in);
}
