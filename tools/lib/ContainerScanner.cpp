/*
 * Walks a container file from front to back and turns it into lists of entries, sample records and
 * problem texts. The walk goes through a small Reader that knows the file's length: an entry is a
 * name length, a name, a number and a payload, and the walk ends at the "samples" entry, at a name
 * length of 0 or less, or at a length that does not fit. A second pass then checks the sample
 * records against the file size. The other methods work on the finished scan, but payloads are
 * read from the file again by its path, so it must still be there unchanged.
 */
#include "ContainerScanner.h"

#include "PictureCheck.h"
#include "ToolError.h"

namespace
{
// Keeps the length taken at construction, so every bounds test compares against the same number.
// It holds only a reference: the stream must outlive it.
class Reader
{
public:
    explicit Reader (juce::FileInputStream& s) : stream (s), size (s.getTotalLength()) {}

    juce::int64 position() const { return stream.getPosition(); }
    juce::int64 remaining() const { return size - stream.getPosition(); }

    /** As the plug-in reads: fewer than four bytes left reads as 0. */
    std::int32_t readInt()
    {
        // Moving to the end makes the next read return 0 as well, so a truncated tail ends the
        // entry loop as a name length of 0.
        if (remaining() < 4)
        {
            stream.setPosition (size);
            return 0;
        }

        return (std::int32_t) stream.readInt();   // little-endian
    }

    // The caller must have checked that n lies between 0 and remaining(): it becomes the buffer
    // size as it stands, and a negative value would turn into a huge size_t.
    std::string readBytes (std::int32_t n)
    {
        std::string s ((size_t) n, '\0');
        const auto got = stream.read (s.data(), n);
        // A short read shrinks the string to what arrived, a failed one (negative count) to
        // nothing.
        s.resize ((size_t) juce::jmax (0, got));
        return s;
    }

    void skip (juce::int64 n) { stream.setPosition (stream.getPosition() + n); }

private:
    juce::FileInputStream& stream;
    juce::int64 size;
};

juce::String at (juce::int64 offset)
{
    return "at byte " + juce::String (offset) + ": ";
}
} // namespace

juce::String ContainerScan::describe (Kind kind)
{
    switch (kind)
    {
        case Kind::configuration: return "configuration";
        case Kind::background:    return "background";
        case Kind::picture:       return "picture";
        case Kind::loops:         return "loops";
        case Kind::samples:       return "samples";
        case Kind::other:         break;
    }

    return "skipped";
}

