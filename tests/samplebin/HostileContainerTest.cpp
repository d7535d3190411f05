/*
 * Plants one kind of damage at a time in small containers built in memory and checks what the
 * reader makes of it: directory counts and lengths, sample records, audio data that stops early,
 * and pictures. The larger tests are driven by tables, where a case holds the bytes or values to
 * plant and the result to expect, and the loop opens a fresh container for it. Tests that load
 * samples set the streaming mode first, then find the record and load it. The last tests decode
 * undamaged PNGs and compare pixels, finally with JUCE's own decoder as the reference.
 */
#include "ContainerFixture.h"

#include "samplebin/PictureDecoder.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <limits>

namespace
{
// The valid container that the directory cases patch in place. Its 64 frames of 16 bits put 128
// bytes of audio behind the single record, so a reader that trusts a larger count goes on into
// audio bytes.
juce::MemoryBlock withOneSample()
{
    zp::SampleBinWriter w;
    w.addEntry ("setup.xml", std::string ("<Instrument/>"));
    w.addSample ("first", 44100, 16, ramp (64));
    return w.toMemoryBlock();
}

// The expected outcome is the pair of ready and samples. They are separate because a directory
// that fails part of the way keeps the records read before the failure.
struct HostileDirectory
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    bool ready;
    size_t samples;
};

std::vector<HostileDirectory> hostileDirectories()
{
    // The count is the 32-bit number right after the seven letters of "samples", and the first
    // record starts four bytes later with the length of its name. Both helpers search the finished
    // bytes, so they keep working if the entries in front change size.
    const auto countOffset = [] (const juce::MemoryBlock& b) { return offsetOf (b, "samples") + 7; };
    const auto recordOffset = [countOffset] (const juce::MemoryBlock& b) { return countOffset (b) + 4; };

    // The builders capture the offset helpers by value because they run after this function has
    // returned. Lengths are little-endian: E8 03 00 00 is 1000 with only seven bytes behind it,
    // and FF FF FF 7F is 2147483647, where adding to a 32-bit position would overflow. The payload
    // case announces 1000000000 bytes and supplies 13. The cut record keeps the name length (4),
    // "first" (5) and six bytes of its numbers, so it ends inside the second one.
    return {
        { "a count of 2,000,000,000 with one record",
          [=] { auto b = withOneSample(); testsupport::putInt (b, countOffset (b), 2000000000); return b; }, false, 1 },
        { "a negative count reads no records",
          [=] { auto b = withOneSample(); testsupport::putInt (b, countOffset (b), -5); return b; }, true, 0 },
        { "an entry name running past the end",
          [] { auto b = testsupport::Bytes().bytes ({ 0xE8, 0x03, 0, 0 }).get(); b.append ("samples", 7); return b; }, false, 0 },
        { "the largest entry name length",
          [] { auto b = testsupport::Bytes().bytes ({ 0xFF, 0xFF, 0xFF, 0x7F }).get(); b.append ("samples", 7); return b; }, false, 0 },
        { "a payload running past the end",
          [] { return testsupport::Bytes().named ("setup.xml").int32 (1000000000).text ("<Instrument/>").get(); }, false, 0 },
        { "a sample name running past the end",
          [=] { auto b = withOneSample(); testsupport::putInt (b, recordOffset (b), 1 << 30); return b; }, false, 0 },
        { "a negative sample name length",
          [=] { auto b = withOneSample(); testsupport::putInt (b, recordOffset (b), -1); return b; }, false, 0 },
        { "a record cut in its numbers",
          [=] { auto b = withOneSample(); b.setSize (recordOffset (b) + 4 + 5 + 6); return b; }, false, 0 },
    };
}
}

TEST (HostileContainer, DirectoryReadingIsBoundedByTheFile)
{
    for (const auto& c : hostileDirectories())
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.make();
        OpenContainer container (bytes);
        // Opening succeeds for damaged directories too; only isReady tells whether the directory
        // was read to its end.
        ASSERT_TRUE (container.opened);
        EXPECT_EQ (container.bin.isReady(), c.ready);
        EXPECT_EQ (container.bin.getSamples().size(), c.samples);
        // Bounds the memory reserved, not just the records kept. The limit grows with the file:
        // 400 bytes allow room for 21 records, so a count of 2000000000 must not be passed to
        // reserve unchecked.
        EXPECT_LE (container.bin.getSamples().capacity(), bytes.getSize() / 20 + 1);
    }
}

