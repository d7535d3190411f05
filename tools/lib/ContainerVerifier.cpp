/*
 * Checks a container in stages and collects what it finds as errors, warnings and notes, some for
 * the container as a whole and some for single patches. The stages run from the file's structure
 * through its loops and the configuration text to each patch's settings, and last, if asked, to
 * activating and playing the patches in the real processor. A stage that leaves nothing for the
 * next to work on returns the report as it stands, so a short report can mean an early stop.
 * Patches are matched by position throughout: the parsed configuration, the report and the
 * processor's programs share one index.
 */
#include "ContainerVerifier.h"

#include "ContainerFolder.h"
#include "ContainerScanner.h"
#include "PatchAudition.h"
#include "ToolError.h"
#include "XmlErrorLocator.h"

#include "config/ConfigNames.h"
#include "config/InstrumentConfig.h"
#include "config/XmlSafety.h"
#include "processor/PluginProcessor.h"

#include <map>
#include <set>

namespace tag = zp::configxml::tag;
namespace attr = zp::configxml::attr;

namespace
{
using Level = VerifyReport::Level;

juce::String q (const std::string& s) { return "\"" + juce::String (s) + "\""; }

// Quotes at most `limit` names and counts the rest: 15 names with the default limit give twelve
// names and "and 3 more".
juce::String joinNames (const std::vector<std::string>& names, size_t limit = 12)
{
    juce::StringArray parts;

    for (size_t i = 0; i < names.size() && i < limit; ++i)
        parts.add (q (names[i]));

    if (names.size() > limit)
        parts.add ("and " + juce::String ((int) (names.size() - limit)) + " more");

    return parts.joinIntoString (", ");
}

/** Per patch (in document order), the names of its Sound references that name no sound defined
    before it: the parser drops those without a word. */
std::vector<std::vector<std::string>> unresolvedReferences (const juce::XmlElement& root)
{
    // Gets one element per Patch element, empty when all its references resolve, because verify()
    // looks it up by patch index.
    std::vector<std::vector<std::string>> result;
    // Grows as the walk goes down the document, so a Sounds element placed after a Patches element
    // does not help the patches before it.
    std::set<std::string> defined;

    for (auto* child : root.getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (tag::sounds))
        {
            for (auto* s : child->getChildIterator())
                if (s->getTagName().equalsIgnoreCase (tag::sound))
                    defined.insert (s->getStringAttribute (attr::name).toStdString());
        }
        else if (child->getTagName().equalsIgnoreCase (tag::patches))
        {
            for (auto* p : child->getChildIterator())
            {
                if (! p->getTagName().equalsIgnoreCase (tag::patch))
                    continue;

                // Added before the references are read, so a patch without a Sounds element still
                // takes its place in the list.
                auto& missing = result.emplace_back();

                for (auto* sounds : p->getChildIterator())
                {
                    if (! sounds->getTagName().equalsIgnoreCase (tag::sounds))
                        continue;

                    // Tag names are compared without regard to case, sound names exactly. A name
                    // that is missing twice is listed twice.
                    for (auto* ref : sounds->getChildIterator())
                        if (ref->getTagName().equalsIgnoreCase (tag::sound)
                            && defined.count (ref->getStringAttribute (attr::name).toStdString()) == 0)
                            missing.push_back (ref->getStringAttribute (attr::name).toStdString());

                    break;   // only the first Sounds element of a patch is read
                }
            }
        }
    }

    return result;
}

