#include "InstrumentConfig.h"

#include "XmlAttributeReader.h"
#include "XmlSafety.h"

#include "config/StreamingLimits.h"

#include <cstdint>
#include <limits>

using zp::SoundEnvelopeOverride;
using zp::ModeTable;
using zp::roundRobinModes;
using zp::pressureModes;
using zp::pitchWheelModes;
using zp::legatoModes;
using zp::KeyswitchType;
using zp::keyswitchTypes;
using zp::loopModeWords;
using zp::crossfadeCurveWords;
using zp::LoopConfig;
using zp::XmlSafety;

namespace
{
    using R = zp::XmlAttributeReader;

    /** Patches copy the sound definitions they refer to, so a small text could refer to one big
        sound millions of times. Far above any real instrument; a text that needs more is refused. */
    constexpr size_t maxCopiedSoundItems = (size_t) 1 << 21;

    struct CopyBudget
    {
        size_t used = 0;
        bool exceeded = false;

        bool take (const SoundConfig& sound) noexcept
        {
            size_t weight = 1 + sound.elements.size();

            for (const auto& element : sound.elements)
                weight += element.samples.size();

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
        return (int) (std::int32_t) ((std::uint32_t) key + (std::uint32_t) shift);
    }

    /** The mode an attribute names; an absent or unknown name gives the mode numbered 0. */
    template <typename Mode, std::size_t N>
    Mode readMode (const juce::XmlElement& e, const char* attribute, const char* defaultWord,
                   const ModeTable<Mode, N>& modes, bool ignoreCase = false)
    {
        const auto value = R::readString (e, attribute, defaultWord);

        for (const auto& m : modes)
            if (m.word != nullptr && (value == m.word || (ignoreCase && juce::String (value).equalsIgnoreCase (m.word))))
                return m.mode;

        return Mode {};
    }

    template <typename Fn>
    void forEachChild (const juce::XmlElement& parent, const char* name, Fn&& fn)
    {
        for (auto* child : parent.getChildIterator())
            if (R::hasName (*child, name))
                fn (*child);
    }

    void readSoundDefinition (const juce::XmlElement& e, std::map<std::string, SoundConfig>& sounds)
    {
        SoundConfig sound;
        sound.name = R::readString (e, "name");
        sound.xFade = R::readBool (e, "xFade", false);

        const int velLayers = R::readInt (e, "velLayers", 0);
        const float step = velLayers > 0 ? 1.0f / (float) velLayers : 0.0f;

        // Positions count every child the reader keeps: elements and text runs that are not blank.
        int k = -1;

        for (auto* child : e.getChildIterator())
        {
            ++k;

            if (! R::hasName (*child, "SoundElement"))
                continue;

            SoundElementConfig element;

            if (velLayers > 0)
            {
                element.velocityRangeFrom = (float) k * step;
                element.velocityRangeTo = (float) (k + 1) * step;
                element.xFadeVelocityTo = juce::jmin (1.0f, (float) (k + 2) * step);
            }
            else
            {
                element.velocityRangeFrom = R::readFloat (*child, "velocityRangeFrom", 0.0f);
                element.velocityRangeTo = R::readFloat (*child, "velocityRangeTo", 0.0f);
                element.xFadeVelocityTo = R::readFloat (*child, "xFadeVelocityTo", 0.0f);
            }

            element.gainDb = R::readFloat (*child, "gainDb", 0.0f);
            element.roundRobinType = readMode (*child, "roundRobinType", "OFF", roundRobinModes);

            const auto first = R::readString (*child, "sample");

            if (! first.empty())
                element.samples.push_back (first);

            forEachChild (*child, "Sample", [&] (const juce::XmlElement& s)
            {
                auto name = R::readString (s, "name");

                if (! name.empty())
                    element.samples.push_back (std::move (name));
            });

            sound.elements.push_back (std::move (element));
        }

        // The first definition of a name wins.
        sounds.emplace (sound.name, std::move (sound));
    }

    void readLoop (const juce::XmlElement& e, std::map<std::string, LoopConfig>& loops)
    {
        LoopConfig loop;
        const auto sample = R::readString (e, "sample");
        loop.start = R::readInt (e, "start", 0);
        loop.end = R::readInt (e, "end", 0);
        loop.mode = readMode (e, "mode", "CONTINUOUS", loopModeWords);
        loop.crossfade = R::readInt (e, "crossfade", 0);
        // The pack manifest's lower-case words; the upper case of the other choice words here
        // reads the same.
        loop.curve = readMode (e, "crossfadeCurve", "auto", crossfadeCurveWords, true);

        // As with sounds, the first loop given for a sample wins.
        if (! sample.empty())
            loops.emplace (sample, loop);
    }