namespace
{
// One record to plant beside a real sample, with the check to run on it after loading. The check
// also gets the file size, since that is what limits how many frames an oversized record may keep.
struct HostileSample
{
    const char* name;
    int sampleRate, bitsPerSample, lengthInFrames;
    std::int32_t dataOffset;           // relative to the real data when relativeOffset
    bool relativeOffset;
    std::function<void (const SampleEntry&, juce::int64 fileSize)> check;
};

// An entry without frames counts as silent, and a NaN does not, because it compares unequal to
// zero.
bool allZero (const SampleEntry& e)
{
    for (auto v : framesOf (e))
        if (v != 0.0f)
            return false;

    return true;
}

std::vector<HostileSample> hostileSamples()
{
    // The shared expectation for unreadable records: a buffer of zeros with the recorded length,
    // and no streaming reader left behind. The lambda returns nothing, as ASSERT_NE requires, and
    // a fatal failure leaves only the lambda, so the remaining cases still run.
    const auto silent = [] (const SampleEntry& e, juce::int64 fileSize) {
        ASSERT_NE (e.buffer, nullptr);
        EXPECT_EQ (e.buffer->getNumSamples(), e.lengthInFrames);
        EXPECT_LE ((juce::int64) e.lengthInFrames, fileSize);
        EXPECT_TRUE (allZero (e));
        EXPECT_FALSE (e.streamed);
        EXPECT_EQ (e.reader, nullptr);
    };

    // Cases with a bad format use relative offset 0 and so point at real, nonzero audio. Silence
    // there can only come from rejecting the format, not from the bytes happening to be zero.
    return {
        { "negative data offset", 44100, 16, 100, -200, false, silent },
        { "data offset past the end", 44100, 16, 100, 1 << 30, false, silent },
        { "the largest data offset", 44100, 16, 100, std::numeric_limits<std::int32_t>::max(), false, silent },
        { "12-bit samples", 44100, 12, 100, 0, true, [=] (const SampleEntry& e, juce::int64 size) { EXPECT_FALSE (e.isDecodable()); silent (e, size); } },
        { "0 bits", 44100, 0, 100, 0, true, silent },
        { "negative bits", 44100, -16, 100, 0, true, silent },
        { "1000 bits", 44100, 1000, 100, 0, true, silent },
        { "rate 0", 0, 16, 100, 0, true, silent },
        { "negative rate", -44100, 16, 100, 0, true, silent },
        { "negative length", 44100, 16, -100, 0, true,
          [] (const SampleEntry& e, juce::int64) { ASSERT_NE (e.buffer, nullptr); EXPECT_EQ (e.lengthInFrames, 0); EXPECT_EQ (e.buffer->getNumSamples(), 0); } },
        { "2,000,000,000 frames in a small file", 44100, 16, 2000000000, 0, true,
          [] (const SampleEntry& e, juce::int64 size) {
              ASSERT_NE (e.buffer, nullptr);
              // The length has to be cut to what the file could hold. The cast comes before the
              // multiplication because 2000000000 frames of two bytes are 4000000000 bytes, too
              // many for a signed 32-bit number. In the next case 2147483647 frames of four bytes
              // are 8589934588 bytes, which would wrap to -4 in 32 bits and slip past a check for
              // sizes that are too large.
              EXPECT_LE ((juce::int64) e.lengthInFrames * 2, size);
              EXPECT_EQ (e.buffer->getNumSamples(), e.lengthInFrames);
          } },
        { "a byte count beyond 32 bits", 44100, 32, std::numeric_limits<std::int32_t>::max(), 0, true,
          [] (const SampleEntry& e, juce::int64 size) { EXPECT_LE ((juce::int64) e.lengthInFrames * 4, size); } },
    };
}
}

