/*
 * Turns a folder or a pack.xml manifest into the ordered list of files that make up a container.
 * fromFolder() hands over to fromManifest() when the folder holds a manifest and otherwise
 * collects files by name and type; both gather whole folders of audio through addAudioFilesOf().
 * Neither looks for clashing or illegal names, so validate() has to run on the finished plan
 * before it is used. Faults are thrown as ToolError, and those of a manifest element carry its tag
 * and number.
 */
#include "PackPlan.h"

#include "ToolError.h"
#include "XmlErrorLocator.h"
#include "config/XmlSafety.h"

#include <map>

namespace
{
constexpr const char* manifestName = "pack.xml";

// Removes only the last extension: "harp.c4.wav" gives "harp.c4".
std::string nameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension().toStdString();
}

// Empty text gives 0, the default of Sample::bitsOverride. Text that does not start with a number
// also reads as 0, but is refused by the check.
int parseBits (const juce::String& text, const juce::String& where)
{
    if (text.isEmpty())
        return 0;

    const auto bits = text.getIntValue();

    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw ToolError (where + ": bits must be 8, 16, 24 or 32, not \"" + text + "\"");

    return bits;
}

// The loop attributes of one manifest element. An empty mode means the attribute was absent, which
// differs from an explicit "none".
struct LoopChoice
{
    std::optional<zp::LoopMode> mode;
    int crossFade = 0;
    zp::CrossfadeCurve curve = zp::CrossfadeCurve::automatic;
};

// The three attributes are read independently: an absent one keeps the struct's default, a present
// one must parse or the plan is abandoned.
LoopChoice parseLoopChoice (const juce::XmlElement& e, const juce::String& where)
{
    LoopChoice choice;

    if (e.hasAttribute ("loop"))
    {
        choice.mode = zp::BinLoop::parseMode (e.getStringAttribute ("loop"));

        if (! choice.mode)
            throw ToolError (where + ": loop must be none, continuous or sustain");
    }

    if (e.hasAttribute ("crossfade"))
    {
        const auto text = e.getStringAttribute ("crossfade").trim();

        // Digits only keeps out signs and fractions, and nine of them at most keep the value
        // within an int: 999999999 fits, 4294967296 would not.
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 9)
            throw ToolError (where + ": crossfade must be a number of frames");

        choice.crossFade = text.getIntValue();
    }

    if (e.hasAttribute ("crossfadeCurve"))
    {
        const auto curve = zp::BinLoop::parseCurve (e.getStringAttribute ("crossfadeCurve"));

        if (! curve)
            throw ToolError (where + ": crossfadeCurve must be auto, power or gain");

        choice.curve = *curve;
    }

    return choice;
}

// Appends the folder's audio files, all with the same settings. Names come from the file name
// alone, so a/c4.wav and b/c4.wav both become "c4", which validate() then refuses.
void addAudioFilesOf (PackPlan& plan, const juce::File& folder, bool recursive,
                      ChannelChoice channels, int bits, const LoopChoice& loop = {})
{
    const AudioFileImporter importer;
    // Links to folders are followed, but a link back to a parent does not keep the search going
    // for ever.
    auto files = folder.findChildFiles (juce::File::findFiles, recursive, "*", juce::File::FollowSymlinks::noCycles);

    // Sorted by path so a folder packs the same way on every machine.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compare (b.getFullPathName()) < 0; });

    // Names with a leading dot are skipped even if the type fits, such as the "._c4.wav"
    // companions macOS leaves on foreign volumes.
    for (const auto& f : files)
        if (importer.isAudioFile (f) && ! f.getFileName().startsWithChar ('.'))
            plan.samples.push_back ({ nameOf (f), f, channels, bits, loop.mode, loop.crossFade, loop.curve });
}

// The digits are checked beforehand because loadFromHexString() skips other characters instead of
// failing. "4B31" gives two bytes, the name "K1"; empty text passes and gives an empty name.
juce::MemoryBlock hexToBytes (const juce::String& hex, const juce::String& where)
{
    juce::MemoryBlock bytes;

    if (hex.length() % 2 != 0 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
        throw ToolError (where + ": nameHex must be pairs of hexadecimal digits");

    bytes.loadFromHexString (hex);
    return bytes;
}
} // namespace