// Judges a patch from its parsed settings and the container's sample names alone, without loading
// any audio. Findings are appended to `out`, so those already there stay.
void checkPatchStatically (const PatchConfig& patch, const std::set<std::string>& sampleNames,
                           std::vector<VerifyReport::Finding>& out)
{
    auto add = [&out] (Level l, const juce::String& t) { out.push_back ({ l, t }); };

    if (patch.numVoices <= 0)
        add (Level::warning, "has no voices (Setup numVoices " + juce::String (patch.numVoices) + "): it plays nothing");

    if (patch.sounds.empty())
        add (Level::warning, "has no sounds: it plays nothing");

    // Set 0 is there from the start and counts as selected without any key switch; other sets need
    // a key switch of type soundSet that names them.
    std::set<int> switchedSets { 0 };

    for (const auto& k : patch.keyswitches)
        if (k.type == zp::KeyswitchType::soundSet)
            switchedSets.insert (k.parameter);

    const auto ksFrom = patch.keyswitchRangeFromKey, ksTo = patch.keyswitchRangeToKey;

    for (const auto& sound : patch.sounds)
    {
        const auto what = "sound " + q (sound.name);
        std::vector<std::string> missing;

        // Collects each missing sample once, in the order of first use, even when several velocity
        // layers name it.
        for (const auto& element : sound.elements)
            for (const auto& name : element.samples)
                if (sampleNames.count (name) == 0 && std::find (missing.begin(), missing.end(), name) == missing.end())
                    missing.push_back (name);

        if (! missing.empty())
            add (Level::error, what + " names samples the container lacks: " + joinNames (missing));

        // Clamped to the keys 0 to 127, so a range from 120 to 140 becomes 120 to 127, while -5 to
        // -1 becomes 0 to -1 and is reported as empty.
        const auto from = juce::jmax (0, sound.noteRangeFrom), to = juce::jmin (127, sound.noteRangeTo);

        if (from > to)
            add (Level::warning, what + " plays on no key (note range " + juce::String (sound.noteRangeFrom) + " to "
                                     + juce::String (sound.noteRangeTo) + ")");
        else if (ksFrom >= 0 && from >= ksFrom && to <= ksTo)
            add (Level::warning, what + " plays on no key: its keys " + juce::String (from) + " to " + juce::String (to)
                                     + " all lie in the key-switch range " + juce::String (ksFrom) + " to " + juce::String (ksTo));

        if (sound.layer < 0 || sound.layer > 3)
            add (Level::warning, what + " uses layer " + juce::String (sound.layer) + " (layers are 0 to 3)");

        if (switchedSets.count (sound.soundSet) == 0)
            add (Level::warning, what + " is in sound set " + juce::String (sound.soundSet) + ", which no key switch selects");

        if (sound.centerNote < 0 || sound.centerNote > 127)
            add (Level::warning, what + " has no centre note in 0 to 127 (centerNote " + juce::String (sound.centerNote) + ")");

        if (sound.elements.empty())
            add (Level::warning, what + " has no velocity layers (SoundElement)");
    }

    // With 14 key groups the text names groups 13 to 14, counted from 1.
    if (patch.keyGroups.size() > 12)
        add (Level::warning, "has " + juce::String ((int) patch.keyGroups.size()) + " key groups: groups 13 to "
                                 + juce::String ((int) patch.keyGroups.size())
                                 + " have no parameters and play with the key-group defaults (only the first twelve have controls)");

    // Matters only when streaming is on: 16 ring buffers for 32 voices is reported, equal numbers
    // are not.
    if (patch.dfd && patch.numRingBuffers < patch.numVoices)
        add (Level::warning, "streams from disk with " + juce::String (patch.numRingBuffers) + " ring buffers for "
                                 + juce::String (patch.numVoices) + " voices: notes beyond that lose their streamed layers");
}

juce::String levelText (Level l)
{
    return l == Level::error ? "error" : (l == Level::warning ? "warning" : "note");
}
} // namespace

// Adds up the general findings and those of the patches, so the exit code and the summary line
// cover both.
int VerifyReport::count (Level level) const
{
    int n = 0;

    for (const auto& f : general)
        n += f.level == level ? 1 : 0;

    for (const auto& p : patches)
        for (const auto& f : p.findings)
            n += f.level == level ? 1 : 0;

    return n;
}

// Any error gives 1, strict or not. Warnings alone give 2, and only in strict mode; notes never
// change the code.
int VerifyReport::exitCode (bool strict) const
{
    if (count (Level::error) > 0)
        return 1;

    return strict && count (Level::warning) > 0 ? 2 : 0;
}