// Each record is tried with streaming off and on, because a bad record must end as a plain buffer
// in both modes.
TEST (HostileContainer, SamplesThatCannotBeReadLoadAsSilence)
{
    for (bool streaming : { false, true })
    {
        for (const auto& c : hostileSamples())
        {
            SCOPED_TRACE (std::string (c.name) + (streaming ? ", streaming on" : ", streaming off"));

            // The data of a real sample lies right after the directory; the hostile record points
            // at it (relative) or anywhere (absolute).
            zp::SampleBinWriter probe;
            // The offset has to be known before the real container can be written, so a trial one
            // is built first. It must hold the same records under the same names, or the directory
            // would differ in size and the offset would be wrong.
            probe.addSample ("real", 44100, 16, ramp (4096));
            probe.addRecord ("hostile", c.sampleRate, c.bitsPerSample, c.lengthInFrames, 0);
            // The hostile record adds no audio of its own, so the last 8192 bytes of the file are
            // the 4096 two-byte frames of "real".
            const auto realOffset = (std::int32_t) (probe.getTotalSize() - 4096 * 2);

            zp::SampleBinWriter w;
            w.addSample ("real", 44100, 16, ramp (4096));
            w.addRecord ("hostile", c.sampleRate, c.bitsPerSample, c.lengthInFrames,
                         c.relativeOffset ? realOffset + c.dataOffset : c.dataOffset);
            OpenContainer container (w);
            ASSERT_TRUE (container.bin.isReady());

            // Must come before loadSample, which is where the entry gets its buffer or its
            // streaming reader.
            if (streaming)
                container.bin.setStreamedLoading (zp::StreamedLoading { 1024, 1024 });

            auto* entry = container.bin.findSample ("hostile");
            ASSERT_NE (entry, nullptr);
            container.bin.loadSample (*entry);

            c.check (*entry, container.file.getSize());
        }
    }
}

// The file is larger than the 16000 bytes the record claims, yet the audio starts too near the end
// to supply them. This separates the limit on the length, which looks at the file size, from the
// reading, which has to notice where the data stops.
TEST (HostileContainer, DataRunningPastTheEndReadsAsZerosAndIsNotStreamed)
{
    for (bool streaming : { false, true })
    {
        SCOPED_TRACE (streaming ? "streaming on" : "streaming off");

        // 8000 frames recorded, only the first 1000 frames' bytes are in the file.
        zp::SampleBinWriter w;
        // 1000 frames of 16 bits are 2000 bytes, against 8000 frames in the record.
        w.addRawSample ("cut", 44100, 16, 8000, zp::SampleBinWriter::encodeFrames (std::vector<float> (1000, 0.5f), 16));
        w.addEntry ("pad", juce::MemoryBlock (20000, true));   // keeps the file large enough for the record
        OpenContainer container (w);
        ASSERT_TRUE (container.bin.isReady());

        if (streaming)
            container.bin.setStreamedLoading (zp::StreamedLoading { 1024, 1024 });

        auto& entry = *container.bin.findSample ("cut");
        // Without the pad entry the length could be cut to fit the file, and the test would no
        // longer reach the missing frames.
        ASSERT_EQ (entry.lengthInFrames, 8000);
        container.bin.loadSample (entry);

        const auto frames = framesOf (entry);
        ASSERT_EQ (frames.size(), 8000u);
        EXPECT_FALSE (entry.streamed);
        EXPECT_EQ (entry.reader, nullptr);
        // Frame 999 is the last one stored and 1000 the first one missing, so the pair catches a
        // boundary that is off by one.
        EXPECT_FLOAT_EQ (frames[999], 0.5f);
        EXPECT_EQ (frames[1000], 0.0f);
        EXPECT_EQ (frames[7999], 0.0f);
    }
}

// Uses the mapped reader directly instead of going through loadSample, to pin down what the reader
// itself returns when the mapping covers only part of the sample.
TEST (HostileContainer, MappedReaderReportsUnmappedFramesAsFailureWithZeros)
{
    zp::SampleBinWriter w;
    w.addRawSample ("cut", 44100, 16, 8000, zp::SampleBinWriter::encodeFrames (std::vector<float> (1000, 0.5f), 16));
    w.addEntry ("pad", juce::MemoryBlock (20000, true));
    OpenContainer container (w);
    auto& entry = *container.bin.findSample ("cut");

    BinAudioFormat format (&entry);
    std::unique_ptr<MemoryMappedBinReader> reader (format.createMemoryMappedReader (container.file));
    ASSERT_NE (reader, nullptr);
    reader->mapEntireFile();
    EXPECT_FALSE (reader->isWholeSampleMapped());

    // Filled with a value that is neither silence nor the signal, so zeros found later must have
    // been written by the reader.
    std::vector<int> dest (100, 12345);
    int* channels[] = { dest.data() };
    // Frames 900 to 999 are the last 100 in the file, so this read just fits.
    EXPECT_TRUE (reader->readSamples (channels, 1, 0, 900, 100));
    // Integer samples are left-aligned in 32 bits: 0.5 is 0x4000 in 16 bits and becomes
    // 0x40000000.
    EXPECT_EQ (dest[0], 0x40000000);
    // Frames 990 to 1089 are asked for and only the first ten exist. The whole block is cleared,
    // those ten included, so a failed read never leaves a mixture of old, real and missing frames.
    EXPECT_FALSE (reader->readSamples (channels, 1, 0, 990, 100));

    for (auto v : dest)
        EXPECT_EQ (v, 0);
}

