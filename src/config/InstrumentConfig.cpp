/*
 * Reads the setup text into sounds, patches and loops. parse checks the root element, then walks
 * its children once: definitions go into a map by name, and each patch copies the definitions it
 * places and lays its own settings over the copy. One CopyBudget runs through the whole pass and
 * makes parse fail when the copies grow too large. Absent attributes get defaults, and choice
 * words go through readMode. parse adds to what the members already hold, so clear() comes first
 * when a configuration is to be replaced.
 */
#include "InstrumentConfig.h"

#include "ConfigNames.h"
#include "ModulationParsing.h"
#include "XmlAttributeReader.h"
#include "XmlSafety.h"

#include "config/StreamingLimits.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
    using R = zp::XmlAttributeReader;
    namespace tag = zp::configxml::tag;
    namespace attr = zp::configxml::attr;

    /** Patches copy the sound definitions they refer to, so a small text could refer to one big
        sound millions of times. Far above any real instrument; a text that needs more is refused. */
    constexpr size_t maxCopiedSoundItems = (size_t) 1 << 21;

    // Counts what the patches of one document have copied so far. used never passes
    // maxCopiedSoundItems, and once exceeded is set it stays set, so every later request is
    // refused, even a small one.
    struct CopyBudget
    {
        size_t used = 0;
        bool exceeded = false;

        bool take (const SoundConfig& sound) noexcept
        {
            // A sound costs 1 for itself, 1 per element and 1 per sample: 2 elements with 3
            // samples each cost 1 + 2 + 6 = 9. Counting placements alone would miss one large
            // sound used many times.
            size_t weight = 1 + sound.elements.size();

            for (const auto& element : sound.elements)
                weight += element.samples.size();

            // Compares with what is left instead of adding first, so the sum cannot overflow; the
            // subtraction cannot wrap because used stays within the limit. At cost 9, 233016
            // copies use 2097144 of 2097152, and the next one is refused.
            if (exceeded || weight > maxCopiedSoundItems - used)
            {
                exceeded = true;
                return false;
            }

            used += weight;
            return true;
        }
    };

    /** Key numbers are stored as read plus the patch's shift; hostile values wrap rather than
        overflow. */
    int displace (int key, int shift) noexcept
    {
        // Unsigned addition wraps by definition, whereas signed overflow is undefined behaviour.
        // Ordinary values are unaffected: key 60 with shift -12 gives 48, while 2147483647 with
        // shift 1 gives -2147483648.
        return (int) (std::int32_t) ((std::uint32_t) key + (std::uint32_t) shift);
    }

    /** The mode an attribute names; an absent or unknown name gives the mode numbered 0. */
    template <typename Mode, std::size_t N>
    Mode readMode (const juce::XmlElement& e, const char* attribute, const char* defaultWord,
                   const zp::ModeTable<Mode, N>& modes, bool ignoreCase = false)
    {
        // The default word goes through the same table as a written one, so it must be spelled as
        // the table has it. A misspelt word in the file does not fall back to defaultWord but to
        // Mode {}.
        const auto value = R::readString (e, attribute, defaultWord);

        // Entries without a word are skipped, so such a mode cannot be chosen from a file. The
        // first match wins; letter case counts unless ignoreCase is set.
        for (const auto& m : modes)
            if (m.word != nullptr && (value == m.word || (ignoreCase && juce::String (value).equalsIgnoreCase (m.word))))
                return m.mode;

        return Mode {};
    }

    // Visits direct children only, in document order, and skips those with another name. A return
    // inside fn ends that one child, not the loop.
    template <typename Fn>
    void forEachChild (const juce::XmlElement& parent, const char* name, Fn&& fn)
    {
        for (auto* child : parent.getChildIterator())
            if (R::hasName (*child, name))
                fn (*child);
    }

    /** A placed sound's or a layer's own envelope stages; an attribute left out (or not a
        number) keeps the stage of the level above. */
    zp::SoundEnvelopeOverride readEnvelopeOverride (const juce::XmlElement& e)
    {
        // NaN marks a stage that is not given, because 0 is a real time and 0 dB a real sustain
        // level. Code that looks for it needs an isnan test, as NaN never compares equal.
        constexpr auto absent = std::numeric_limits<float>::quiet_NaN();
        using O = zp::SoundEnvelopeOverride;

        zp::SoundEnvelopeOverride own;
        own.offsetTime = O::boundTime (R::readFloat (e, attr::offsetTime, absent));
        own.attackTime = O::boundTime (R::readFloat (e, attr::attackTime, absent));
        own.holdTime = O::boundTime (R::readFloat (e, attr::holdTime, absent));
        own.decayTime = O::boundTime (R::readFloat (e, attr::decayTime, absent));
        own.sustainLevel = O::boundSustain (R::readFloat (e, attr::sustainDb, absent));
        own.releaseTime = O::boundTime (R::readFloat (e, attr::releaseTime, absent));

        // The curve has no NaN to mark it as missing, so it is set only when the attribute has
        // text. Calling readMode regardless would turn an absent curve into "linear" and hide the
        // one from the level above.
        if (! R::readString (e, attr::curve).empty())
            own.curve = readMode (e, attr::curve, "linear", zp::envelopeCurveWords, true);

        return own;
    }

    /** A random alternative's weight: a positive number; anything else counts as the default 1. */
    float boundWeight (float weight) noexcept
    {
        // The test is written so that NaN fails it and becomes 1 along with zero and negative
        // weights; infinity passes and is cut to maxSampleWeight.
        return weight > 0.0f ? std::min (weight, SoundElementConfig::maxSampleWeight) : 1.0f;
    }

    // Builds the sound completely before storing it under its name. Patches later copy it from the
    // map, so settings that belong to a placement, such as pan or note range, are not read here.
    void readSoundDefinition (const juce::XmlElement& e, std::map<std::string, SoundConfig>& sounds)
    {
        SoundConfig sound;
        sound.name = R::readString (e, attr::name);
        sound.xFade = R::readBool (e, attr::xFade, false);

        const int velLayers = R::readInt (e, attr::velLayers, 0);
        // The width of one velocity layer, for instance 0.25 for 4 layers. With 0 or a negative
        // count there is no division, and the bounds come from the attributes instead.
        const float step = velLayers > 0 ? 1.0f / (float) velLayers : 0.0f;

        // Positions count every child the reader keeps: elements and text runs that are not blank.
        int k = -1;

        for (auto* child : e.getChildIterator())
        {
            // Counted before the name test, so a child of another kind still takes up a position
            // and moves the following layers up by one step.
            ++k;

            if (! R::hasName (*child, tag::soundElement))
                continue;

            SoundElementConfig element;

            if (velLayers > 0)
            {
                // With velLayers 4, the element at position 1 covers 0.25 to 0.5 and fades out at
                // 0.75, the end of the next layer. At position 3 it covers 0.75 to 1, and the fade
                // end of 1.25 is cut to 1.
                element.velocityRangeFrom = (float) k * step;
                element.velocityRangeTo = (float) (k + 1) * step;
                element.xFadeVelocityTo = juce::jmin (1.0f, (float) (k + 2) * step);
            }
            else
            {
                element.velocityRangeFrom = R::readFloat (*child, attr::velocityRangeFrom, 0.0f);
                element.velocityRangeTo = R::readFloat (*child, attr::velocityRangeTo, 0.0f);
                element.xFadeVelocityTo = R::readFloat (*child, attr::xFadeVelocityTo, 0.0f);
            }

            element.gainDb = R::readFloat (*child, attr::gainDb, 0.0f);
            element.roundRobinType = readMode (*child, attr::roundRobinType, "OFF", zp::roundRobinModes);

            const auto first = R::readString (*child, attr::sample);
            // Runs parallel to element.samples: each push to one goes with a push to the other. It
            // is kept only if some weight differs from 1, so 1, 1, 1 leaves sampleWeights empty
            // while 1, 3, 1 stores all three.
            std::vector<float> weights;

            if (! first.empty())
            {
                element.samples.push_back (first);
                weights.push_back (1.0f);
            }

            forEachChild (*child, tag::sample, [&] (const juce::XmlElement& s)
            {
                auto name = R::readString (s, attr::name);
                const auto weight = boundWeight (R::readFloat (s, attr::weight, 1.0f));

                // A Sample without a name is dropped together with its weight; keeping the weight
                // would pair the later ones with the wrong samples.
                if (! name.empty())
                {
                    element.samples.push_back (std::move (name));
                    weights.push_back (weight);
                }
            });

            // Equal weights keep the plain draw, so that such a layer picks exactly as before.
            if (std::any_of (weights.begin(), weights.end(), [] (float w) { return w != 1.0f; }))
                element.sampleWeights = std::move (weights);

            if (const auto* env = R::firstChild (*child, tag::envelope))
                element.envelope = readEnvelopeOverride (*env);

            sound.elements.push_back (std::move (element));
        }

        // The first definition of a name wins.
        sounds.emplace (sound.name, std::move (sound));
    }

    // Files a loop under its sample name, which is the map key and is not stored through this
    // function in the loop itself. An entry without a sample is dropped, as nothing could find it.
    void readLoop (const juce::XmlElement& e, std::map<std::string, zp::LoopConfig>& loops)
    {
        zp::LoopConfig loop;
        const auto sample = R::readString (e, attr::sample);
        loop.start = R::readInt (e, attr::start, 0);
        loop.end = R::readInt (e, attr::end, 0);
        // The mode word must match in letter case; only the curve below is read without regard to
        // it.
        loop.mode = readMode (e, attr::mode, "CONTINUOUS", zp::loopModeWords);
        loop.crossfade = R::readInt (e, attr::crossfade, 0);
        // The pack manifest's lower-case words; the upper case of the other choice words here
        // reads the same.
        loop.curve = readMode (e, attr::crossfadeCurve, "auto", zp::crossfadeCurveWords, true);

        // As with sounds, the first loop given for a sample wins.
        if (! sample.empty())
            loops.emplace (sample, loop);
    }

    /** How a placed sound starts and what chokes it; every value bounded. */
    zp::SoundTriggering readTriggering (const juce::XmlElement& ref)
    {
        using T = zp::SoundTriggering;

        T t;
        t.chokeGroup = T::boundGroup (R::readInt (ref, attr::chokeGroup, 0));
        t.chokedBy = T::parseGroups (R::readString (ref, attr::chokedBy));
        t.chokeTime = T::boundChokeTime (R::readFloat (ref, attr::chokeTime, T::defaultChokeTime));
        // No numeric bound is needed: whatever the text, readMode returns a mode from the table or
        // Mode {}.
        t.trigger = readMode (ref, attr::trigger, "attack", zp::noteTriggerWords, true);
        t.releaseDecayDb = T::boundReleaseDecay (R::readFloat (ref, attr::releaseDecayDb, 0.0f));
        return t;
    }

    // Reads the patch's own settings first and its placements last, because each placed sound
    // takes over the patch's envelope curve. Blocks are looked up by name, so their order in the
    // file does not matter, and only the first of each kind counts.
    void readPatch (const juce::XmlElement& e, const std::map<std::string, SoundConfig>& sounds,
                    std::vector<PatchConfig>& patches, CopyBudget& budget)
    {
        PatchConfig patch;
        patch.name = R::readString (e, attr::name);

        // Read before any key because the ranges below are shifted by it. With a shift of 12,
        // rangeFromKey 36 becomes 48 and an absent rangeToKey becomes 127 + 12 = 139; nothing is
        // cut to 127 here.
        const int d = R::readInt (e, attr::displaceSemiTones, 0);
        patch.rangeFromKey = displace (R::readInt (e, attr::rangeFromKey, 0), d);
        patch.rangeToKey = displace (R::readInt (e, attr::rangeToKey, 127), d);

        // There are two levels of defaults: without a Setup element the members keep what
        // PatchConfig gives them, and the values here apply to attributes missing from a Setup
        // that is present. The other blocks work the same way.
        if (const auto* setup = R::firstChild (e, tag::setup))
        {
            patch.numVoices = R::readInt (*setup, attr::numVoices, 8);
            patch.gainDb = R::readFloat (*setup, attr::gainDb, 0.0f);
            patch.pan = R::readFloat (*setup, attr::pan, 0.0f);
            patch.tuneSt = R::readInt (*setup, attr::tuneSt, 0);
            patch.tune = R::readFloat (*setup, attr::tune, 0.0f);
            patch.veloSens = R::readFloat (*setup, attr::veloSens, 0.75f);
            patch.monophonic = R::readBool (*setup, attr::monophonic, false);
        }

        if (const auto* layers = R::firstChild (e, tag::layers))
        {
            forEachChild (*layers, tag::layer, [&] (const juce::XmlElement& layer)
            {
                const int nr = R::readInt (layer, attr::nr, 0);

                // The number comes from the file and is used as an index, so both ends are checked
                // before the write. A Layer without nr sets layer 0, and of two with the same
                // number the later one wins.
                if (nr >= 0 && nr < (int) patch.layerGainsDb.size())
                    patch.layerGainsDb[(size_t) nr] = R::readFloat (layer, attr::gainDb, 0.0f);
            });
        }

        if (const auto* pressure = R::firstChild (e, tag::pressure))
        {
            patch.pressureMode = readMode (*pressure, attr::mode, "", zp::pressureModes);
            patch.pressureController = R::readInt (*pressure, attr::controller, 0);
        }

        if (const auto* wheel = R::firstChild (e, tag::pitchwheel))
        {
            patch.pitchwheelMode = readMode (*wheel, attr::mode, "", zp::pitchWheelModes);
            patch.pitchwheelAttackTime = R::readFloat (*wheel, attr::attackTime, 0.0f);
            patch.pitchwheelOffsetTime = R::readFloat (*wheel, attr::offsetTime, 0.0f);
            patch.pitchwheelReleaseTime = R::readFloat (*wheel, attr::releaseTime, 0.0f);
            patch.pitchwheelRangeSt = R::readInt (*wheel, attr::rangeSt, 12);
        }

        if (const auto* legato = R::firstChild (e, tag::legato))
        {
            patch.legatoMode = readMode (*legato, attr::mode, "", zp::legatoModes);
            patch.legatoAttackTime = R::readFloat (*legato, attr::attackTime, 0.0f);
            patch.legatoOffsetTime = R::readFloat (*legato, attr::offsetTime, 0.0f);
            patch.legatoReleaseTime = R::readFloat (*legato, attr::releaseTime, 0.0f);
        }

        if (const auto* dfd = R::firstChild (e, tag::streaming))
        {
            patch.dfd = R::readBool (*dfd, attr::streaming, false);
            // Falls back to the default of its limit; no range check is made here, so the values
            // are stored as read.
            patch.loadAtFramesLeft = R::readInt (*dfd, attr::loadAtFramesLeft, zp::StreamingLimits::loadAtFramesLeft.def);
            patch.loadFrames = R::readInt (*dfd, attr::loadFrames, zp::StreamingLimits::loadFrames.def);
            patch.preloadFrames = R::readInt (*dfd, attr::preloadFrames, zp::StreamingLimits::preloadFrames.def);
            patch.numRingBuffers = R::readInt (*dfd, attr::numRingBuffers, zp::StreamingLimits::numRingBuffers.def);
        }

        if (const auto* env = R::firstChild (e, tag::envelope))
        {
            // The arguments are all floats passed by position, so swapping two would compile
            // without complaint: offset, attack, hold, decay, sustain in dB, release. The curve is
            // assigned separately afterwards.
            patch.envelope.set (R::readFloat (*env, attr::offsetTime, 0.0f),
                                R::readFloat (*env, attr::attackTime, 0.0f),
                                R::readFloat (*env, attr::holdTime, 0.0f),
                                R::readFloat (*env, attr::decayTime, 0.0f),
                                R::readFloat (*env, attr::sustainDb, 0.0f),
                                R::readFloat (*env, attr::releaseTime, 0.0f));
            patch.envelope.curve = readMode (*env, attr::curve, "linear", zp::envelopeCurveWords, true);
        }

        // Takes the patch element itself because the filter, LFOs and routes are its direct
        // children.
        patch.modulation = zp::readModulation (e);

        if (const auto* switches = R::firstChild (e, tag::keyswitches))
        {
            patch.keyswitchRangeFromKey = displace (R::readInt (*switches, attr::rangeFromKey, -1), d);
            patch.keyswitchRangeToKey = displace (R::readInt (*switches, attr::rangeToKey, -1), d);

            forEachChild (*switches, tag::keyswitch, [&] (const juce::XmlElement& ks)
            {
                KeyswitchConfig k;
                k.type = readMode (ks, attr::type, "SOUNDSET", zp::keyswitchTypes);
                k.name = R::readString (ks, attr::name);
                k.parameter = R::readInt (ks, attr::parameter, -1);
                k.permanent = R::readBool (ks, attr::permanent, false);
                k.key = R::readInt (ks, attr::key, -1);

                // Collects the names of the sound set switches in document order, and must run
                // before the push_back below, which moves k and its name away.
                if (k.type == zp::KeyswitchType::soundSet)
                    patch.soundSetNames.add (juce::String::fromUTF8 (k.name.data(), (int) k.name.size()));

                patch.keyswitches.push_back (std::move (k));
            });
        }

        if (const auto* groups = R::firstChild (e, tag::keyGroups))
        {
            forEachChild (*groups, tag::keyGroup, [&] (const juce::XmlElement& kg)
            {
                KeyGroupConfig g;
                g.name = R::readString (kg, attr::name);
                g.bevel = R::readFloat (kg, attr::bevel, 0.0f);
                g.tuneCt = R::readFloat (kg, attr::tuneCt, 0.0f);
                g.tuneSt = R::readInt (kg, attr::tuneSt, 0);
                g.pan = R::readFloat (kg, attr::pan, 0.0f);
                g.gainDb = R::readFloat (kg, attr::gainDb, 0.0f);
                // Shifted like the patch's own range, so a key group keeps its place within the
                // patch when displaceSemiTones changes.
                g.rangeFromKey = displace (R::readInt (kg, attr::rangeFromKey, 0), d);
                g.rangeToKey = displace (R::readInt (kg, attr::rangeToKey, 127), d);
                g.mono = R::readBool (kg, attr::mono, false);
                patch.keyGroups.push_back (std::move (g));
            });
        }

        if (const auto* refs = R::firstChild (e, tag::sounds))
        {
            forEachChild (*refs, tag::sound, [&] (const juce::XmlElement& ref)
            {
                const auto it = sounds.find (R::readString (ref, attr::name));

                // An unknown name is skipped silently, which also covers a sound defined after
                // this patch. The budget is asked before the copy, so a refused sound costs no
                // memory; the loop goes on, and parse fails later through the exceeded flag.
                if (it == sounds.end() || ! budget.take (it->second))
                    return;

                // A copy, so that the same definition can be placed several times with different
                // ranges and tuning while the map entry stays unchanged for later patches.
                SoundConfig sound = it->second;
                sound.oneShot = R::readBool (ref, attr::oneShot, false);
                sound.soundSet = R::readInt (ref, attr::soundSet, 0);
                sound.layer = R::readInt (ref, attr::layer, 0);
                sound.pan = R::readFloat (ref, attr::pan, 0.0f);
                sound.tuneCt = R::readFloat (ref, attr::tuneCt, 0.0f);
                sound.tuneSt = R::readInt (ref, attr::tuneSt, 0);
                sound.gainDb = R::readFloat (ref, attr::gainDb, 0.0f);
                sound.centerNote = displace (R::readInt (ref, attr::centerNote, -1), d);
                sound.noteRangeFrom = displace (R::readInt (ref, attr::noteRangeFrom, -1), d);
                sound.noteRangeTo = displace (R::readInt (ref, attr::noteRangeTo, -1), d);
                sound.triggering = readTriggering (ref);

                if (const auto* env = R::firstChild (ref, tag::envelope))
                    sound.envelope = readEnvelopeOverride (*env);

                // Relies on the patch's envelope having been read above; moving that block below
                // the placements would hand each sound the initial curve instead.
                sound.patchEnvelopeCurve = patch.envelope.curve;
                sound.modulation = zp::readModulation (ref);

                patch.sounds.push_back (std::move (sound));
            });
        }

        patches.push_back (std::move (patch));
    }
}