juce::String VerifyReport::toText() const
{
    juce::String out;

    for (const auto& f : general)
        out << levelText (f.level) << ": " << f.text << "\n";

    // Counts only patches whose activation was tried, so the summary reads "2 of 3 activate"
    // against those and not against all patches.
    int activated = 0, checked = 0;

    for (const auto& p : patches)
    {
        out << "patch " << p.index << " \"" << p.name << "\": ";

        if (p.activationChecked)
        {
            ++checked;
            activated += p.activated ? 1 : 0;
        }

        if (p.findings.empty())
        {
            // The wording tells how far the check went: played, only activated, or only examined
            // on paper.
            out << (p.played ? "activates and plays, no findings\n"
                             : (p.activationChecked ? "activates, no findings\n" : "no findings\n"));
            continue;
        }

        out << "\n";

        for (const auto& f : p.findings)
            out << "  " << levelText (f.level) << ": " << f.text << "\n";
    }

    out << "summary: " << (int) patches.size() << " patches";

    // Left out when no activation was tried, where "0 of 0" would look like a failure.
    if (checked > 0)
        out << ", " << activated << " of " << checked << " activate";

    out << "; " << count (Level::error) << " errors, " << count (Level::warning) << " warnings\n";
    return out;
}

namespace
{
/** Loops the plug-in drops, plays other than stored, or cannot find a sample for. */
template <typename Add>
void verifyLoops (const ContainerScan& scan, Add&& add)
{
    // Null when there is no loops entry or only empty ones, which is no finding: loops are
    // optional.
    const auto* entry = scan.findLast (ContainerScan::Kind::loops);

    if (entry == nullptr)
        return;

    const auto records = scan.loopRecords();

    // An entry of more than four bytes that yields no records is reported; a shorter one without
    // records passes in silence.
    if (records.empty() && entry->payloadSize > 4)
        add (Level::warning, "container: the loops entry is cut or its count is wrong: no sample loops");

    // Samples that already have a loop. A record gets in only after its own checks pass, so a
    // dropped loop does not make the next one for that sample count as the second.
    std::set<std::int32_t> looped;

    for (const auto& r : records)
    {
        // The negative test must come first, as the cast to size_t would turn -1 into a huge
        // index.
        if (r.sampleIndex < 0 || (size_t) r.sampleIndex >= scan.samples.size())
        {
            add (Level::warning, "container: a loop names sample " + juce::String (r.sampleIndex) + ", but there are "
                                     + juce::String ((int) scan.samples.size()) + " samples");
            continue;
        }

        const auto& sample = scan.samples[(size_t) r.sampleIndex];
        const auto what = "sample \"" + juce::String (sample.name) + "\": ";

        if (const auto problem = zp::LoopEntry::problem (r, sample.lengthInFrames); ! problem.empty())
        {
            add (Level::warning, what + juce::String (problem) + "; the loop is dropped");
            continue;
        }

        if (! looped.insert (r.sampleIndex).second)
        {
            add (Level::warning, what + "has a second loop " + juce::String (r.start) + ".." + juce::String (r.end)
                                     + ", which is ignored");
            continue;
        }

        // This check and the next do not skip the record, so one loop can get both warnings. A
        // loop starting at frame 100 with a cross-fade of 256 frames is reported here.
        if (r.crossFadeFrames > r.start)
            add (Level::warning, what + "loop cross-fade of " + juce::String (r.crossFadeFrames) + " frames is longer than the "
                                     + juce::String (r.start) + " frames before the loop");

        // curveOf() turns the stored number into a curve; when casting the result back gives
        // another number, the stored one was not a known curve.
        if ((std::int32_t) zp::BinLoop::curveOf (r.curve) != r.curve)
            add (Level::warning, what + "unknown loop cross-fade curve " + juce::String (r.curve) + ", which fades automatically");
    }
}
} // namespace