TEST (HostileContainer, PictureSizesAreCheckedBeforeDecoding)
{
    // A real PNG header whose size is rewritten (with a valid checksum), so only the size check
    // stands between these bytes and a huge allocation.
    const auto withSize = [] (juce::uint32 width, juce::uint32 height) {
        auto png = pngBytes (2, 2);
        auto* b = static_cast<unsigned char*> (png.getData());
        // PNG stores numbers with the high byte first: 100000 is 0x000186A0 and is written as 00
        // 01 86 A0.
        const unsigned char size[] = { (unsigned char) (width >> 24), (unsigned char) (width >> 16), (unsigned char) (width >> 8), (unsigned char) width,
                                       (unsigned char) (height >> 24), (unsigned char) (height >> 16), (unsigned char) (height >> 8), (unsigned char) height };
        // The signature takes bytes 0 to 7, the header's length 8 to 11 and its type 12 to 15, so
        // width and height start at 16.
        std::memcpy (b + 16, size, 8);
        // The checksum covers the four type bytes and the 13 data bytes but not the length field,
        // hence 17 bytes from offset 12. It is stored right behind them, at 29.
        const auto crc = (juce::uint32) crc32 (0, b + 12, 17);
        const unsigned char crcBytes[] = { (unsigned char) (crc >> 24), (unsigned char) (crc >> 16), (unsigned char) (crc >> 8), (unsigned char) crc };
        std::memcpy (b + 29, crcBytes, 4);
        return png;
    };

    const auto huge = withSize (100000, 100000);
    EXPECT_FALSE (zp::PictureDecoder::hasAcceptablePngHeader (huge.getData(), huge.getSize()));
    EXPECT_TRUE (zp::PictureDecoder::decode (huge.getData(), huge.getSize()).isNull());

    // A single row keeps the pixel count tiny, so only the limit on the side can refuse this one.
    const auto wide = withSize (zp::PictureDecoder::maxSide + 1, 1);
    EXPECT_FALSE (zp::PictureDecoder::hasAcceptablePngHeader (wide.getData(), wide.getSize()));

    // The integer division rounds down, so the product stays within maxPixels. Only the header is
    // checked here, since the pixel data is still that of a 2 by 2 picture.
    const auto largest = withSize (zp::PictureDecoder::maxSide, (juce::uint32) (zp::PictureDecoder::maxPixels / zp::PictureDecoder::maxSide));
    EXPECT_TRUE (zp::PictureDecoder::hasAcceptablePngHeader (largest.getData(), largest.getSize()));

    zp::SampleBinWriter w;
    w.addEntry ("background.png", huge);
    w.addEntry ("knob.png", huge);
    OpenContainer container (w);
    // A refused picture does not spoil the container: the directory is still ready, and the image
    // is still listed under its name without the extension, holding a null image.
    EXPECT_TRUE (container.bin.isReady());
    EXPECT_TRUE (container.bin.getBackgroundImage().isNull());
    ASSERT_NE (container.bin.findImage ("knob"), nullptr);
    EXPECT_TRUE (container.bin.findImage ("knob")->isNull());
}