ContainerScan ContainerScan::of (const juce::File& file)
{
    ContainerScan scan;
    scan.file = file;

    if (file.isDirectory())
        throw ToolError (file.getFullPathName() + ": is a folder, not a container file");

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        throw ToolError (file.getFullPathName() + ": cannot be opened (" + stream.getStatus().getErrorMessage() + ")");

    scan.fileSize = stream.getTotalLength();
    Reader in (stream);

    if (scan.fileSize == 0)
    {
        scan.problems.add ("the file is empty");
        return scan;
    }

    for (;;)
    {
        const auto entryOffset = in.position();
        const auto nameLength = in.readInt();

        if (nameLength <= 0)
        {
            if (nameLength < 0)
                scan.problems.add (at (entryOffset) + "negative entry name length " + juce::String (nameLength) + " ends the entries");

            break;
        }

        // A name length with nothing behind it ends the walk without a problem of its own; the
        // test for a missing directory after the loop reports it.
        if (in.remaining() <= 0)
            break;

        if (nameLength > in.remaining())
        {
            scan.problems.add (at (entryOffset) + "entry name length " + juce::String (nameLength)
                               + " runs past the end of the file");
            break;
        }

        Entry e;
        e.offset = entryOffset;
        e.name = in.readBytes (nameLength);

        // The kinds below are matched on the cut name, so "samples" followed by a zero byte and
        // other text still counts as the directory.
        if (const auto zero = e.name.find ('\0'); zero != std::string::npos)
            e.name.resize (zero);

        // The order matters: "background.png" contains ".png" too and would otherwise become an
        // ordinary picture. The ".png" may stand anywhere in a name, so "knob.png.bak" is a
        // picture with the key "knob".
        if (e.name == "background.png")
            e.kind = Kind::background;
        else if (e.name.size() >= 4 && e.name.find (".png") != std::string::npos)
            e.kind = Kind::picture, e.pictureKey = e.name.substr (0, e.name.find (".png"));
        else if (e.name == "setup.xml")
            e.kind = Kind::configuration;
        else if (e.name == zp::LoopEntry::name)
            e.kind = Kind::loops;
        else if (e.name == "samples")
            e.kind = Kind::samples;

        const auto sizeOffset = in.position();
        // For the sample directory this number is a count of records, for other kinds a length in
        // bytes.
        const auto size = in.readInt();
        e.payloadOffset = in.position();

        if (e.kind == Kind::samples)
        {
            // Stored before the count is checked, so the directory is listed even when its count
            // is negative.
            scan.entries.push_back (e);

            if (size < 0)
            {
                scan.problems.add (at (sizeOffset) + "negative sample count " + juce::String (size));
                break;
            }

            scan.hasSampleDirectory = true;

            // A record takes at least 24 bytes: a count beyond what the file can hold is a lie.
            if ((juce::int64) size * 24 > in.remaining())
                scan.problems.add (at (sizeOffset) + "sample count " + juce::String (size)
                                   + " is more than the rest of the file can hold");

            // Too large a count is only reported above; the loop still collects the records that
            // fit and stops at the first one that does not.
            for (std::int32_t i = 0; i < size; ++i)
            {
                Sample s;
                s.recordOffset = in.position();
                const auto length = in.readInt();

                if (length < 0 || length > in.remaining())
                {
                    scan.problems.add (at (s.recordOffset) + "sample record " + juce::String (i) + ": name length "
                                       + juce::String (length) + (length < 0 ? " is negative" : " runs past the end of the file"));
                    // The records read so far stay in the list, but the directory no longer counts
                    // as present.
                    scan.hasSampleDirectory = false;
                    break;
                }

                s.name = in.readBytes (length);

                // The four 32-bit fields below take 16 bytes. Testing for all of them first keeps
                // readInt() from filling a cut record with zeros.
                if (in.remaining() < 16)
                {
                    scan.problems.add (at (s.recordOffset) + "sample record " + juce::String (i) + " is cut off by the end of the file");
                    scan.hasSampleDirectory = false;
                    break;
                }

                s.sampleRate = in.readInt();
                s.lengthInFrames = in.readInt();
                s.bitsPerSample = in.readInt();
                s.dataOffset = in.readInt();
                scan.samples.push_back (std::move (s));
            }

            e.payloadSize = in.position() - e.payloadOffset;
            // The copy stored before the records were read still has payload size 0, so it is
            // replaced.
            scan.entries.back() = e;
            break;   // nothing after the directory is ever read
        }

        if (size > in.remaining())
        {
            scan.problems.add (at (sizeOffset) + "entry \"" + juce::String (e.name) + "\" claims " + juce::String (size)
                               + " bytes, but only " + juce::String (in.remaining()) + " follow");
            // Keeps the entry with the bytes that are there: a claim of 500 with 120 left gives a
            // payload size of 120.
            e.payloadSize = juce::jmax ((juce::int64) 0, in.remaining());
            scan.entries.push_back (e);
            break;
        }

        // A negative size passes the test above and becomes 0 here, so the next entry starts right
        // behind the size field.
        e.payloadSize = juce::jmax (0, size);
        in.skip (e.payloadSize);
        scan.entries.push_back (e);
    }

    // Added only when nothing else was found, since an earlier problem already explains why the
    // directory is missing.
    if (! scan.hasSampleDirectory && scan.problems.isEmpty())
        scan.problems.add ("no \"samples\" entry: the plug-in reports \"Bin not ready.\"");

    for (const auto& s : scan.samples)
    {
        const auto where = "sample \"" + juce::String (s.name) + "\" (record at byte " + juce::String (s.recordOffset) + "): ";

        // Each sample gets at most one problem, the first that applies. The range test comes last
        // because it needs a valid depth and length: 1000 frames at 16 bits take 2000 bytes, so
        // with a data offset of 500 the file must have at least 2500.
        if (s.bitsPerSample != 8 && s.bitsPerSample != 16 && s.bitsPerSample != 24 && s.bitsPerSample != 32)
            scan.problems.add (where + juce::String (s.bitsPerSample) + " bits per sample (8, 16, 24 or 32 are readable)");
        else if (s.sampleRate <= 0)
            scan.problems.add (where + "sample rate " + juce::String (s.sampleRate));
        else if (s.lengthInFrames < 0)
            scan.problems.add (where + "negative length " + juce::String (s.lengthInFrames));
        else if (s.dataOffset < 0 || s.dataOffset + s.dataBytes() > scan.fileSize)
            scan.problems.add (where + "its frames (bytes " + juce::String (s.dataOffset) + " to "
                               + juce::String ((juce::int64) s.dataOffset + s.dataBytes()) + ") lie outside the file of "
                               + juce::String (scan.fileSize) + " bytes");
    }

    return scan;
}

