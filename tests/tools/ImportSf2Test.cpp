// The SoundFont 2 reader and its mapping: small fonts written by the test, read back, mapped, and
// the configuration parsed with the plug-in's own parser.

#include "ImportTestSupport.h"

#include "lib/ToolError.h"
#include "lib/import/Sf2Reader.h"

#include "support/Signals.h"
#include "support/SoundFontBuilder.h"

#include <cmath>
#include <set>

using SF = SoundFontBuilder;
using import_test::mapAll;

namespace
{
import::Instrument readFont (const SoundFontBuilder& font)
{
    const auto bytes = font.build();
    return Sf2Reader::read (bytes.getData(), bytes.getSize(), "test");
}

SoundFontBuilder::Sample tone (const std::string& name, int root, int correction = 0, int rate = 44100, double seconds = 0.1)
{
    SoundFontBuilder::Sample s;
    s.name = name;
    s.originalPitch = root;
    s.correction = correction;
    s.rate = rate;
    s.frames = testsupport::sine (440.0, rate, (int) (seconds * rate));
    return s;
}
} // namespace

TEST (ImportSf2, ZoneSettingsMapToTheSound)
{
    // Instrument global zone: attenuation; local zone: keys, tuning, pan; preset zone: +2 st.
    SoundFontBuilder font;
    font.samples.push_back (tone ("Tone", 48, 10));
    font.addSimplePreset ("Lead", 0, 5,
                          { { { SF::initialAttenuation, 100 } },
                            { { SF::keyRange, SF::range (36, 60) }, { SF::coarseTune, 1 }, { SF::fineTune, 5 },
                              { SF::pan, -250 }, { SF::sampleID, 0 } } },
                          { { SF::coarseTune, 2 } });

    const auto m = mapAll (readFont (font));
    ASSERT_EQ (m.config.patches.size(), 1u);
    EXPECT_EQ (m.patch().name, "Lead");
    ASSERT_EQ (m.patch().sounds.size(), 1u);

    const auto& s = m.patch().sounds[0];
    EXPECT_EQ (s.noteRangeFrom, 36);
    EXPECT_EQ (s.noteRangeTo, 60);
    EXPECT_EQ (s.centerNote, 48);
    EXPECT_EQ (s.tuneSt, 3);                 // instrument 1 + preset 2
    EXPECT_NEAR (s.tuneCt, 15.0f, 1e-4);     // fine 5 + sample correction 10

    // Attenuation: 10 dB in the file, 0.4 of it as FluidSynth plays it.
    ASSERT_EQ (s.elements.size(), 1u);
    EXPECT_NEAR (s.elements[0].gainDb, -4.0f, 1e-4);

    // Pan -50 %: constant power (cos, sin of 3 pi / 16) scaled so the centre is unity.
    const auto t = 0.5 * juce::MathConstants<double>::pi / 4.0;
    const auto left = std::sqrt (2.0) * std::cos (t), right = std::sqrt (2.0) * std::sin (t);
    const auto g = std::pow (10.0, s.gainDb / 20.0);
    EXPECT_NEAR (g, left, 1e-4);
    EXPECT_NEAR (g * (1.0 + s.pan), right, 1e-4);
    EXPECT_TRUE (m.result.report.isEmpty()) << m.reportText();
}

