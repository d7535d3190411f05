/*
 * Builds configuration documents in memory, has ConfigWriter turn each into text, lets
 * InstrumentConfig parse that text, and compares the result with the document field by field.
 * expectRoundTrip drives this and hands definitions, patches and placements to helpers that take
 * the written side first and the parsed side second. Written numbers are optional: some helpers
 * skip an absent one, while others require the parsed side to be empty too or to hold a stated
 * default. Where the parser bounds or shifts a value, the helper works that into the comparison,
 * so documents may hold out-of-range values. The last test looks at the text itself, because
 * comparing parsed values cannot tell 2 from 2.0.
 */
#include "config/ConfigWriter.h"
#include "config/InstrumentConfig.h"
#include "config/ModulationParsing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Doc = zp::ConfigDocument;

namespace
{
/** What the parser makes of a written number. */
float asFloat (const Doc::Number& n) { return n->isInteger() ? (float) n->asInt() : (float) n->asDouble(); }
// A fractional number is cut toward zero, so 2.7 gives 2. The number must be present: neither this
// nor its siblings test for an empty optional, so callers check first or use fields the documents
// always fill.
int asInt (const Doc::Number& n) { return n->isInteger() ? n->asInt() : (int) n->asDouble(); }
// Only 1 counts as on; 0, 2 and -1 are all off.
bool asBool (const Doc::Number& n) { return asInt (n) == 1; }

/** The mode a written word selects (0 for an unknown one, as the parser reads it). */
template <typename Mode, std::size_t N>
Mode modeOf (const zp::ModeTable<Mode, N>& table, const std::string& word)
{
    // Case is ignored, which the documents with "RELEASE" and "EXPONENTIAL" depend on. Entries
    // whose word is null are skipped before a juce::String is compared with them.
    for (const auto& m : table)
        if (m.word != nullptr && juce::String (word).equalsIgnoreCase (m.word))
            return m.mode;

    return Mode {};
}

/** A number the document holds reads back as written; one it leaves out is not checked here. */
void expectWritten (const Doc::Number& n, float parsed, const char* what)
{
    if (n)
    {
        // The comparison is exact, with no tolerance. It works because the written double is
        // narrowed to float first: 0.45 is compared as the float nearest to it, not as the double.
        EXPECT_EQ (asFloat (n), parsed) << what;
    }
}

// Overload resolution picks the comparison from the type of the parsed field, so a whole-number
// field is compared as int and never passes through float.
void expectWritten (const Doc::Number& n, int parsed, const char* what)
{
    if (n)
    {
        EXPECT_EQ (asInt (n), parsed) << what;
    }
}

// Without this overload a bool would promote to int and land in the one above, where a written 2
// would be compared as the number 2 instead of by the rule that only 1 is on.
void expectWritten (const Doc::Number& n, bool parsed, const char* what)
{
    if (n)
    {
        EXPECT_EQ (asBool (n), parsed) << what;
    }
}

// Passes the source text of the first argument along, so a failure inside the shared helper still
// names the field that differed.
#define EXPECT_WRITTEN(number, parsed) expectWritten (number, parsed, #number)

// Checks an envelope that overrides single stages. Unlike expectWritten, it also checks what was
// left out: an unwritten stage must come back as -1 and an unwritten curve as an empty optional.
void expectOwnEnvelope (const std::optional<Doc::Envelope>& e, const zp::SoundEnvelopeOverride& o)
{
    using O = zp::SoundEnvelopeOverride;
    // The written time goes through the same boundTime that SoundEnvelopeOverride offers, so a
    // document may ask for an attack of 45 and still match the bounded result. -1 stands for a
    // stage that was not given.
    auto time = [] (const Doc::Number& n) { return n ? O::boundTime (asFloat (n)) : -1.0f; };

    // An override must give something exactly when an envelope was written, so an envelope in a
    // document needs at least one stage or a curve.
    EXPECT_EQ (o.givesAny(), e.has_value());

    // Without a written envelope the check above is the whole test, and the lines below would
    // dereference an empty optional.
    if (! e)
        return;

    EXPECT_EQ (o.offsetTime, time (e->offsetTime));
    EXPECT_EQ (o.attackTime, time (e->attackTime));
    EXPECT_EQ (o.holdTime, time (e->holdTime));
    EXPECT_EQ (o.decayTime, time (e->decayTime));
    EXPECT_EQ (o.sustainLevel, e->sustainDb ? O::boundSustain (asFloat (e->sustainDb)) : -1.0f);
    EXPECT_EQ (o.releaseTime, time (e->releaseTime));
    EXPECT_EQ (o.curve.has_value(), e->curve.has_value());

    if (e->curve)
        EXPECT_EQ (modeOf (zp::envelopeCurveWords, *e->curve), *o.curve);
}

/** An optional value of the parsed modulation: present exactly when written, and then as written
    (the values used here lie inside the bounds). */
void expectOptional (const Doc::Number& n, const std::optional<float>& parsed, const char* what)
{
    // ASSERT rather than EXPECT, because the value is dereferenced below. It leaves only this
    // helper; the caller goes on with its next field.
    ASSERT_EQ (n.has_value(), parsed.has_value()) << what;

    if (n)
    {
        EXPECT_EQ (asFloat (n), *parsed) << what;
    }
}

#define EXPECT_OPTIONAL(number, parsed) expectOptional (number, parsed, #number)

// Serves both patches and single sounds. Filter and envelope are compared attribute by attribute,
// LFOs are matched by their written number, and routes by their position in the list.
void expectModulation (const Doc::Modulation& w, const zp::ModulationConfig& r)
{
    ASSERT_EQ (w.filter.has_value(), r.filter.has_value());

    if (const auto& f = w.filter)
    {
        // The parsed type is turned back into its word, and this comparison respects case.
        // Documents must therefore spell filter types, LFO shapes, and route words as the tables
        // do, for example "sawDown".
        EXPECT_EQ (f->type.value_or (""), r.filter->type ? zp::wordOf (*r.filter->type) : "");
        // The pole count is wrapped as an optional float so that the shared helper can check it;
        // small whole numbers survive that conversion exactly.
        EXPECT_OPTIONAL (f->poles, r.filter->poles ? std::optional<float> ((float) *r.filter->poles) : std::nullopt);
        EXPECT_OPTIONAL (f->cutoff, r.filter->cutoff);
        EXPECT_OPTIONAL (f->resonanceDb, r.filter->resonanceDb);
        EXPECT_OPTIONAL (f->keyTrack, r.filter->keyTrack);
        EXPECT_OPTIONAL (f->keyCenter, r.filter->keyCenter);
        EXPECT_OPTIONAL (f->velocityTrack, r.filter->velocityTrack);
    }

    ASSERT_EQ (w.modEnvelope.has_value(), r.modEnvelope.has_value());

    if (const auto& e = w.modEnvelope)
    {
        EXPECT_OPTIONAL (e->delayTime, r.modEnvelope->delayTime);
        EXPECT_OPTIONAL (e->attackTime, r.modEnvelope->attackTime);
        EXPECT_OPTIONAL (e->holdTime, r.modEnvelope->holdTime);
        EXPECT_OPTIONAL (e->decayTime, r.modEnvelope->decayTime);
        EXPECT_OPTIONAL (e->sustain, r.modEnvelope->sustain);
        EXPECT_OPTIONAL (e->releaseTime, r.modEnvelope->releaseTime);
        EXPECT_OPTIONAL (e->toPitch, r.modEnvelope->toPitch);
        EXPECT_OPTIONAL (e->toCutoff, r.modEnvelope->toCutoff);
    }

    // Counts the written LFOs, so that the comparison after the loop also catches a slot the
    // parser filled without being told to. Two LFOs with the same number in one document would
    // break the count.
    auto given = 0;

    for (const auto& l : w.lfos)
    {
        // LFO numbers start at 1 and slots at 0: LFO 3 is looked up in slot 2. The index must
        // always be written, and at() throws for one outside the array.
        const auto& parsed = r.lfos.at ((size_t) asInt (l.index) - 1);
        ASSERT_TRUE (parsed.has_value());
        ++given;
        EXPECT_EQ (l.shape.value_or (""), parsed->shape ? zp::wordOf (*parsed->shape) : "");
        EXPECT_OPTIONAL (l.rate, parsed->rate);
        EXPECT_OPTIONAL (l.beats, parsed->beats);
        EXPECT_OPTIONAL (l.delayTime, parsed->delayTime);
        EXPECT_OPTIONAL (l.fadeTime, parsed->fadeTime);
        EXPECT_OPTIONAL (l.toPitch, parsed->toPitch);
        EXPECT_OPTIONAL (l.toGainDb, parsed->toGainDb);
        EXPECT_OPTIONAL (l.toCutoff, parsed->toCutoff);
        EXPECT_OPTIONAL (l.toPan, parsed->toPan);
        EXPECT_EQ (l.retrigger.has_value(), parsed->retrigger.has_value());

        if (l.retrigger)
            EXPECT_EQ (*l.retrigger == "yes", *parsed->retrigger);
    }

    EXPECT_EQ (given, std::count_if (r.lfos.begin(), r.lfos.end(), [] (const auto& l) { return l.has_value(); }));

    ASSERT_EQ (w.routes.size(), r.routes.size());

    // Routes have no key of their own, so the parser has to keep them in the order they were
    // written.
    for (size_t i = 0; i < w.routes.size(); ++i)
    {
        const auto& written = w.routes[i];
        const auto& parsed = r.routes[i];
        EXPECT_EQ (written.source.value_or (""), zp::sourceWordOf (parsed).toStdString());
        EXPECT_EQ (written.target.value_or (""), zp::targetWordOf (parsed).toStdString());
        // The parsed amount is a plain value, wrapped here so that it always counts as present. A
        // route in a document must therefore write its amount, or the presence check fails.
        EXPECT_OPTIONAL (written.amount, std::optional<float> (parsed.amount));
        EXPECT_EQ (written.curve.value_or ("linear"), zp::wordOf (parsed.curve));
    }
}

// Compares one sound's elements in order. The expected sample list and weights are first rebuilt
// from the two ways of writing samples, the single shorthand and the list.
void expectDefinition (const Doc::SoundDefinition& d, const SoundConfig& s)
{
    EXPECT_WRITTEN (d.xFade, s.xFade);
    ASSERT_EQ (d.elements.size(), s.elements.size()) << d.name;

    for (size_t k = 0; k < d.elements.size(); ++k)
    {
        const auto& w = d.elements[k];
        const auto& r = s.elements[k];

        // With two layers, element 0 has to start at 0 / 2 = 0 and element 1 at 1 / 2 = 0.5. Only
        // the lower end is checked in this case.
        if (d.velLayers)
        {
            // Layers spread evenly; the written ranges give way.
            EXPECT_FLOAT_EQ (r.velocityRangeFrom, (float) k / (float) asInt (d.velLayers));
        }
        else
        {
            EXPECT_WRITTEN (w.velocityRangeFrom, r.velocityRangeFrom);
            EXPECT_WRITTEN (w.velocityRangeTo, r.velocityRangeTo);
            EXPECT_WRITTEN (w.xFadeVelocityTo, r.xFadeVelocityTo);
        }

        EXPECT_WRITTEN (w.gainDb, r.gainDb);

        EXPECT_EQ (modeOf (zp::roundRobinModes, w.roundRobinType.value_or ("OFF")), r.roundRobinType);

        // A copy, because the shorthand sample is put in front of the list: "first" with {
        // "second", "third" } is expected as three samples in that order.
        auto samples = w.samples;

        if (w.sample)
            samples.insert (samples.begin(), *w.sample);

        EXPECT_EQ (samples, r.samples);

        // The shorthand sample weighs 1; a weight not written is 1.
        std::vector<float> weights (samples.size(), 1.0f);

        // Written weights belong to the list, not to the shorthand sample, so they move up by one
        // when there is a shorthand. Weights { 2.5, none } for "second" and "third" after "first"
        // give { 1, 2.5, 1 }. Weights beyond the end of the list are ignored.
        for (size_t i = 0; i < w.sampleWeights.size() && i < w.samples.size(); ++i)
            if (w.sampleWeights[i])
                weights[i + (w.sample ? 1 : 0)] = asFloat (w.sampleWeights[i]);

        // An empty parsed list stands for equal weights, and it is accepted only if each expected
        // weight is 1. Written weights of { 1, 1 } may thus come back as no weights at all.
        if (r.sampleWeights.empty())
            EXPECT_TRUE (std::all_of (weights.begin(), weights.end(), [] (float x) { return x == 1.0f; }));
        else
            EXPECT_EQ (weights, r.sampleWeights);

        expectOwnEnvelope (w.envelope, r.envelope);
    }
}

// Keys come back moved by the patch's displacement, so shift is taken off before comparing. With a
// shift of 3, a centre written as 57 is expected as 60, and 60 - 3 gives 57 again. Pitch, level
// and set numbers are not shifted.
void expectPlacement (const Doc::SoundPlacement& w, const SoundConfig& r, int shift)
{
    EXPECT_EQ (w.name, r.name);
    EXPECT_WRITTEN (w.noteRangeFrom, r.noteRangeFrom - shift);
    EXPECT_WRITTEN (w.noteRangeTo, r.noteRangeTo - shift);
    EXPECT_WRITTEN (w.centerNote, r.centerNote - shift);
    EXPECT_WRITTEN (w.tuneSt, r.tuneSt);
    EXPECT_WRITTEN (w.tuneCt, r.tuneCt);
    EXPECT_WRITTEN (w.pan, r.pan);
    EXPECT_WRITTEN (w.gainDb, r.gainDb);
    EXPECT_WRITTEN (w.soundSet, r.soundSet);
    EXPECT_WRITTEN (w.layer, r.layer);
    EXPECT_WRITTEN (w.oneShot, r.oneShot);
    expectOwnEnvelope (w.envelope, r.envelope);

    using T = zp::SoundTriggering;
    const auto& t = r.triggering;
    // Expected values from here on are worked out with the functions and defaults of
    // SoundTriggering, so the expected side follows if those limits change. A group that is not
    // written has to come back as 0.
    EXPECT_EQ (t.chokeGroup, w.chokeGroup ? T::boundGroup (asInt (w.chokeGroup)) : 0);
    EXPECT_EQ (t.chokedBy, T::parseGroups (w.chokedBy.value_or ("")));
    EXPECT_EQ (t.chokeTime, w.chokeTime ? T::boundChokeTime (asFloat (w.chokeTime)) : T::defaultChokeTime);
    // An omitted trigger word must mean the same as "attack".
    EXPECT_EQ (t.trigger, modeOf (zp::noteTriggerWords, w.trigger.value_or ("attack")));
    EXPECT_EQ (t.releaseDecayDb, w.releaseDecayDb ? T::boundReleaseDecay (asFloat (w.releaseDecayDb)) : 0.0f);

    expectModulation (w.modulation, r.modulation);
}

// Checks a patch block by block. A block the document leaves out is skipped, so the parser's
// defaults for it are not tested here; modulation and sounds are compared in every case.
void expectPatch (const Doc::Patch& w, const PatchConfig& r)
{
    // The displacement, 0 when not written, is taken off the patch range, the key switch range,
    // the key groups and the placements. With -12, a lower key written as 36 is expected as 24,
    // and 24 - (-12) gives 36.
    const auto d = w.displaceSemiTones ? asInt (w.displaceSemiTones) : 0;
    EXPECT_EQ (w.name, r.name);
    EXPECT_WRITTEN (w.rangeFromKey, r.rangeFromKey - d);
    EXPECT_WRITTEN (w.rangeToKey, r.rangeToKey - d);

    if (const auto& s = w.setup)
    {
        EXPECT_WRITTEN (s->numVoices, r.numVoices);
        EXPECT_WRITTEN (s->gainDb, r.gainDb);
        EXPECT_WRITTEN (s->veloSens, r.veloSens);
        EXPECT_WRITTEN (s->pan, r.pan);
        EXPECT_WRITTEN (s->tuneSt, r.tuneSt);
        EXPECT_WRITTEN (s->tune, r.tune);
        EXPECT_WRITTEN (s->monophonic, r.monophonic);
    }

    if (const auto& p = w.pressure)
    {
        EXPECT_EQ (modeOf (zp::pressureModes, p->mode.value_or ("")), r.pressureMode);
        EXPECT_WRITTEN (p->controller, r.pressureController);
    }

    if (const auto& p = w.pitchwheel)
    {
        EXPECT_EQ (modeOf (zp::pitchWheelModes, p->mode.value_or ("")), r.pitchwheelMode);
        EXPECT_WRITTEN (p->rangeSt, r.pitchwheelRangeSt);
        EXPECT_WRITTEN (p->attackTime, r.pitchwheelAttackTime);
        EXPECT_WRITTEN (p->offsetTime, r.pitchwheelOffsetTime);
        EXPECT_WRITTEN (p->releaseTime, r.pitchwheelReleaseTime);
    }

    if (const auto& e = w.envelope)
    {
        EXPECT_WRITTEN (e->offsetTime, r.envelope.offsetTime);
        EXPECT_WRITTEN (e->attackTime, r.envelope.attackTime);
        EXPECT_WRITTEN (e->holdTime, r.envelope.holdTime);
        EXPECT_WRITTEN (e->decayTime, r.envelope.decayTime);
        EXPECT_WRITTEN (e->sustainDb, r.envelope.sustainDb);
        EXPECT_WRITTEN (e->releaseTime, r.envelope.releaseTime);
        EXPECT_EQ (modeOf (zp::envelopeCurveWords, e->curve.value_or ("linear")), r.envelope.curve);
    }

    if (const auto& l = w.legato)
    {
        EXPECT_EQ (modeOf (zp::legatoModes, l->mode.value_or ("")), r.legatoMode);
        EXPECT_WRITTEN (l->releaseTime, r.legatoReleaseTime);
        EXPECT_WRITTEN (l->offsetTime, r.legatoOffsetTime);
        EXPECT_WRITTEN (l->attackTime, r.legatoAttackTime);
    }

    // Layer gains are looked up by the layer's own number, without the minus one that LFOs need:
    // layer 3 is read at index 3. The temporary vector lives until the loop ends.
    for (const auto& l : w.layers.value_or (std::vector<Doc::Layer> {}))
        EXPECT_WRITTEN (l.gainDb, r.layerGainsDb.at ((size_t) asInt (l.nr)));

    if (const auto& k = w.keyswitches)
    {
        // Only the range of the key switches moves with the displacement. The key of each single
        // switch is compared as written further down, so it must not be shifted by the parser.
        EXPECT_WRITTEN (k->rangeFromKey, r.keyswitchRangeFromKey - d);
        EXPECT_WRITTEN (k->rangeToKey, r.keyswitchRangeToKey - d);
        // Has to stop the helper on a mismatch, since the loop indexes both lists by the same
        // position.
        ASSERT_EQ (k->keys.size(), r.keyswitches.size());

        for (size_t i = 0; i < k->keys.size(); ++i)
        {
            const auto& wk = k->keys[i];
            const auto& rk = r.keyswitches[i];
            EXPECT_EQ (modeOf (zp::keyswitchTypes, wk.type.value_or ("SOUNDSET")), rk.type);
            EXPECT_EQ (wk.name.value_or (""), rk.name);
            EXPECT_WRITTEN (wk.key, rk.key);
            EXPECT_WRITTEN (wk.parameter, rk.parameter);
            EXPECT_WRITTEN (wk.permanent, rk.permanent);
        }
    }

    if (w.keyGroups)
    {
        ASSERT_EQ (w.keyGroups->size(), r.keyGroups.size());

        // Groups are matched by position. With a displacement of 3, a group written for keys 40 to
        // 50 is expected at 43 to 53.
        for (size_t i = 0; i < r.keyGroups.size(); ++i)
        {
            const auto& wg = (*w.keyGroups)[i];
            const auto& rg = r.keyGroups[i];
            EXPECT_EQ (wg.name.value_or (""), rg.name);
            EXPECT_WRITTEN (wg.rangeFromKey, rg.rangeFromKey - d);
            EXPECT_WRITTEN (wg.rangeToKey, rg.rangeToKey - d);
            EXPECT_WRITTEN (wg.mono, rg.mono);
            EXPECT_WRITTEN (wg.gainDb, rg.gainDb);
            EXPECT_WRITTEN (wg.pan, rg.pan);
            EXPECT_WRITTEN (wg.tuneSt, rg.tuneSt);
            EXPECT_WRITTEN (wg.tuneCt, rg.tuneCt);
            EXPECT_WRITTEN (wg.bevel, rg.bevel);
        }
    }

    if (const auto& s = w.streaming)
    {
        EXPECT_WRITTEN (s->dfd, r.dfd);
        EXPECT_WRITTEN (s->preloadFrames, r.preloadFrames);
        EXPECT_WRITTEN (s->loadFrames, r.loadFrames);
        EXPECT_WRITTEN (s->loadAtFramesLeft, r.loadAtFramesLeft);
        EXPECT_WRITTEN (s->numRingBuffers, r.numRingBuffers);
    }

    expectModulation (w.modulation, r.modulation);

    ASSERT_EQ (w.sounds.size(), r.sounds.size());

    // Placements are compared in written order, each with the patch's displacement; they have none
    // of their own.
    for (size_t i = 0; i < w.sounds.size(); ++i)
        expectPlacement (w.sounds[i], r.sounds[i], d);
}

// Runs one document through writer and parser. Sizes are compared before contents in each part, so
// extra entries show up as well as missing ones.
void expectRoundTrip (const Doc& doc)
{
    InstrumentConfig config;
    const auto text = zp::ConfigWriter::toText (doc);
    // The written text is printed on failure here, since nothing below makes sense without a
    // parsed configuration.
    ASSERT_TRUE (config.parse (text)) << text;

    ASSERT_EQ (config.sounds.size(), doc.sounds.size());

    for (const auto& d : doc.sounds)
    {
        // Definitions are found by name, not by position, so names must be unique within a
        // document. Counting first gives a readable failure where at() would throw.
        ASSERT_EQ (config.sounds.count (d.name), 1u) << d.name;
        expectDefinition (d, config.sounds.at (d.name));
    }

    ASSERT_EQ (config.patches.size(), doc.patches.size());

    for (size_t i = 0; i < doc.patches.size(); ++i)
        expectPatch (doc.patches[i], config.patches[i]);

    // Loops are found by sample name, so a document can hold one loop for each sample.
    ASSERT_EQ (config.loops.size(), doc.loops.size());

    for (const auto& l : doc.loops)
    {
        const auto& r = config.loops.at (l.sample);
        EXPECT_WRITTEN (l.start, r.start);
        EXPECT_WRITTEN (l.end, r.end);
        EXPECT_WRITTEN (l.crossfade, r.crossfade);

        // A loop without a mode is expected as "CONTINUOUS", and one without a curve word as
        // "auto".
        EXPECT_EQ (modeOf (zp::loopModeWords, l.mode.value_or ("CONTINUOUS")), r.mode);
        EXPECT_EQ (modeOf (zp::crossfadeCurveWords, l.crossfadeCurve.value_or ("auto")), r.curve);
    }
}

//==============================================================================
Doc::SoundDefinition oneSample (const std::string& name, const std::string& sample)
{
    Doc::SoundElement e;
    e.samples = { sample };
    // The two empty braces leave the cross-fade and the number of velocity layers unwritten.
    return { name, {}, {}, { e } };
}

Doc::SoundPlacement placed (const std::string& name, int from, int to, int centre)
{
    // Sets only the name and the three keys. Everything else stays unwritten, and callers add what
    // their case needs.
    Doc::SoundPlacement p;
    p.name = name;
    p.noteRangeFrom = from;
    p.noteRangeTo = to;
    p.centerNote = centre;
    return p;
}

Doc::Patch patchOf (const std::string& name, std::vector<Doc::SoundPlacement> sounds)
{
    Doc::Patch p;
    p.name = name;
    p.sounds = std::move (sounds);
    return p;
}

// One sound with one sample, placed once over keys 0 to 127. Most documents below start from it
// and change only what they test, so a change here reaches them too. The placement has to use the
// name of the definition.
Doc smallest()
{
    Doc doc;
    doc.sounds = { oneSample ("s", "a") };
    doc.patches = { patchOf ("p", { placed ("s", 0, 127, 60) }) };
    return doc;
}

/** Every element and attribute the writer knows. */
Doc everything()
{
    Doc doc;
    // The braces fill members by position, here and in the lines below, so a member inserted in
    // the middle of one of these structs would shift the values after it.
    Doc::SoundElement low { 0, 0.5, 0.75, -1.5, std::string ("RANDOM"), std::string ("first"), { "second", "third" } };
    Doc::SoundElement high { 0.5, 1, 1, 2.25, std::string ("CYCLE"), {}, { "fourth" } };
    // One weight is given and one left open, next to a shorthand sample, which covers both the
    // move by one and the default of 1.
    low.sampleWeights = { 2.5, {} };
    high.envelope = Doc::Envelope { {}, {}, {}, 0.75, -9.0, 3.5, std::string ("exponential") };
    // The second sound asks for two velocity layers and has two bare elements, whose lower ends
    // are then expected at 0 and 0.5.
    doc.sounds = { { "full", 1, {}, { low, high } }, { "layered", 0, 2, { Doc::SoundElement {}, Doc::SoundElement {} } } };

    auto sound = placed ("full", 30, 90, 57);
    sound.tuneSt = -2;
    sound.tuneCt = 12.5;
    sound.pan = -0.25;
    sound.gainDb = -3.0;
    sound.soundSet = 1;
    sound.layer = 2;
    sound.oneShot = 1;
    sound.chokeGroup = 3;
    sound.chokedBy = std::string ("1 3");
    sound.chokeTime = 0.02;
    sound.trigger = std::string ("release");
    sound.releaseDecayDb = 4.5;
    sound.envelope = Doc::Envelope { 0.01, 0.02, 0.03, 0.4, -6.0, 1.25, std::string ("linear") };

    auto p = patchOf ("all", { sound, placed ("layered", 20, 29, 24) });
    p.rangeFromKey = 10;
    p.rangeToKey = 100;
    // Not zero, so that a key the parser forgets to shift is noticed: the range 10 to 100 is
    // expected as 13 to 103.
    p.displaceSemiTones = 3;
    p.setup = Doc::Setup { 24, -4.5, 0.8, 0.1, -1, 7.5, 1 };
    p.pressure = Doc::Pressure { std::string ("PRESSUREABS"), 11 };
    p.pitchwheel = Doc::Pitchwheel { std::string ("SEMITONES"), 7, 0.05, 0.06, 0.07 };
    p.envelope = Doc::Envelope { 0.001, 0.1, 0.2, 0.3, -12.0, 2.5, std::string ("exponential") };
    p.legato = Doc::Legato { std::string ("SIMPLE"), 0.08, 0.03, 0.02 };
    // The numbers skip 2, so a parser that stored gains by position in the list would fail.
    p.layers = std::vector<Doc::Layer> { { 1, -1.0 }, { 3, 2.5 } };
    p.keyswitches = Doc::Keyswitches { 12, 14, { { std::string ("SOUNDSET"), std::string ("one"), 0, 0, 1 },
                                                 { std::string ("SIMPLELEGATO"), std::string ("two"), 2, 1, 0 } } };
    p.keyGroups = std::vector<Doc::KeyGroup> { { std::string ("kg"), 40, 50, 1, -2.0, 0.3, 5, -7.5, 0.25 } };
    p.streaming = Doc::Streaming { 1, 30000, 8000, 4000, 20 };
    p.modulation.filter = Doc::Filter { std::string ("bandpass"), 2, 700, 12, -25, 48, -600 };
    p.modulation.modEnvelope = Doc::ModEnvelope { 0, 0.3, 0.1, 2, 0.75, 0.4, -200, 1800 };
    // LFO 4 alone has to fill the fourth slot and leave the others empty.
    p.modulation.lfos = { { 4, std::string ("square"), 0.25, 2, 1, 0.5, -50, 6, 600, -1, std::string ("yes") } };
    // Has to go through p.sounds: the placement was copied into the patch above, so changing the
    // local variable now would have no effect.
    p.sounds[0].modulation.modEnvelope = Doc::ModEnvelope {};
    p.sounds[0].modulation.modEnvelope->sustain = 0.5;
    doc.patches = { p };
    doc.loops = { { "first", 100, 900, std::string ("SUSTAIN"), 40, std::string ("power") } };
    return doc;
}

// Holds functions rather than finished documents, so each one is built when its turn comes. The
// text beside it names the case in a failure message.
std::vector<std::pair<const char*, std::function<Doc()>>> documents()
{
    return {
        { "the smallest", smallest },
        { "every element and attribute", everything },
        { "loops with each cross-fade curve", []
          {
              auto doc = smallest();
              // Only "a" is a sample of a defined sound; loops for "b" and "c" must come back all
              // the same. The last one leaves out mode and fade length.
              doc.loops = { { "a", 0, 100, std::string ("CONTINUOUS"), 0, std::string ("auto") },
                            { "b", 10, 20, std::string ("SUSTAIN"), 5, std::string ("gain") },
                            { "c", 1, 2, {}, {}, std::string ("power") } };
              return doc;
          } },
        { "envelopes per sound, some stages only", []
          {
              auto doc = smallest();
              auto own = placed ("s", 0, 63, 60);
              own.envelope = Doc::Envelope {};
              own.envelope->releaseTime = 4.0;
              own.envelope->sustainDb = -120.0;      // silence
              auto long_ = placed ("s", 64, 127, 60);
              long_.envelope = Doc::Envelope {};
              long_.envelope->attackTime = 45.0;     // beyond the knob's reach
              doc.patches[0].sounds = { own, long_ };
              // The curve is left out, so the patch envelope is expected to be linear.
              doc.patches[0].envelope = Doc::Envelope { 0, 0.005, 0, 0.5, -3, 0.3 };
              return doc;
          } },
        { "choke groups and release samples, some out of range", []
          {
              auto doc = smallest();
              auto open = placed ("s", 46, 46, 46);
              open.chokeGroup = 1;
              // Group 64 is still kept, whereas 65 in the next sound is not.
              open.chokedBy = std::string ("1 64");
              open.chokeTime = 0.05;
              auto wild = placed ("s", 47, 47, 47);
              wild.chokeGroup = 65;                          // no group
              wild.chokedBy = std::string ("0 x 2 65 2");    // only 2
              wild.chokeTime = 40.0;                         // held at 10 s
              wild.releaseDecayDb = -3.0;                    // no fall
              auto damper = placed ("s", 0, 127, 60);
              // Upper case on purpose: trigger words are matched without regard to case.
              damper.trigger = std::string ("RELEASE");
              damper.releaseDecayDb = 250.0;                 // held at 200
              doc.patches[0].sounds = { open, wild, damper };
              return doc;
          } },
        { "shaped envelopes per layer and weighted alternatives", []
          {
              auto doc = smallest();
              auto& element = doc.sounds[0].elements[0];
              element.samples = { "a", "b", "c" };
              element.roundRobinType = std::string ("RANDOM");
              element.sampleWeights = { 1, 3, 0.5 };
              element.envelope = Doc::Envelope {};
              element.envelope->curve = std::string ("exponential");
              element.envelope->releaseTime = 2.0;
              // This sound is defined but placed in no patch, and its definition still has to come
              // back.
              doc.sounds.push_back (oneSample ("even", "x"));
              doc.sounds.back().elements[0].samples = { "x", "y" };
              doc.sounds.back().elements[0].sampleWeights = { 1, 1 };   // equal weights: the plain draw
              doc.patches[0].envelope = Doc::Envelope {};
              doc.patches[0].envelope->curve = std::string ("EXPONENTIAL");
              return doc;
          } },
        { "filter, modulation envelope and LFOs at the patch and a sound", []
          {
              auto doc = smallest();
              auto& p = doc.patches[0];
              p.modulation.filter = Doc::Filter { std::string ("lowpass"), 4, 1200, 6.5, 50, 64, 1200 };
              // LFOs 1 and 3 leave slot 2 empty. The first gives a rate and no beats, the other
              // beats and no rate, and the one not written must stay absent after parsing.
              p.modulation.modEnvelope = Doc::ModEnvelope { 0.01, 0.2, 0, 0.5, 0.25, 1.5, 100, 2400 };
              p.modulation.lfos = { { 1, std::string ("triangle"), 5.5, {}, 0.1, 0.3, 20, -3, {}, 0.5, std::string ("no") },
                                    { 3, std::string ("sawDown"), {}, 0.5, {}, {}, {}, {}, -1200, {}, std::string ("yes") } };
              auto own = placed ("s", 0, 127, 60);
              // Only two attributes are set; the others must come back absent and not filled from
              // the patch's filter.
              own.modulation.filter = Doc::Filter {};
              own.modulation.filter->type = std::string ("notch");
              own.modulation.filter->cutoff = 800;
              own.modulation.lfos = { { 2, std::string ("random"), 2, {}, {}, {}, {}, {}, 300, {}, {} } };
              p.sounds = { own };
              return doc;
          } },
        { "modulation routes at the patch and a sound", []
          {
              auto doc = smallest();
              auto& p = doc.patches[0];
              // A filter without a single attribute still counts as present and must survive
              // writing and parsing as such.
              p.modulation.filter = Doc::Filter {};
              p.modulation.lfos = { { 2, std::string ("sine"), 5, {}, {}, {}, 50, {}, {}, {}, {} } };
              // Two of these routes share a target, so their order matters to the comparison, and
              // the second leaves its curve out, which is expected as linear.
              p.modulation.routes = { { std::string ("velocity"), std::string ("cutoff"), 2400, std::string ("concave") },
                                      { std::string ("cc:1"), std::string ("lfo:2:depth"), 1, {} },
                                      { std::string ("channelPressure"), std::string ("lfo:2:depth"), 0.5, std::string ("switch") } };
              auto own = placed ("s", 0, 127, 60);
              // One route names LFO 1 although the sound writes no LFO. The count of LFOs must
              // stay at 0, so naming one in a route may not create it.
              own.modulation.routes = { { std::string ("polyPressure"), std::string ("gainDb"), -12, std::string ("convex") },
                                        { std::string ("lfo:2"), std::string ("lfo:1:rate"), -1.5, std::string ("linear") },
                                        { std::string ("key"), std::string ("resonanceDb"), 6, {} } };
              p.sounds = { own };
              return doc;
          } },
        { "key switches choosing sound sets", []
          {
              auto doc = smallest();
              auto& p = doc.patches[0];
              p.keyswitches = Doc::Keyswitches { 24, 26, {} };

              // Each switch gets the number of the sound set it selects. The placement from
              // smallest() stays first, so the patch ends up with four.
              for (int i = 0; i < 3; ++i)
              {
                  p.keyswitches->keys.push_back ({ std::string ("SOUNDSET"), "set " + std::to_string (i), i, i, 1 });
                  auto s = placed ("s", 36, 96, 60);
                  s.soundSet = i;
                  p.sounds.push_back (s);
              }

              return doc;
          } },
        { "key groups, mono and not", []
          {
              auto doc = smallest();
              // The two groups leave different values unwritten, and those are not compared.
              doc.patches[0].keyGroups = std::vector<Doc::KeyGroup> {
                  { std::string ("Bass"), 28, 47, 1, 1.5, {}, {}, {}, {} },
                  { std::string ("Keys"), 48, 108, 0, {}, -0.5, 12, {}, 0.75 } };
              return doc;
          } },
        { "streaming settings", []
          {
              auto doc = smallest();
              doc.patches[0].streaming = Doc::Streaming { 1, 44100, 22050, 11025, 32 };
              return doc;
          } },
        { "a shifted patch", []
          {
              auto doc = smallest();
              doc.patches[0].displaceSemiTones = -12;
              doc.patches[0].rangeFromKey = 36;
              doc.patches[0].rangeToKey = 84;
              // The range is expected at 18 and 19 after the shift by -12, while the switch's own
              // key stays 1. Its missing type must be read as "SOUNDSET".
              doc.patches[0].keyswitches = Doc::Keyswitches { 30, 31, { { {}, std::string ("k"), 1, 0, 1 } } };
              return doc;
          } },
        { "several patches sharing sounds", []
          {
              Doc doc;
              doc.sounds = { oneSample ("a", "x"), oneSample ("b", "y") };
              // The patches use the shared definitions in different numbers, and the last has no
              // sounds at all; it must still be written and counted.
              doc.patches = { patchOf ("one", { placed ("a", 0, 59, 48), placed ("b", 60, 127, 72) }),
                              patchOf ("two", { placed ("b", 0, 127, 60) }), patchOf ("empty", {}) };
              doc.patches[1].setup = Doc::Setup { 8, 0, 1, {}, {}, {}, {} };
              return doc;
          } },
        { "names that need escaping", []
          {
              Doc doc;
              // Holds the five characters XML reserves, and an e with an acute accent as its two
              // UTF-8 bytes. The name is used again in the placement and must match byte for byte.
              // A hex escape takes in any hex digits after it, so a space or the end of the
              // literal has to follow.
              doc.sounds = { oneSample ("<\"&'> \xc3\xa9", "s\xc3\xa9 & <b>") };
              doc.patches = { patchOf ("Piano & \"Harp\"", { placed ("<\"&'> \xc3\xa9", 0, 127, 60) }) };
              return doc;
          } },
    };
}
} // namespace