// A manifest takes over completely: files it does not mention are not added, and the defaults
// apply where it gives no channel or bits.
PackPlan PackPlan::fromFolder (const juce::File& folder, ChannelChoice defaultChannels, int defaultBits)
{
    if (! folder.isDirectory())
        throw ToolError (folder.getFullPathName() + ": not a folder");

    const auto manifest = folder.getChildFile (manifestName);

    if (manifest.existsAsFile())
        return fromManifest (manifest, defaultChannels, defaultBits);

    PackPlan plan;
    plan.setup = folder.getChildFile ("setup.xml");

    if (! plan.setup.existsAsFile())
        throw ToolError (folder.getFullPathName() + ": has no setup.xml (the instrument's configuration)");

    if (folder.getChildFile ("background.png").existsAsFile())
        plan.background = folder.getChildFile ("background.png");

    // Pictures are taken from the top folder only, whereas the audio search below includes
    // subfolders. Sorting makes their order independent of the file system.
    auto pictures = folder.findChildFiles (juce::File::findFiles, false, "*.png");
    std::sort (pictures.begin(), pictures.end());

    for (const auto& p : pictures)
        if (p.getFileName() != "background.png")
            plan.pictures.push_back ({ nameOf (p), p });

    addAudioFilesOf (plan, folder, true, defaultChannels, defaultBits);
    return plan;
}

// Children are taken in document order, which becomes the order of pictures and samples. Setup and
// Background hold one file each, so a later element replaces an earlier one.
PackPlan PackPlan::fromManifest (const juce::File& manifest, ChannelChoice defaultChannels, int defaultBits)
{
    const auto path = manifest.getFullPathName();

    if (! manifest.existsAsFile())
        throw ToolError (path + ": no such file");

    const auto text = manifest.loadFileAsString();
    // This pass comes before the parse because it supplies the line and column for the message.
    const auto problems = XmlErrorLocator::check (text.toStdString());

    // Warnings may come before it: the fatal problem is the last one.
    if (! problems.empty() && problems.back().fatal)
        throw ToolError (path + ":" + juce::String (problems.back().line) + ":" + juce::String (problems.back().column)
                         + ": " + problems.back().message);

    const auto xml = zp::XmlSafety::parse (text);

    if (xml == nullptr || ! xml->hasTagName ("Pack"))
        throw ToolError (path + ": not a pack manifest (the root element must be <Pack>)");

    const auto base = manifest.getParentDirectory();
    PackPlan plan;
    int index = 0;

    for (auto* e : xml->getChildIterator())
    {
        // Counts from 1 over all children, not per tag: "<Sample> #4" is the fourth element, not
        // the fourth sample.
        ++index;
        const auto where = path + ": <" + e->getTagName() + "> #" + juce::String (index);
        // Relative paths are resolved against the manifest's folder; an absolute path is taken as
        // it is.
        const auto file = e->hasAttribute ("file") ? base.getChildFile (e->getStringAttribute ("file")) : juce::File();

        // Handled ahead of the file attribute check, since this element names a folder. Without a
        // folder attribute it means the manifest's own.
        if (e->hasTagName ("Samples"))
        {
            const auto folder = base.getChildFile (e->getStringAttribute ("folder", "."));

            if (! folder.isDirectory())
                throw ToolError (where + ": " + folder.getFullPathName() + " is not a folder");

            const auto channels = e->hasAttribute ("channel") ? parseChannelChoice (e->getStringAttribute ("channel")) : defaultChannels;
            // An attribute that is present but empty gives 0 and so cancels the default depth.
            const auto bits = e->hasAttribute ("bits") ? parseBits (e->getStringAttribute ("bits"), where) : defaultBits;
            addAudioFilesOf (plan, folder, e->getBoolAttribute ("recursive", true), channels, bits, parseLoopChoice (*e, where));
            continue;
        }

        if (! e->hasAttribute ("file"))
            throw ToolError (where + ": needs a file attribute");

        if (e->hasTagName ("Setup"))
        {
            plan.setup = file;
        }
        else if (e->hasTagName ("Background"))
        {
            plan.background = file;
        }
        else if (e->hasTagName ("Picture"))
        {
            Picture p { e->getStringAttribute ("name", file.getFileNameWithoutExtension()).toStdString(), file };

            // nameHex wins over name if both are given. validate() still applies to the result, so
            // a zero byte in a picture's name is refused there.
            if (e->hasAttribute ("nameHex"))
            {
                const auto bytes = hexToBytes (e->getStringAttribute ("nameHex"), where);
                p.name.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
            }

            plan.pictures.push_back (std::move (p));
        }
        else if (e->hasTagName ("Sample"))
        {
            Sample s { nameOf (file), file, defaultChannels, defaultBits };

            if (e->hasAttribute ("nameHex"))
            {
                const auto bytes = hexToBytes (e->getStringAttribute ("nameHex"), where);
                // Assigned with an explicit length, so zero bytes and bytes that are not valid
                // UTF-8 stay in the name.
                s.name.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
            }
            else if (e->hasAttribute ("name"))
            {
                s.name = e->getStringAttribute ("name").toStdString();
            }

            if (e->hasAttribute ("channel"))
                s.channels = parseChannelChoice (e->getStringAttribute ("channel"));

            if (e->hasAttribute ("bits"))
                s.bitsOverride = parseBits (e->getStringAttribute ("bits"), where);

            const auto loop = parseLoopChoice (*e, where);
            s.loopMode = loop.mode;
            s.loopCrossFade = loop.crossFade;
            s.loopCurve = loop.curve;

            plan.samples.push_back (std::move (s));
        }
        else
        {
            throw ToolError (where + ": unknown element (use Setup, Background, Picture, Sample or Samples)");
        }
    }

    // Only tests that a Setup element was given; whether the file exists is left to validate().
    if (plan.setup == juce::File())
        throw ToolError (path + ": names no <Setup file=\"...\"/> (the instrument's configuration)");

    return plan;
}