bool InstrumentConfig::parse (const std::string& text)
{
    const auto root = zp::XmlSafety::parse (text);

    // Text that yields no tree and a root of another name are refused alike, before any member is
    // touched.
    if (root == nullptr || ! R::hasName (*root, tag::instrument))
        return false;

    // One budget for the whole document, not one per patch; otherwise many patches could each use
    // up the full allowance.
    CopyBudget budget;

    // One pass in document order: a patch sees only the sounds defined before it.
    for (auto* child : root->getChildIterator())
    {
        // Several sections of the same kind are allowed and add up. Children that match none of
        // the three names, such as UI and Infos, are passed over.
        if (R::hasName (*child, tag::sounds))
            forEachChild (*child, tag::sound, [this] (const juce::XmlElement& s) { readSoundDefinition (s, sounds); });
        else if (R::hasName (*child, tag::patches))
            forEachChild (*child, tag::patch, [this, &budget] (const juce::XmlElement& p) { readPatch (p, sounds, patches, budget); });
        else if (R::hasName (*child, tag::loop))
            readLoop (*child, loops);

        // Checked after each child of the root, so an overrun inside Patches stops the pass when
        // that section ends. What was read until then stays in the members until clear() is
        // called.
        if (budget.exceeded)
            return false;
    }

    // Success means a readable Instrument root within the budget, not that there is anything to
    // play: an empty Instrument also returns true.
    return true;
}

// Empties all three containers together. Without this, a second parse would append its patches,
// and older sounds and loops would win over new ones of the same name.
void InstrumentConfig::clear()
{
    patches.clear();
    sounds.clear();
    loops.clear();
}

// Compares names exactly, including letter case. Names need not be unique, as parse keeps every
// patch, and then the lowest index is returned; -1 means no match and must not be used as an
// index.
int InstrumentConfig::findPatchIndex (const std::string& name) const
{
    for (size_t i = 0; i < patches.size(); ++i)
        if (patches[i].name == name)
            return (int) i;

    return -1;
}