TEST (ImportSf2, VelocityLayersWithTheirOwnPitchBecomeLayersOfOneSound)
{
    // Two velocity layers on the same keys, recorded at different keys and corrections: one sound;
    // the second layer keeps its pitch through the rate of its copy of the sample.
    SoundFontBuilder font;
    font.samples.push_back (tone ("Soft", 60, 0));
    font.samples.push_back (tone ("Loud", 62, -20, 48000));
    font.addSimplePreset ("Piano", 0, 0,
                          { { { SF::keyRange, SF::range (0, 127) }, { SF::velRange, SF::range (0, 63) }, { SF::sampleID, 0 } },
                            { { SF::keyRange, SF::range (0, 127) }, { SF::velRange, SF::range (64, 127) }, { SF::sampleID, 1 } } });

    const auto m = mapAll (readFont (font));
    ASSERT_EQ (m.patch().sounds.size(), 1u);
    const auto& s = m.patch().sounds[0];
    ASSERT_EQ (s.elements.size(), 2u);
    EXPECT_EQ (s.centerNote, 60);

    // Velocity 63 is in the soft layer only, 64 in the loud one (lower bounds exclusive).
    auto in = [] (const SoundElementConfig& e, int velocity) { const auto v = velocity / 127.0f; return e.velocityRangeFrom < v && v <= e.velocityRangeTo; };
    EXPECT_TRUE (in (s.elements[0], 1) && in (s.elements[0], 63) && ! in (s.elements[0], 64));
    EXPECT_TRUE (in (s.elements[1], 64) && in (s.elements[1], 127) && ! in (s.elements[1], 63));

    // The loud sample sounds 2 semitones lower per key than played at centre 60, minus 20 cents:
    // stored at 48000 * 2^(-220/1200).
    const auto* loud = m.sample (s.elements[1].samples.at (0));
    ASSERT_NE (loud, nullptr);
    EXPECT_EQ (loud->sampleRate, (int) std::lround (48000.0 * std::pow (2.0, -220.0 / 1200.0)));
    EXPECT_EQ (m.sample (s.elements[0].samples.at (0))->sampleRate, 44100);
}

TEST (ImportSf2, OverlappingAndStereoZonesTakeDifferentLayerNumbers)
{
    // A stereo pair on keys 40-60 and a third zone overlapping it on 55-70.
    SoundFontBuilder font;
    auto left = tone ("Pad L", 60), right = tone ("Pad R", 60);
    left.type = 4; left.link = 1;
    right.type = 2; right.link = 0;
    font.samples = { left, right, tone ("Bell", 64) };
    font.addSimplePreset ("Pad", 0, 0,
                          { { { SF::keyRange, SF::range (40, 60) }, { SF::pan, -500 }, { SF::sampleID, 0 } },
                            { { SF::keyRange, SF::range (40, 60) }, { SF::pan, 500 }, { SF::sampleID, 1 } },
                            { { SF::keyRange, SF::range (55, 70) }, { SF::sampleID, 2 } } });

    const auto m = mapAll (readFont (font));
    const auto on58 = m.soundsOn (58);
    ASSERT_EQ (on58.size(), 3u);
    std::set<int> layers;

    for (const auto* s : on58)
        layers.insert (s->layer);

    EXPECT_EQ (layers.size(), 3u) << "a new note stops earlier notes of its key on the same layer number";

    // The halves go hard left and right at the level the centre has.
    EXPECT_FLOAT_EQ (on58[0]->pan, -1.0f);
    EXPECT_FLOAT_EQ (on58[1]->pan, 1.0f);
    EXPECT_NEAR (on58[0]->gainDb, 3.0103f, 1e-3);
    EXPECT_NEAR (on58[2]->gainDb, 0.0f, 1e-4);

    // Keys 40-54 have only the pair.
    EXPECT_EQ (m.soundsOn (45).size(), 2u);
}

TEST (ImportSf2, ZonesWhosePitchDoesNotFollowTheKeysBecomeOneSoundPerKey)
{
    SoundFontBuilder font;
    font.samples.push_back (tone ("Snare", 38));
    font.addSimplePreset ("Kit", 128, 0, { { { SF::keyRange, SF::range (36, 38) }, { SF::scaleTuning, 50 }, { SF::sampleID, 0 } } });

    const auto m = mapAll (readFont (font));
    ASSERT_EQ (m.patch().sounds.size(), 3u);

    for (int key = 36; key <= 38; ++key)
    {
        const auto on = m.soundsOn (key);
        ASSERT_EQ (on.size(), 1u);
        // Pitch at key k: 50 cents per key from the root, so key 36 sounds 100 cents low.
        EXPECT_EQ (on[0]->centerNote, key);
        EXPECT_NEAR (on[0]->tuneCt, 50.0f * (key - 38), 1e-4) << key;
    }
}