juce::MemoryBlock ContainerScan::readPayload (const Entry& entry) const
{
    juce::MemoryBlock block;
    juce::FileInputStream stream (file);

    // The block stays empty when the entry has no payload or the file cannot be opened or
    // positioned; no error is raised.
    if (entry.payloadSize > 0 && stream.openedOk() && stream.setPosition (entry.payloadOffset))
        stream.readIntoMemoryBlock (block, (ssize_t) entry.payloadSize);

    return block;
}

// Entries without a payload are passed over, so an empty later entry does not hide a filled
// earlier one. The key counts for pictures only. The pointer leads into the entries vector and is
// valid only while that is unchanged.
const ContainerScan::Entry* ContainerScan::findLast (Kind kind, const std::string& pictureKey) const
{
    const Entry* found = nullptr;

    for (const auto& e : entries)
        if (e.kind == kind && e.payloadSize > 0 && (kind != Kind::picture || e.pictureKey == pictureKey))
            found = &e;

    return found;
}

std::vector<zp::LoopRecord> ContainerScan::loopRecords() const
{
    const auto* entry = findLast (Kind::loops);

    if (entry == nullptr)
        return {};

    const auto payload = readPayload (*entry);
    return zp::LoopEntry::decode (payload.getData(), payload.getSize());
}

// Repeats the conditions of the sample checks in of(); change both together, or a sample could be
// reported as a problem and still pass here.
bool ContainerScan::isSampleReadable (const Sample& s) const noexcept
{
    return (s.bitsPerSample == 8 || s.bitsPerSample == 16 || s.bitsPerSample == 24 || s.bitsPerSample == 32)
           && s.sampleRate > 0 && s.lengthInFrames >= 0 && s.dataOffset >= 0
           && s.dataOffset + s.dataBytes() <= fileSize;
}

juce::StringArray ContainerScan::damagedPictures() const
{
    juce::StringArray damaged;

    // Looks at every filled picture entry, including those a later entry of the same name
    // replaces.
    for (const auto& e : entries)
        if ((e.kind == Kind::picture || e.kind == Kind::background) && e.payloadSize > 0)
            if (const auto check = PictureCheck::of (readPayload (e)); ! check.ok)
                damaged.add ("picture \"" + juce::String (e.name) + "\" (at byte " + juce::String (e.offset) + "): " + check.problem);

    return damaged;
}