VerifyReport ContainerVerifier::verify (const juce::File& container, const Options& options)
{
    VerifyReport report;
    auto add = [&report] (Level l, const juce::String& t) { report.general.push_back ({ l, t }); };

    const auto scan = ContainerScan::of (container);

    for (const auto& p : scan.problems)
        add (Level::error, "container: " + p);

    // Kept in a variable because it is needed again further down, to decide whether the patches
    // may be activated.
    const auto damagedPictures = scan.damagedPictures();

    for (const auto& p : damagedPictures)
        add (Level::error, "container: " + p);

    // Without a directory there are no samples to compare a configuration with, so the report ends
    // with the structural errors.
    if (! scan.hasSampleDirectory)
        return report;

    verifyLoops (scan, add);

    // The configuration the plug-in would read: the loose override, else the container's text
    // up to its first zero byte.
    std::string text;

    if (options.configurationOverride != juce::File())
    {
        // A file that cannot be read gives an empty text, which is reported below as a missing
        // configuration.
        text = options.configurationOverride.loadFileAsString().toStdString();
    }
    else if (const auto* entry = scan.findLast (ContainerScan::Kind::configuration))
    {
        const auto bytes = scan.readPayload (*entry);
        text.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
        text = text.substr (0, text.find ('\0'));
    }

    // Puts the name of the text actually checked in front of the messages, so line and column lead
    // to the right file.
    const auto source = options.configurationOverride != juce::File() ? options.configurationOverride.getFileName()
                                                                       : juce::String ("setup.xml");

    if (text.empty())
    {
        add (Level::error, source + ": no configuration (the plug-in reports \"No configuration available in bin.\")");
        return report;
    }

    bool parsable = true;

    for (const auto& p : XmlErrorLocator::check (text))
    {
        add (p.fatal ? Level::error : Level::warning,
             source + ":" + juce::String (p.line) + ":" + juce::String (p.column) + ": " + p.message);
        // One fatal problem is enough to stop before parsing; the others are still listed first,
        // and warnings alone let the check go on.
        parsable = parsable && ! p.fatal;
    }

    if (! parsable)
        return report;

    // The element tree is needed besides the parsed configuration, because references the parser
    // drops can be seen only in the tree.
    const auto xml = zp::XmlSafety::parse (text);
    InstrumentConfig config;

    if (xml == nullptr)
    {
        // Only where the locator and JUCE's reader judge a name differently (a letter beyond
        // ASCII in a tag or attribute name, which JUCE takes or refuses by the locale).
        add (Level::error, source + ": JUCE's XML reader refuses this text (the plug-in reports \"Could not load patch configuration.\")");
        return report;
    }

    // The root name is tested first, so config is filled only from an <Instrument> document.
    // Everything below relies on that parse having succeeded.
    if (! xml->getTagName().equalsIgnoreCase (tag::instrument) || ! config.parse (text))
    {
        add (Level::error, source + ": the root element must be <Instrument> (the plug-in reports \"Could not load patch configuration.\")");
        return report;
    }

    std::set<std::string> sampleNames;

    for (const auto& s : scan.samples)
        sampleNames.insert (s.name);

    const auto unresolved = unresolvedReferences (*xml);

    for (size_t i = 0; i < config.patches.size(); ++i)
    {
        // Appended in the order of config.patches; the activation loop later finds its patch again
        // by this index.
        auto& patch = report.patches.emplace_back();
        patch.index = (int) i;
        patch.name = juce::String (config.patches[i].name);

        if (i < unresolved.size() && ! unresolved[i].empty())
            patch.findings.push_back ({ Level::warning, "refers to sounds no Sounds element defines before it (skipped): "
                                                           + joinNames (unresolved[i]) });

        checkPatchStatically (config.patches[i], sampleNames, patch.findings);

        // Compares with earlier patches only and stops at the first match: if patches 0, 2 and 4
        // share a name, both 2 and 4 are reported against 0.
        for (size_t j = 0; j < i; ++j)
            if (config.patches[j].name == config.patches[i].name)
            {
                patch.findings.push_back ({ Level::warning, "has the same name as patch " + juce::String ((int) j)
                                                               + ": selecting one after the other keeps the first one's sounds" });
                break;
            }
    }

    if (config.patches.empty())
        add (Level::warning, source + ": defines no patches");

    // Samples no patch plays, and sound definitions no patch uses.
    std::set<std::string> used, usedSounds;

    // Goes by the sounds patches really hold, so a sample named only by an unused sound definition
    // counts as unused as well.
    for (const auto& patch : config.patches)
        for (const auto& sound : patch.sounds)
        {
            usedSounds.insert (sound.name);

            for (const auto& element : sound.elements)
                used.insert (element.samples.begin(), element.samples.end());
        }

    std::vector<std::string> unused, unusedSounds;

    for (const auto& s : scan.samples)
        if (used.count (s.name) == 0)
            unused.push_back (s.name);

    for (const auto& [name, sound] : config.sounds)
        if (usedSounds.count (name) == 0)
            unusedSounds.push_back (name);

    if (! unused.empty())
        add (Level::warning, juce::String ((int) unused.size()) + " samples no sound of any patch uses: " + joinNames (unused));

    // Only a note, so it does not affect the exit code even in strict mode.
    if (! unusedSounds.empty())
        add (Level::note, "sounds no patch uses: " + joinNames (unusedSounds));

    // Playing happens inside the activation loop, so without `activate` the `play` option has no
    // effect.
    if (! options.activate)
        return report;

    // A damaged picture alone is enough to stop here, since the processor would load the
    // container's pictures too.
    if (! scan.problems.isEmpty() || ! damagedPictures.isEmpty())
    {
        add (Level::note, "patches were not activated: the container is damaged");
        return report;
    }

    // Activation through the processor itself: what the plug-in does when a host selects each
    // program in turn. Loading reports of the constructor belong to the container as a whole.
    const ContainerFolder folder (container, options.configurationOverride);
    // The processor gets a pointer to this object, so it must be declared first: locals are
    // destroyed in reverse order, and the reporter then outlives the processor.
    zp::RecordingLoadingReporter reports;
    SimpleSamplerComponentAudioProcessor processor (folder.getFolder(), &reports);

    // A loop the plug-in drops or shortens leaves the instrument playable: a warning, as the
    // container's own loop checks above are.
    for (const auto& e : reports.errors)
        if (e.title != "SampleBin is corrupted")
            add (e.title == "Loops" ? Level::warning : Level::error,
                 "loading: " + e.title + ": " + e.message.replace ("\n", " ").trim());

    const auto numPatches = processor.getNumPrograms();
    // Taken before the loop switches programs, to record what the constructor achieved.
    const auto firstActivated = processor.getCurrentPatch() != nullptr;

    for (int n = 0; n < juce::jmin (numPatches, (int) report.patches.size()); ++n)
    {
        // Patch 0 was activated by the constructor; it is tried again last so that its own
        // reports can be told apart.
        const auto i = numPatches > 1 ? (n + 1) % numPatches : 0;
        auto& patch = report.patches[(size_t) i];
        patch.activationChecked = true;

        // With a single program nothing is switched, and the reports of the constructor are judged
        // instead.
        if (numPatches > 1)
        {
            // Cleared before the switch, so that whatever is in the list afterwards belongs to
            // this patch.
            reports.errors.clear();
            processor.setCurrentProgram (i);
        }

        const auto current = processor.getCurrentPatch();
        // Having a current patch is not enough: after a failed switch it could still be the
        // previous one, so its name is compared with the one asked for.
        patch.activated = current != nullptr && current->name == config.patches[(size_t) i].name
                          && (numPatches > 1 || firstActivated);

        // With a single program the list still holds the constructor's reports. Those were added
        // to the general findings above except for the corrupted SampleBin, so only that one is
        // taken here.
        for (const auto& e : reports.errors)
            if (numPatches > 1 || e.title == "SampleBin is corrupted")
                patch.findings.push_back ({ Level::error, "activation: " + e.title + ": " + e.message.replace ("\n", " ").trim() });

        if (! patch.activated)
        {
            // The general text is used only when no report has given a reason.
            if (reports.errors.empty())
                patch.findings.push_back ({ Level::error, "does not activate" });

            continue;
        }

        if (options.play)
        {
            // Plays whatever patch is current, so it has to run before the loop moves on to the
            // next program.
            const auto heard = PatchAudition::run (processor);
            // Means that the audition ran, not that every sound was heard; silent sounds are added
            // as a warning.
            patch.played = true;

            if (! heard.silentSounds.isEmpty())
                patch.findings.push_back ({ Level::warning, "silent when played: " + heard.silentSounds.joinIntoString (", ") });
        }
    }

    return report;
}