TEST (ImportSf2, ExclusiveClassesBecomeMonoKeyGroupsWhenTheirKeysFormOneRange)
{
    struct Case
    {
        const char* name;
        bool zoneBetween;          // another sound sits on key 44 between the hi-hats
        size_t expectedGroups;
    };

    const Case cases[] = { { "hats on 42 and 46, nothing between", false, 1 },
                           { "a tom on 44 between the hats", true, 0 } };

    for (const auto& c : cases)
    {
        SoundFontBuilder font;
        font.samples = { tone ("Closed", 42), tone ("Open", 46), tone ("Tom", 44) };
        std::vector<SF::Zone> zones = { { { SF::keyRange, SF::range (42, 42) }, { SF::exclusiveClass, 1 }, { SF::sampleID, 0 } },
                                        { { SF::keyRange, SF::range (46, 46) }, { SF::exclusiveClass, 1 }, { SF::sampleID, 1 } } };

        if (c.zoneBetween)
            zones.push_back ({ { SF::keyRange, SF::range (44, 44) }, { SF::sampleID, 2 } });

        font.addSimplePreset ("Kit", 128, 0, zones);
        const auto m = mapAll (readFont (font));
        ASSERT_EQ (m.patch().keyGroups.size(), c.expectedGroups) << c.name;

        if (c.expectedGroups == 1)
        {
            EXPECT_TRUE (m.patch().keyGroups[0].mono);
            EXPECT_EQ (m.patch().keyGroups[0].rangeFromKey, 42);
            EXPECT_EQ (m.patch().keyGroups[0].rangeToKey, 46);
        }
        else
        {
            EXPECT_TRUE (m.reports ("exclusive classes")) << c.name << ": " << m.reportText();
        }
    }
}

TEST (ImportSf2, OffsetsLoopsAndEnvelopesAreKeptOrReported)
{
    SoundFontBuilder font;
    auto looped = tone ("Organ", 60);
    looped.loopStart = 100;
    looped.loopEnd = 2000;
    auto broken = tone ("Broken", 60);
    broken.loopStart = 100;
    broken.loopEnd = 100000;   // past the sample's end
    font.samples = { looped, broken, tone ("Click", 72) };

    // Two zones share one envelope (attack 2^(-1200/1200) = 0.5 s, sustain 6 dB on FluidSynth's
    // 96 dB scale, release 1 s), a third has its own.
    const SF::Zone envelope = { { SF::attackVolEnv, -1200 }, { SF::sustainVolEnv, 60 }, { SF::decayVolEnv, 0 }, { SF::releaseVolEnv, 0 } };
    auto zone = [&] (int lo, int hi, int sample, SF::Zone extra)
    {
        SF::Zone z = { { SF::keyRange, SF::range (lo, hi) } };
        z.insert (z.end(), extra.begin(), extra.end());
        z.push_back ({ SF::sampleID, sample });
        return z;
    };

    auto withLoop = envelope;
    withLoop.push_back ({ SF::sampleModes, 1 });
    auto offset = envelope;
    offset.push_back ({ SF::startAddrsOffset, 100 });
    font.addSimplePreset ("Mixed", 0, 0, { zone (0, 59, 0, withLoop), zone (60, 71, 1, { { SF::sampleModes, 1 } }),
                                           zone (72, 127, 2, offset) });

    const auto m = mapAll (readFont (font));
    const auto& env = m.patch().envelope;
    EXPECT_NEAR (env.attackTime, 0.5f, 1e-4);
    EXPECT_NEAR (env.sustainDb, -5.76f, 1e-4);
    EXPECT_NEAR (env.decayTime, 0.06f, 1e-4);                       // 1 s for 100 dB, 6 of them
    EXPECT_NEAR (env.releaseTime, 20.0f / 96.0f / 0.9f, 1e-4);       // the -20 dB moment kept

    EXPECT_FALSE (m.reports ("loops not yet kept")) << m.reportText();
    EXPECT_TRUE (m.reports ("loop points past the sample's end or out of order in 1 zone")) << m.reportText();
    ASSERT_NE (m.sample ("Broken"), nullptr);
    EXPECT_FALSE (m.sample ("Broken")->loop.has_value());

    // The zone without the shared envelope gives its own stages: the sound font's defaults
    // (timecents -12000: 2^-10 s; no sustain attenuation).
    const auto& own = m.soundsOn (65).at (0)->envelope;
    EXPECT_NEAR (own.attackTime, std::exp2 (-10.0), 1e-7);
    EXPECT_NEAR (own.decayTime, 0.0f, 1e-6);
    EXPECT_NEAR (own.sustainLevel, 1.0f, 1e-6);
    EXPECT_NEAR (own.releaseTime, std::exp2 (-10.0) * 20.0 / 96.0 / 0.9, 1e-7);
    EXPECT_FALSE (m.soundsOn (50).at (0)->envelope.givesAny());
    EXPECT_FALSE (m.soundsOn (80).at (0)->envelope.givesAny());

    // The start offset: a copy of the sample without its first 100 frames.
    const auto* click = m.sample (m.soundsOn (80).at (0)->elements.at (0).samples.at (0));
    ASSERT_NE (click, nullptr);
    EXPECT_EQ (click->start, 100);
    EXPECT_EQ (click->end, 4410);
}