    /** A placed sound's own envelope stages; an attribute left out (or not a number) keeps the
        patch's stage. */
    SoundEnvelopeOverride readEnvelopeOverride (const juce::XmlElement& e)
    {
        constexpr auto absent = std::numeric_limits<float>::quiet_NaN();
        using O = SoundEnvelopeOverride;

        SoundEnvelopeOverride own;
        own.offsetTime = O::boundTime (R::readFloat (e, "offsetTime", absent));
        own.attackTime = O::boundTime (R::readFloat (e, "attackTime", absent));
        own.holdTime = O::boundTime (R::readFloat (e, "holdTime", absent));
        own.decayTime = O::boundTime (R::readFloat (e, "decayTime", absent));
        own.sustainLevel = O::boundSustain (R::readFloat (e, "sustainDb", absent));
        own.releaseTime = O::boundTime (R::readFloat (e, "releaseTime", absent));
        return own;
    }

    void readPatch (const juce::XmlElement& e, const std::map<std::string, SoundConfig>& sounds,
                    std::vector<PatchConfig>& patches, CopyBudget& budget)
    {
        PatchConfig patch;
        patch.name = R::readString (e, "name");

        const int d = R::readInt (e, "displaceSemiTones", 0);
        patch.rangeFromKey = displace (R::readInt (e, "rangeFromKey", 0), d);
        patch.rangeToKey = displace (R::readInt (e, "rangeToKey", 127), d);

        if (const auto* setup = R::firstChild (e, "Setup"))
        {
            patch.numVoices = R::readInt (*setup, "numVoices", 8);
            patch.gainDb = R::readFloat (*setup, "gainDb", 0.0f);
            patch.pan = R::readFloat (*setup, "pan", 0.0f);
            patch.tuneSt = R::readInt (*setup, "tuneSt", 0);
            patch.tune = R::readFloat (*setup, "tune", 0.0f);
            patch.veloSens = R::readFloat (*setup, "veloSens", 0.75f);
            patch.monophonic = R::readBool (*setup, "monophonic", false);
        }

        if (const auto* layers = R::firstChild (e, "Layers"))
        {
            forEachChild (*layers, "Layer", [&] (const juce::XmlElement& layer)
            {
                const int nr = R::readInt (layer, "nr", 0);

                if (nr >= 0 && nr < (int) patch.layerGainsDb.size())
                    patch.layerGainsDb[(size_t) nr] = R::readFloat (layer, "gainDb", 0.0f);
            });
        }

        if (const auto* pressure = R::firstChild (e, "Pressure"))
        {
            patch.pressureMode = readMode (*pressure, "mode", "", pressureModes);
            patch.pressureController = R::readInt (*pressure, "controller", 0);
        }

        if (const auto* wheel = R::firstChild (e, "Pitchwheel"))
        {
            patch.pitchwheelMode = readMode (*wheel, "mode", "", pitchWheelModes);
            patch.pitchwheelAttackTime = R::readFloat (*wheel, "attackTime", 0.0f);
            patch.pitchwheelOffsetTime = R::readFloat (*wheel, "offsetTime", 0.0f);
            patch.pitchwheelReleaseTime = R::readFloat (*wheel, "releaseTime", 0.0f);
            patch.pitchwheelRangeSt = R::readInt (*wheel, "rangeSt", 12);
        }

        if (const auto* legato = R::firstChild (e, "Legato"))
        {
            patch.legatoMode = readMode (*legato, "mode", "", legatoModes);
            patch.legatoAttackTime = R::readFloat (*legato, "attackTime", 0.0f);
            patch.legatoOffsetTime = R::readFloat (*legato, "offsetTime", 0.0f);
            patch.legatoReleaseTime = R::readFloat (*legato, "releaseTime", 0.0f);
        }

        if (const auto* dfd = R::firstChild (e, "Dfd"))
        {
            patch.dfd = R::readBool (*dfd, "dfd", false);
            patch.loadAtFramesLeft = R::readInt (*dfd, "loadAtFramesLeft", zp::StreamingLimits::loadAtFramesLeft.def);
            patch.loadFrames = R::readInt (*dfd, "loadFrames", zp::StreamingLimits::loadFrames.def);
            patch.preloadFrames = R::readInt (*dfd, "preloadFrames", zp::StreamingLimits::preloadFrames.def);
            patch.numRingBuffers = R::readInt (*dfd, "numRingBuffers", zp::StreamingLimits::numRingBuffers.def);
        }

        if (const auto* env = R::firstChild (e, "AHDSREnvelope"))
        {
            patch.envelope.set (R::readFloat (*env, "offsetTime", 0.0f),
                                R::readFloat (*env, "attackTime", 0.0f),
                                R::readFloat (*env, "holdTime", 0.0f),
                                R::readFloat (*env, "decayTime", 0.0f),
                                R::readFloat (*env, "sustainDb", 0.0f),
                                R::readFloat (*env, "releaseTime", 0.0f));
        }

        if (const auto* switches = R::firstChild (e, "Keyswitches"))
        {
            patch.keyswitchRangeFromKey = displace (R::readInt (*switches, "rangeFromKey", -1), d);
            patch.keyswitchRangeToKey = displace (R::readInt (*switches, "rangeToKey", -1), d);

            forEachChild (*switches, "Keyswitch", [&] (const juce::XmlElement& ks)
            {
                KeyswitchConfig k;
                k.type = readMode (ks, "type", "SOUNDSET", keyswitchTypes);
                k.name = R::readString (ks, "name");
                k.parameter = R::readInt (ks, "parameter", -1);
                k.permanent = R::readBool (ks, "permanent", false);
                k.key = R::readInt (ks, "key", -1);

                if (k.type == KeyswitchType::soundSet)
                    patch.soundSetNames.add (juce::String::fromUTF8 (k.name.data(), (int) k.name.size()));

                patch.keyswitches.push_back (std::move (k));
            });
        }

        if (const auto* groups = R::firstChild (e, "KeyGroups"))
        {
            forEachChild (*groups, "KeyGroup", [&] (const juce::XmlElement& kg)
            {
                KeyGroupConfig g;
                g.name = R::readString (kg, "name");
                g.bevel = R::readFloat (kg, "bevel", 0.0f);
                g.tuneCt = R::readFloat (kg, "tuneCt", 0.0f);
                g.tuneSt = R::readInt (kg, "tuneSt", 0);
                g.pan = R::readFloat (kg, "pan", 0.0f);
                g.gainDb = R::readFloat (kg, "gainDb", 0.0f);
                g.rangeFromKey = displace (R::readInt (kg, "rangeFromKey", 0), d);
                g.rangeToKey = displace (R::readInt (kg, "rangeToKey", 127), d);
                g.mono = R::readBool (kg, "mono", false);
                patch.keyGroups.push_back (std::move (g));
            });
        }

        if (const auto* refs = R::firstChild (e, "Sounds"))
        {
            forEachChild (*refs, "Sound", [&] (const juce::XmlElement& ref)
            {
                const auto it = sounds.find (R::readString (ref, "name"));

                if (it == sounds.end() || ! budget.take (it->second))
                    return;

                SoundConfig sound = it->second;
                sound.oneShot = R::readBool (ref, "oneShot", false);
                sound.soundSet = R::readInt (ref, "soundSet", 0);
                sound.layer = R::readInt (ref, "layer", 0);
                sound.pan = R::readFloat (ref, "pan", 0.0f);
                sound.tuneCt = R::readFloat (ref, "tuneCt", 0.0f);
                sound.tuneSt = R::readInt (ref, "tuneSt", 0);
                sound.gainDb = R::readFloat (ref, "gainDb", 0.0f);
                sound.centerNote = displace (R::readInt (ref, "centerNote", -1), d);
                sound.noteRangeFrom = displace (R::readInt (ref, "noteRangeFrom", -1), d);
                sound.noteRangeTo = displace (R::readInt (ref, "noteRangeTo", -1), d);

                if (const auto* env = R::firstChild (ref, "AHDSREnvelope"))
                    sound.envelope = readEnvelopeOverride (*env);

                patch.sounds.push_back (std::move (sound));
            });
        }

        patches.push_back (std::move (patch));
    }
}

bool InstrumentConfig::parse (const std::string& text)
{
    const auto root = XmlSafety::parse (text);

    if (root == nullptr || ! R::hasName (*root, "Instrument"))
        return false;

    CopyBudget budget;

    // One pass in document order: a patch sees only the sounds defined before it.
    for (auto* child : root->getChildIterator())
    {
        if (R::hasName (*child, "Sounds"))
            forEachChild (*child, "Sound", [this] (const juce::XmlElement& s) { readSoundDefinition (s, sounds); });
        else if (R::hasName (*child, "Patches"))
            forEachChild (*child, "Patch", [this, &budget] (const juce::XmlElement& p) { readPatch (p, sounds, patches, budget); });
        else if (R::hasName (*child, "Loop"))
            readLoop (*child, loops);

        if (budget.exceeded)
            return false;
    }

    return true;
}

void InstrumentConfig::clear()
{
    patches.clear();
    sounds.clear();
    loops.clear();
}

int InstrumentConfig::findPatchIndex (const std::string& name) const
{
    for (size_t i = 0; i < patches.size(); ++i)
        if (patches[i].name == name)
            return (int) i;

    return -1;
}