TEST (ConfigRoundTrip, WhatIsWrittenParsesBackFieldByField)
{
    for (const auto& [what, make] : documents())
    {
        // Adds the document's name to failures, including those raised deep inside the helpers,
        // until this pass of the loop ends.
        SCOPED_TRACE (what);
        // A failed ASSERT in there returns only from the helper, so the remaining documents are
        // still checked.
        expectRoundTrip (make());
    }
}

// Looks at the text because a parsed float is the same for 0 and 0.0. Whole numbers must be
// written without a point, doubles with one, and absent values not at all.
TEST (ConfigRoundTrip, NumbersKeepTheirWrittenForm)
{
    Doc doc = smallest();
    doc.patches[0].setup = Doc::Setup { 128, 0, 2.0, {}, {}, {}, {} };
    // Hold and decay are left open and must vanish from the text. One third has no finite decimal
    // form; the sixteen digits expected below are enough to read the same double back.
    doc.patches[0].envelope = Doc::Envelope { 0, 0.45, {}, {}, 0, 1.0 / 3.0 };
    const auto text = zp::ConfigWriter::toText (doc);

    // Matches the whole element, so the order of the attributes and the closing of the tag are
    // fixed here too.
    EXPECT_NE (text.find ("<Setup numVoices=\"128\" gainDb=\"0\" veloSens=\"2.0\"/>"), std::string::npos) << text;
    EXPECT_NE (text.find ("offsetTime=\"0\" attackTime=\"0.45\" sustainDb=\"0\" releaseTime=\"0.3333333333333333\""),
               std::string::npos) << text;
}