TEST (ImportSf2, SampleModesChooseTheLoopOfEachCopy)
{
    SoundFontBuilder font;
    auto looped = tone ("Organ", 60);
    looped.loopStart = 100;
    looped.loopEnd = 2000;
    font.samples = { looped };

    struct Case
    {
        int key, sampleMode;
        std::optional<zp::BinLoop> loop;
    };

    const Case cases[] = {
        { 60, 0, std::nullopt },
        { 62, 1, zp::BinLoop { 100, 2000, zp::LoopMode::continuous, 0 } },
        { 64, 2, std::nullopt },   // mode 2 is unused by the format: plays once
        { 66, 3, zp::BinLoop { 100, 2000, zp::LoopMode::sustain, 0 } },
    };

    std::vector<SF::Zone> zones;

    for (const auto& c : cases)
        zones.push_back ({ { SF::keyRange, SF::range (c.key, c.key) }, { SF::overridingRootKey, c.key },
                           { SF::sampleModes, c.sampleMode }, { SF::sampleID, 0 } });

    font.addSimplePreset ("Loops", 0, 0, zones);
    const auto m = mapAll (readFont (font));

    for (const auto& c : cases)
    {
        const auto sounds = m.soundsOn (c.key);
        ASSERT_EQ (sounds.size(), 1u) << "key " << c.key;
        const auto* s = m.sample (sounds[0]->elements.at (0).samples.at (0));
        ASSERT_NE (s, nullptr) << "key " << c.key;
        EXPECT_EQ (s->loop, c.loop) << "key " << c.key;
    }

    // One sample looped two ways and once not at all: three copies, each with a name of its own.
    ASSERT_EQ (m.result.samples.size(), 3u);
    std::set<std::string> names;

    for (const auto& s : m.result.samples)
        names.insert (s.name);

    EXPECT_EQ (names.size(), 3u);
}

TEST (ImportSf2, TwentyFourBitSamplesKeepTheirLowByte)
{
    SoundFontBuilder font;
    font.twentyFourBit = true;
    font.samples.push_back (tone ("Deep", 60));
    font.samples[0].frames = { 0.0f, 1.0f / 8388608.0f, -3.0f / 8388608.0f, 0.25f + 5.0f / 8388608.0f };
    font.addSimplePreset ("Deep", 0, 0, { { { SF::sampleID, 0 } } });

    const auto instrument = readFont (font);
    ASSERT_EQ (instrument.samples.size(), 1u);
    EXPECT_EQ (instrument.samples[0].bitsPerSample, 24);
    EXPECT_EQ (instrument.samples[0].frames, font.samples[0].frames);
}

TEST (ImportSf2, UnsupportedFeaturesAreReportedPerPatch)
{
    SoundFontBuilder font;
    font.samples.push_back (tone ("Tone", 60));
    font.addSimplePreset ("Dark", 0, 0, { { { SF::initialFilterFc, 6000 }, { SF::reverbEffectsSend, 200 }, { SF::sampleID, 0 } } });
    font.addSimplePreset ("Plain", 0, 1, { { { SF::sampleID, 0 } } });

    const auto m = mapAll (readFont (font));
    EXPECT_TRUE (m.reports ("patch \"Dark\": filters (initialFilterFc/Q) not kept (1 zone)")) << m.reportText();
    EXPECT_TRUE (m.reports ("patch \"Dark\": effects sends (reverb, chorus) not kept (1 zone)")) << m.reportText();
    EXPECT_FALSE (m.reports ("patch \"Plain\"")) << m.reportText();
}