TEST (HostileContainer, DamagedPicturesDecodeAsNullImages)
{
    // Found by the container fuzzer: a libpng error inside the framework's PNG reader crashed the
    // process. Every kind of damage must give a null image instead.
    const auto good = pngBytes (3, 2);
    const auto size = good.getSize();

    struct Damage { const char* name; std::function<void (juce::MemoryBlock&)> apply; };
    // The end chunk is 12 bytes with no data (length, type, checksum), so size - 12 removes
    // exactly that chunk and size - 1 is the last byte of its checksum. Offsets from "IDAT" skip
    // the four type letters: + 6 hits the third data byte, which then disagrees with the chunk's
    // checksum, and + 8 leaves four data bytes. Byte 29 starts the header checksum, and byte 24,
    // behind width and height, is the bit depth, for which PNG has no value 7.
    const std::vector<Damage> damages {
        { "end checksum", [size] (juce::MemoryBlock& b) { b[size - 1] ^= 0x55; } },
        { "pixel data checksum", [] (juce::MemoryBlock& b) { b[offsetOf (b, "IDAT") + 6] ^= 0x55; } },
        { "cut in the pixel data", [] (juce::MemoryBlock& b) { b.setSize (offsetOf (b, "IDAT") + 8); } },
        { "cut before the end chunk", [size] (juce::MemoryBlock& b) { b.setSize (size - 12); } },
        { "header checksum", [] (juce::MemoryBlock& b) { b[29] ^= 0x55; } },
        { "bit depth", [] (juce::MemoryBlock& b) { b[24] = 7; } },
    };

    // The control: the undamaged picture decodes, so a null image below is due to the damage.
    EXPECT_TRUE (zp::PictureDecoder::decode (good.getData(), good.getSize()).isValid());

    for (const auto& d : damages)
    {
        SCOPED_TRACE (d.name);
        auto bytes = good;
        d.apply (bytes);
        EXPECT_TRUE (zp::PictureDecoder::decode (bytes.getData(), bytes.getSize()).isNull());

        zp::SampleBinWriter w;
        w.addEntry ("background.png", bytes);
        w.addEntry ("knob.png", bytes);
        OpenContainer container (w);
        EXPECT_TRUE (container.bin.isReady());
        EXPECT_TRUE (container.bin.getBackgroundImage().isNull());
    }
}

TEST (HostileContainer, PicturesKeepTheirPixels)
{
    // The last argument clears the image, so pixels that are not set stay fully transparent, as
    // checked at (1, 1).
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    image.setPixelAt (0, 0, juce::Colour (0x80ff0000));
    image.setPixelAt (2, 1, juce::Colours::blue);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);

    const auto decoded = zp::PictureDecoder::decode (out.getData(), out.getDataSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_TRUE (decoded.hasAlphaChannel());
    EXPECT_EQ (decoded.getPixelAt (2, 1), juce::Colours::blue);
    EXPECT_EQ (decoded.getPixelAt (0, 0).getAlpha(), 0x80);
    // Red 255 at alpha 128 is held as about 128 and divided out again when read, and the rounding
    // on both ways needs the tolerance.
    EXPECT_NEAR (decoded.getPixelAt (0, 0).getRed(), 0xff, 4);   // premultiplied on the way
    EXPECT_EQ (decoded.getPixelAt (1, 1).getAlpha(), 0);
}