// Stops at the first fault, in the order setup, background, pictures, samples. An unset background
// is allowed.
void PackPlan::validate() const
{
    if (! setup.existsAsFile())
        throw ToolError (setup.getFullPathName() + ": no such file (the configuration)");

    if (background != juce::File() && ! background.existsAsFile())
        throw ToolError (background.getFullPathName() + ": no such file (the background)");

    // The pointers refer to elements of the plan's own vectors, which stay unchanged here, and let
    // the message name both files.
    std::map<std::string, const Picture*> pictureNames;

    for (const auto& p : pictures)
    {
        if (! p.file.existsAsFile())
            throw ToolError (p.file.getFullPathName() + ": no such file");

        // The reader derives a picture's key from its entry name "<key>.png", cutting at the
        // first ".png"; the key "background" would become the background itself.
        if (p.name.find (".png") != std::string::npos || p.name == "background" || p.name.find ('\0') != std::string::npos)
            throw ToolError (p.file.getFullPathName() + ": cannot be stored as a picture named \"" + juce::String (p.name)
                             + "\" (names must not contain \".png\" or a zero byte, and must not be \"background\")");

        // emplace() leaves an existing entry alone, so on a clash `it` is the earlier picture and
        // p the later one.
        if (auto [it, inserted] = pictureNames.emplace (p.name, &p); ! inserted)
            throw ToolError ("two pictures named \"" + juce::String (p.name) + "\": " + it->second->file.getFullPathName()
                             + " and " + p.file.getFullPathName());
    }

    // Kept apart from the picture names, so a sample and a picture may share one.
    std::map<std::string, const Sample*> sampleNames;

    for (const auto& s : samples)
    {
        // An empty name can come from an empty name or nameHex attribute.
        if (s.name.empty())
            throw ToolError (s.file.getFullPathName() + ": a sample needs a non-empty name");

        if (auto [it, inserted] = sampleNames.emplace (s.name, &s); ! inserted)
            throw ToolError ("two samples named \"" + juce::String (s.name) + "\": " + it->second->file.getFullPathName()
                             + " and " + s.file.getFullPathName() + " (rename one, or give names in a manifest)");
    }
}