TEST (ImportSf2, NamesAreTakenAsLatin1)
{
    // A name that ends in the first byte of a four-byte UTF-8 sequence: read as it would be as
    // UTF-8, the rest of the sequence lies past the text.
    SoundFontBuilder font;
    font.samples.push_back (tone ("S\xe9rie", 60));
    font.addSimplePreset ("Bad\xf0", 0, 0, { { { SF::sampleID, 0 } } });

    const auto m = mapAll (readFont (font));
    EXPECT_EQ (m.patch().name, "Bad\xc3\xb0");
    EXPECT_EQ (m.result.samples.at (0).name, "S\xc3\xa9rie");
}

TEST (ImportSf2, DamagedFontsFailOrSkipWithAMessage)
{
    SoundFontBuilder font;
    font.samples.push_back (tone ("Tone", 60));
    font.addSimplePreset ("One", 0, 0, { { { SF::sampleID, 0 } } });
    font.addSimplePreset ("Ghost", 0, 1, { { { SF::sampleID, 7 } } });   // no such sample
    const auto good = font.build();

    // A zone naming a missing sample is skipped, the rest imports.
    const auto instrument = Sf2Reader::read (good.getData(), good.getSize(), "test");
    ASSERT_EQ (instrument.presets.size(), 2u);
    EXPECT_EQ (instrument.presets[0].regions.size(), 1u);
    EXPECT_TRUE (instrument.presets[1].regions.empty());

    // Cut anywhere, the file either reads or fails with a message; never more.
    for (size_t length : { (size_t) 0, (size_t) 7, (size_t) 12, good.getSize() / 2, good.getSize() - 100, good.getSize() - 1 })
    {
        try
        {
            Sf2Reader::read (good.getData(), length, "cut");
        }
        catch (const ToolError& e)
        {
            EXPECT_FALSE (e.getMessage().isEmpty());
        }
    }

    // A table whose size is not a whole number of records.
    auto damaged = good;
    const auto* bytes = static_cast<const char*> (damaged.getData());
    const auto at = std::string (bytes, damaged.getSize()).find ("pgen");
    ASSERT_NE (at, std::string::npos);
    static_cast<char*> (damaged.getData())[at + 4] += 1;
    EXPECT_THROW (Sf2Reader::read (damaged.getData(), damaged.getSize(), "damaged"), ToolError);
}

TEST (ImportSf2, ADecibelDecayOfOneSoundsOwnEnvelopeIsReported)
{
    // Two zones without a decay make the patch's envelope; the third falls 20 dB over a second
    // (timecents 0) in decibels, which our linear decay only approximates.
    SoundFontBuilder font;
    font.samples = { tone ("Tone", 60) };
    auto zone = [] (int key, SF::Zone extra)
    {
        SF::Zone z = { { SF::keyRange, SF::range (key, key) } };
        z.insert (z.end(), extra.begin(), extra.end());
        z.push_back ({ SF::sampleID, 0 });
        return z;
    };

    font.addSimplePreset ("Bells", 0, 0, { zone (60, {}), zone (62, {}), zone (64, { { SF::decayVolEnv, 0 }, { SF::sustainVolEnv, 200 } }) });

    const auto m = mapAll (readFont (font));
    EXPECT_FALSE (m.soundsOn (60).at (0)->envelope.givesAny());
    EXPECT_NEAR (m.soundsOn (64).at (0)->envelope.decayTime, 0.2f, 1e-5);   // a second for 100 dB, 20 of them
    EXPECT_NEAR (m.soundsOn (64).at (0)->envelope.sustainLevel, std::pow (10.0f, -19.2f / 20.0f), 1e-5);
    EXPECT_TRUE (m.reports ("decay falls linearly in level here")) << m.reportText();
}
