/*
 * Draws the container's layout as a table with one row per field. A small instrument is packed in
 * memory by the container writer, fieldsOf parses the resulting bytes into a list, and the drawing
 * code turns that list into rows, so the offsets and sizes shown are those of real output. The
 * list must be complete before drawing starts, because its length sets the height of the picture.
 * A change in the format has to be followed in fieldsOf, which knows the order and width of the
 * fields.
 */
#include "DocFigures.h"
#include "Svg.h"

#include "samplebin/SampleBinWriter.h"

namespace
{
    /** One field of the container as the reader meets it. */
    struct Field
    {
        juce::int64 offset, size;
        std::string what, value, colour;
    };

    // The four bytes from offset on must lie inside the block; the result is signed, as lengths
    // and offsets are handled here.
    std::int32_t intAt (const juce::MemoryBlock& bytes, juce::int64 offset)
    {
        return (std::int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + offset);
    }

    std::string textAt (const juce::MemoryBlock& bytes, juce::int64 offset, juce::int64 size)
    {
        return std::string (static_cast<const char*> (bytes.getData()) + offset, (size_t) size);
    }

    /** Walks a container the way the reader does and lists its fields. */
    std::vector<Field> fieldsOf (const juce::MemoryBlock& bytes)
    {
        const char* const entryColour = "#dbe9f6";
        const char* const directoryColour = "#fde7c9";
        const char* const dataColour = "#d9f2d9";
        std::vector<Field> fields;
        // The read position: each field is recorded at it first, and then it moves on by the size
        // of that field.
        juce::int64 at = 0;

        // The name "samples" is the one way out of this loop, so the bytes must contain that
        // entry.
        for (;;)
        {
            const auto nameLength = intAt (bytes, at);
            fields.push_back ({ at, 4, "name length", std::to_string (nameLength), entryColour });
            at += 4;
            const auto name = textAt (bytes, at, nameLength);
            fields.push_back ({ at, nameLength, "name", "\"" + name + "\"", entryColour });
            at += nameLength;

            // This entry has no payload size: the sample count follows its name directly.
            if (name == "samples")
                break;

            const auto size = intAt (bytes, at);
            fields.push_back ({ at, 4, "payload size", std::to_string (size), entryColour });
            at += 4;
            // The payload is not inspected; its description is chosen by the entry's name alone.
            fields.push_back ({ at, size, "payload", name == "setup.xml" ? "configuration text" : "PNG picture", entryColour });
            at += size;
        }

        const auto count = intAt (bytes, at);
        fields.push_back ({ at, 4, "sample count", std::to_string (count), directoryColour });
        at += 4;
        // Offset and byte size of each sample's data, kept until the directory has been read so
        // that the data rows come after all its records.
        std::vector<std::pair<juce::int64, juce::int64>> data;

        for (int i = 0; i < count; ++i)
        {
            const auto nameLength = intAt (bytes, at);
            fields.push_back ({ at, 4, "name length", std::to_string (nameLength), directoryColour });
            at += 4;
            fields.push_back ({ at, nameLength, "name", "\"" + textAt (bytes, at, nameLength) + "\"", directoryColour });
            at += nameLength;
            const auto rate = intAt (bytes, at), length = intAt (bytes, at + 4), bits = intAt (bytes, at + 8),
                       offset = intAt (bytes, at + 12);
            fields.push_back ({ at, 16, "rate, length, bits, data offset",
                                std::to_string (rate) + ", " + std::to_string (length) + ", " + std::to_string (bits) + ", "
                                    + std::to_string (offset), directoryColour });
            at += 16;
            // Turns the length into bytes: 8 at 16 bits gives 16 bytes, 8 at 24 bits gives 24.
            // Widening the length first makes the product 64-bit.
            data.emplace_back (offset, (juce::int64) length * (bits / 8));
        }

        // These offsets come from the directory records and not from the read position.
        for (size_t i = 0; i < data.size(); ++i)
            fields.push_back ({ data[i].first, data[i].second, "sample " + std::to_string (i) + " frames",
                                "big-endian, " + std::to_string (data[i].second) + " bytes", dataColour });

        return fields;
    }
}

std::string DocFigures::containerLayoutSvg()
{
    // A tiny instrument: the configuration, a background, one knob strip and two short samples.
    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", std::string ("<Instrument>...</Instrument>"));
    // Only the sizes of the two picture blocks reach the figure, so their contents do not matter.
    writer.addEntry ("background.png", juce::MemoryBlock (120));
    writer.addEntry ("knob.png", juce::MemoryBlock (64));
    writer.addSample ("Piano_C4_soft", 44100, 16, std::vector<float> (8, 0.25f));
    writer.addSample ("Piano_C4_hard", 44100, 24, std::vector<float> (8, 0.5f));
    const auto fields = fieldsOf (writer.toMemoryBlock());

    const int rowHeight = 22, top = 50, left = 20;
    // Three entries give 12 rows, the closing name 2, the count 1, two records 6 and their data 2:
    // 23 rows, so a height of 50 + 506 + 70 = 626.
    Svg svg (760, top + rowHeight * (int) fields.size() + 70);
    svg.label (left, 22, "Zantor_Perkal.bin, as zp-bin pack writes it (integers 32-bit little-endian)", "start",
               " font-weight=\"bold\"");
    svg.label (left + 60, top - 8, "offset", "end", " fill=\"#666666\"");
    svg.label (left + 80, top - 8, "field", "start", " fill=\"#666666\"");
    svg.label (left + 340, top - 8, "value in this example", "start", " fill=\"#666666\"");

    auto y = (double) top;

    for (const auto& f : fields)
    {
        svg.rect (left + 70, y, 660, rowHeight, f.colour, "#888888");
        svg.label (left + 60, y + 15, std::to_string (f.offset), "end", " font-family=\"DejaVu Sans Mono, monospace\"");
        svg.label (left + 80, y + 15, f.what + " (" + std::to_string (f.size) + " bytes)");
        svg.label (left + 340, y + 15, f.value);
        y += rowHeight;
    }

    const char* const legend[][2] = { { "#dbe9f6", "entries: setup.xml, background.png, pictures; the entry \"samples\" ends them" },
                                      { "#fde7c9", "sample directory: one record per sample" },
                                      { "#d9f2d9", "sample data (BIN audio) at each record's data offset" } };

    // The third swatch ends 62 below the last row, inside the 70 reserved in the height.
    for (int i = 0; i < 3; ++i)
    {
        svg.rect (left, y + 14 + 18 * i, 14, 12, legend[i][0], "#888888");
        svg.label (left + 22, y + 25 + 18 * i, legend[i][1]);
    }

    return svg.finish();
}
