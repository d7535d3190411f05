/*
 * Formats the result of a container scan as plain text. describe() builds one string section by
 * section: entries, configuration, pictures, samples with their loops, totals and finally the
 * problems the scan found. Most figures come straight from the scan, but picture payloads are read
 * again and decoded to learn their size in pixels. Nothing is printed here; the caller gets the
 * text.
 */
#include "ContainerListing.h"

#include "PictureCheck.h"

namespace
{
// Pads but does not cut: a value wider than its column pushes the rest of the line to the right.
juce::String col (const juce::String& s, int width) { return s.paddedRight (' ', width); }

juce::String quoted (const std::string& bytes)
{
    // Names are bytes: show what is not printable as escapes rather than garbling the terminal.
    juce::String out;

    for (auto c : bytes)
    {
        const auto u = (unsigned char) c;

        if (u >= 0x20 && u != 0x7f)
            out << juce::String::charToString ((juce::juce_wchar) u);
        else
            out << "\\x" << juce::String::toHexString ((int) u).paddedLeft ('0', 2);
    }

    // The text form is used only for valid UTF-8 without line breaks or tabs, which would upset
    // the table. Otherwise the form built byte by byte is returned: a name of "a", tab, "b" shows
    // as a\x09b.
    const auto utf8 = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    return (juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()) && ! utf8.containsAnyOf ("\r\n\t"))
               ? utf8 : out;
}
} // namespace

juce::String ContainerListing::describe (const ContainerScan& scan)
{
    juce::String out;
    out << scan.file.getFullPathName() << ": " << scan.fileSize << " bytes, " << (int) scan.entries.size() << " entries, "
        << (int) scan.samples.size() << " samples\n\n";

    out << "Entries\n  " << col ("offset", 12) << col ("size", 12) << col ("kind", 15) << "name\n";

    for (const auto& e : scan.entries)
    {
        out << "  " << col (juce::String (e.offset), 12) << col (juce::String (e.payloadSize), 12)
            << col (ContainerScan::describe (e.kind), 15) << quoted (e.name);

        if (e.kind == ContainerScan::Kind::picture)
            out << "  (key \"" << quoted (e.pictureKey) << "\")";

        out << "\n";
    }

    out << "\nConfiguration: ";

    // When several configurations are stored, the last one counts; earlier ones appear only in the
    // table of entries.
    if (const auto* c = scan.findLast (ContainerScan::Kind::configuration))
        out << c->payloadSize << " bytes\n";
    else
        out << "none\n";

    out << "Pictures:\n";
    bool anyPicture = false;

    for (const auto& e : scan.entries)
    {
        // Entries without a payload are left out here but remain in the table above. Pictures
        // sharing a key are each listed, also those that a later one replaces.
        if ((e.kind != ContainerScan::Kind::picture && e.kind != ContainerScan::Kind::background) || e.payloadSize <= 0)
            continue;

        anyPicture = true;
        const auto picture = PictureCheck::of (scan.readPayload (e));
        out << "  " << col (e.kind == ContainerScan::Kind::background ? juce::String ("(background)") : quoted (e.pictureKey), 24)
            << (picture.ok ? juce::String (picture.width) + " x " + juce::String (picture.height) + " pixels"
                           : "does not decode: " + picture.problem)
            << ", " << e.payloadSize << " bytes\n";
    }

    if (! anyPicture)
        out << "  none\n";

    out << "\nSamples\n  " << col ("name", 28) << col ("rate", 8) << col ("bits", 6)
        << col ("frames", 11) << col ("seconds", 10) << col ("offset", 12) << "bytes\n";

    juce::int64 audioBytes = 0;
    double audioSeconds = 0.0;
    // Fetched once, then filtered by index for each sample below. A record whose index matches no
    // sample is therefore not shown in this table.
    const auto loops = scan.loopRecords();

    for (size_t index = 0; index < scan.samples.size(); ++index)
    {
        const auto& s = scan.samples[index];
        // A damaged record may hold a rate of 0, which must not be divided by. With a valid one,
        // 22050 frames at 44100 give 0.500 seconds.
        const auto seconds = s.sampleRate > 0 ? (double) s.lengthInFrames / s.sampleRate : 0.0;
        // The "f" marks 32-bit samples as float; the other depths are integers.
        out << "  " << col (quoted (s.name), 28) << col (juce::String (s.sampleRate), 8)
            << col (juce::String (s.bitsPerSample) + (s.bitsPerSample == 32 ? "f" : ""), 6)
            << col (juce::String (s.lengthInFrames), 11) << col (juce::String (seconds, 3), 10)
            << col (juce::String (s.dataOffset), 12) << s.dataBytes() << "\n";

        // Every record naming the sample is shown, with what the plug-in makes of it.
        bool counted = false;

        for (const auto& r : loops)
        {
            if (r.sampleIndex != (std::int32_t) index)
                continue;

            out << "      loop " << r.start << ".." << r.end << " ";

            // The range is checked before the cast, so a stored number without a name is shown as
            // it is instead of becoming an invalid enum value.
            if (r.mode >= 0 && r.mode <= 2)
                out << zp::BinLoop::modeName ((zp::LoopMode) r.mode);
            else
                out << "mode " << r.mode;

            out << ", cross-fade " << r.crossFadeFrames;

            // The curve only where the entry says something other than the automatic one.
            if (r.curve != 0)
            {
                out << " " << zp::BinLoop::curveName (zp::BinLoop::curveOf (r.curve));

                // curveOf() turns the stored number into a curve that has a name. If the result
                // differs from the number, the number was not a known curve, and it is shown next
                // to the curve used instead.
                if (zp::BinLoop::curveOf (r.curve) != (zp::CrossfadeCurve) r.curve)
                    out << " (unknown curve " << r.curve << ")";
            }

            if (const auto problem = zp::LoopEntry::problem (r, s.lengthInFrames); ! problem.empty())
                out << "  (dropped: " << juce::String (problem) << ")";
            else if (counted)
                out << "  (ignored: the sample's first loop counts)";

            // Updated only after the record's own remark is written; otherwise the first valid
            // loop would be called ignored. With one invalid record followed by two valid ones,
            // the remarks are "dropped", none and "ignored".
            counted = counted || zp::LoopEntry::problem (r, s.lengthInFrames).empty();
            out << "\n";
        }
        // Negative sizes from damaged records count as zero in the total.
        audioBytes += juce::jmax ((juce::int64) 0, s.dataBytes());
        audioSeconds += seconds;
    }

    out << "  total: " << (int) scan.samples.size() << " samples, " << juce::String (audioSeconds, 1) << " s, "
        << audioBytes << " bytes of audio\n";

    // The heading appears only when the scan found something to report.
    if (! scan.problems.isEmpty())
    {
        out << "\nProblems\n";

        for (const auto& p : scan.problems)
            out << "  " << p << "\n";
    }

    return out;
}