namespace
{
/** A PNG of the given kind written by libpng itself, with pixels from the seed (the kinds the
    framework's own writer never makes: grey, palette, 16-bit, interlaced). */
juce::MemoryBlock pngOf (int colourType, int bitDepth, bool interlaced, int width, int height, int numTrans, int seed)
{
    juce::MemoryBlock out;
    // No error handler is given and no jump buffer set, so libpng ends the program on an error.
    // Callers must pass a colour type and bit depth that PNG allows together.
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    // The callback is a plain function pointer and cannot capture, so the output block travels as
    // libpng's io pointer.
    png_set_write_fn (png, &out, [] (png_structp p, png_bytep data, png_size_t n) {
        static_cast<juce::MemoryBlock*> (png_get_io_ptr (p))->append (data, n); }, nullptr);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, bitDepth, colourType,
                  interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A fixed seed gives the same picture on each run. The palette is drawn before the pixels, so
    // changing its size changes the pixels too.
    juce::Random random (seed);
    std::vector<png_color> palette (16);
    std::vector<png_byte> alphas (16);

    for (size_t i = 0; i < palette.size(); ++i)
    {
        palette[i] = { (png_byte) random.nextInt (256), (png_byte) random.nextInt (256), (png_byte) random.nextInt (256) };
        // The first two entries are fixed to fully transparent and fully opaque, so a short alpha
        // table still covers both extremes. With numTrans 3 the entries from 3 up have no alpha
        // stored and count as opaque.
        alphas[i] = (png_byte) (i == 0 ? 0 : i == 1 ? 255 : random.nextInt (256));
    }

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE (png, info, palette.data(), (int) palette.size());

    if (numTrans > 0 && colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS (png, info, alphas.data(), numTrans, nullptr);

    if (numTrans > 0 && colourType == PNG_COLOR_TYPE_RGB)
    {
        // For RGB, transparency is one colour rather than a table, so numTrans only switches it
        // on.
        png_color_16 transparent {};
        transparent.red = 10; transparent.green = 20; transparent.blue = 30;
        png_set_tRNS (png, info, nullptr, 1, &transparent);
    }

    png_write_info (png, info);
    // Packed rows round up to whole bytes: nine 4-bit pixels are 36 bits and take 5 bytes.
    const auto rowBytes = png_get_rowbytes (png, info);
    std::vector<png_byte> pixels (rowBytes * (size_t) height);

    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (png_byte) (colourType == PNG_COLOR_TYPE_PALETTE ? random.nextInt (256) & 0xff : random.nextInt (256));

    // Keeps 8-bit indices inside the 16 colours: 200 becomes 8. Four-bit indices cannot exceed 15
    // and need no mask.
    if (colourType == PNG_COLOR_TYPE_PALETTE && bitDepth == 8)
        for (auto& p : pixels)
            p &= 15;

    // Pixels that must come out fully transparent and fully opaque, whatever the seed gave.
    if (colourType == PNG_COLOR_TYPE_RGB && bitDepth == 8 && numTrans > 0)
        pixels[0] = 10, pixels[1] = 20, pixels[2] = 30;

    std::vector<png_bytep> rows ((size_t) height);

    for (int y = 0; y < height; ++y)
        rows[(size_t) y] = pixels.data() + rowBytes * (size_t) y;

    // Takes all rows at once because interlacing goes over the picture in several passes, which
    // libpng handles here itself.
    png_write_image (png, rows.data());
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return out;
}
} // namespace

TEST (HostileContainer, PicturesOfEveryKindDecodeAsTheFrameworksReaderDecodesThem)
{
    // The rows are read straight into the picture's memory and turned into its pixels there: every
    // kind of PNG, odd widths (RGB lines are padded to four bytes) and interlaced passes that come
    // back to rows already written.
    struct Case { const char* what; int colourType, bitDepth; bool interlaced; int width, height, numTrans; };
    const Case cases[] = {
        { "RGB", PNG_COLOR_TYPE_RGB, 8, false, 13, 7, 0 },
        { "RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 13, 7, 0 },
        { "RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 19, 11, 0 },
        { "RGB interlaced", PNG_COLOR_TYPE_RGB, 8, true, 5, 9, 0 },
        { "RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, 6, 3, 1 },
        { "RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, false, 7, 4, 0 },
        { "RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 7, 4, 0 },
        { "grey", PNG_COLOR_TYPE_GRAY, 8, false, 11, 5, 0 },
        { "grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, false, 11, 5, 0 },
        { "grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 3, 3, 0 },
        { "palette", PNG_COLOR_TYPE_PALETTE, 8, false, 9, 4, 0 },
        { "palette 4-bit with alpha", PNG_COLOR_TYPE_PALETTE, 4, false, 9, 4, 16 },
        { "palette with some alpha", PNG_COLOR_TYPE_PALETTE, 8, true, 10, 10, 3 },
    };

    for (const auto& c : cases)
    {
        // The seed comes from the size, for instance 13 * 31 + 7 = 410, so a failing case can be
        // repeated exactly.
        const auto file = pngOf (c.colourType, c.bitDepth, c.interlaced, c.width, c.height, c.numTrans, c.width * 31 + c.height);
        const auto ours = zp::PictureDecoder::decode (file.getData(), file.getSize());
        // The stream refers to the block without copying it, so file has to outlive it.
        juce::MemoryInputStream in (file, false);
        const auto framework = juce::PNGImageFormat().decodeImage (in);

        ASSERT_TRUE (framework.isValid()) << c.what;
        ASSERT_TRUE (ours.isValid()) << c.what;
        EXPECT_EQ (ours.getFormat(), framework.getFormat()) << c.what;
        // Fatal, because the rows below are addressed with the size of the case in both images.
        ASSERT_EQ (ours.getBounds(), framework.getBounds()) << c.what;

        const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (framework, juce::Image::BitmapData::readOnly);

        // Compares only the pixels of a row, as padding has no defined content: 13 RGB pixels are
        // 39 bytes in a 40-byte line.
        for (int y = 0; y < c.height; ++y)
            EXPECT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (c.width * a.pixelStride)), 0)
                << c.what << ", row " << y;
    }
}
