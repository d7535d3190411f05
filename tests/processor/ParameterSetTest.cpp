/*
 * Checks the processor's 107 parameters against a hand-written table, then against the typed
 * pointers that the processor hands out. The table fixes position, ID, name, class, range and
 * default, and the pointer test ties the typed members to the same IDs. The later tests write
 * through those pointers and check how values are stored, rounded, limited and reported to a host.
 * Each test builds its own processor, so a write in one test cannot disturb the defaults that
 * another expects.
 */
#include "support/ProcessorFixture.h"

#include "processor/ChoiceParameter.h"

#include <gtest/gtest.h>

namespace
{
// Selects the JUCE class that a row is cast to and which of its numbers are compared. A new kind
// needs its own case in the switch of the row test.
enum class Kind { floatP, intP, boolP, choiceP };

// One set of floats serves the four kinds. Integer limits survive this, because a float holds
// whole numbers up to 2^24 exactly: 88200 casts back to 88200.
struct Row
{
    juce::String id, name;
    Kind kind;
    float min, max, def;   // for choices: number of choices in max, default index in def
};

// The position in the returned vector is the expected host index, so the order of the blocks
// matters: 12 global rows at 0 to 11, 4 layer gains at 12 to 15, 12 key groups of 6 rows at 16 to
// 87, and 19 rows at 88 to 106.
std::vector<Row> expectedRows()
{
    std::vector<Row> rows {
        { "gain", "Gain", Kind::floatP, 0.0f, 15.848932f, 1.0f },
        { "pan", "Pan", Kind::floatP, -1.0f, 1.0f, 0.0f },
        { "tuneSt", "TuneSt", Kind::intP, -24, 24, 0 },
        { "tune", "Tune", Kind::floatP, -0.5f, 0.5f, 0.0f },
        { "veloSens", "VeloSens", Kind::floatP, 0.0f, 2.0f, 1.0f },
        { "bevel", "Bevel", Kind::floatP, -1.0f, 1.0f, 0.0f },
        { "offsetT", "Offset", Kind::floatP, 0.0f, 20.0f, 0.0f },
        { "attackT", "Attack", Kind::floatP, 0.0f, 20.0f, 0.0f },
        { "holdT", "Hold", Kind::floatP, 0.0f, 20.0f, 0.0f },
        { "decayT", "Decay", Kind::floatP, 0.0f, 20.0f, 0.0f },
        { "sustainDb", "Sustain", Kind::floatP, 0.0f, 1.0f, 1.0f },
        { "releaseT", "Release", Kind::floatP, 0.0f, 20.0f, 0.1f },
    };

    // Despite the Db in the ID, the values are linear gains: 0.001 is -60 dB, the upper end 3.981
    // is +12 dB and the default 1 is 0 dB.
    for (int i = 0; i < 4; ++i)
    {
        const auto id = "layer" + juce::String (i) + "GainDb";
        rows.push_back ({ id, id, Kind::floatP, 0.001f, 3.9810717f, 1.0f });
    }

    // The rows run group by group, not property by property. Property j of group i is at 16 + 6 *
    // i + j, so kg0Pan is at 18 and kg1Mono at 22. Swapping two of these lines would move the
    // expected index in all twelve groups.
    for (int i = 0; i < 12; ++i)
    {
        const auto kg = "kg" + juce::String (i);
        rows.push_back ({ kg + "Mono", kg + "Mono", Kind::boolP, 0, 1, 0 });
        rows.push_back ({ kg + "GainDb", kg + "GainDb", Kind::floatP, 0.0f, 15.848932f, 1.0f });
        rows.push_back ({ kg + "Pan", kg + "Pan", Kind::floatP, -1.0f, 1.0f, 0.0f });
        rows.push_back ({ kg + "TuneSt", kg + "TuneSt", Kind::intP, -24, 24, 0 });
        rows.push_back ({ kg + "Tune", kg + "Tune", Kind::floatP, -0.5f, 0.5f, 0.0f });
        rows.push_back ({ kg + "Bevel", kg + "Bevel", Kind::floatP, -1.0f, 1.0f, 0.0f });
    }

    const std::vector<Row> tail {
        { "pressureMode", "PressureMode", Kind::choiceP, 0, 3, 0 },
        { "pressureController", "pressureController", Kind::choiceP, 0, 128, 1 },
        { "pitchWheelMode", "PitchWheelMode", Kind::choiceP, 0, 4, 0 },
        { "pitchWheelRange", "PitchWheelRange", Kind::intP, 0, 24, 12 },
        { "pitchWheelRetriggerReleaseT", "PitchWheelRetriggerReleaseT", Kind::floatP, 0.0f, 20.0f, 0.005f },
        { "pitchWheelRetriggerOffsetT", "PitchWheelRetriggerOffsetT", Kind::floatP, 0.0f, 20.0f, 0.0f },
        { "pitchWheelRetriggerAttackT", "PitchWheelRetriggerAttackT", Kind::floatP, 0.0f, 20.0f, 0.005f },
        { "legatoMode", "LegatoMode", Kind::choiceP, 0, 2, 0 },
        { "legatoReleaseT", "LegatoReleaseT", Kind::floatP, 0.0f, 20.0f, 0.005f },
        { "legatoOffsetT", "LegatoOffsetT", Kind::floatP, 0.0f, 20.0f, 0.0f },
        { "legatoAttackT", "LegatoAttackT", Kind::floatP, 0.0f, 20.0f, 0.005f },
        { "ksRangeShift", "KeyswitchRangeShift", Kind::intP, -127, 127, 0 },
        { "plRangeShift", "PlayRangeShift", Kind::intP, -127, 127, 0 },
        { "monoMode", "MonoMode", Kind::boolP, 0, 1, 0 },
        { "soundSet", "SoundSet", Kind::intP, 0, 127, 0 },
        { "dfd", "DFD", Kind::boolP, 0, 1, 0 },
        { "dfdPreloadFrames", "DFDPreloadFrames", Kind::intP, 1024, 88200, 44100 },
        { "dfdLoadFrames", "DFDLoadFrames", Kind::intP, 1024, 44100, 22050 },
        { "dfdLoadAtFramesLeft", "DFDLoadAtFramesLeft", Kind::intP, 512, 44100, 11025 },
    };
    rows.insert (rows.end(), tail.begin(), tail.end());
    return rows;
}

class ParameterSet : public ::testing::Test
{
protected:
    // Must stay declared before the processor: members are built in declaration order and
    // destroyed in reverse, so the folder exists before the processor is given it and outlives it.
    TempFolder folder;
    TestProcessor processor { folder.getFolder() };

    juce::RangedAudioParameter& param (int index)
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[index]);
    }
};

// Takes the base class pointer because JUCE's typed parameters override getValue and
// getDefaultValue privately, while the base class has them public. The result is the normalised
// 0..1 value, not the one in the parameter's own units.
float normalisedValue (juce::AudioProcessorParameter* p) { return p->getValue(); }
float normalisedDefault (juce::AudioProcessorParameter* p) { return p->getDefaultValue(); }

/** Counts the host notifications a parameter sends. */
struct HostNotifications final : juce::AudioProcessorListener
{
    // Keeps the calls in order of arrival, with the parameter's index and its normalised value, so
    // a test can check how many there were, which came first and what they carried.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { calls.push_back ({ index, value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> calls;
};
} // namespace

TEST_F (ParameterSet, AllRowsInHostOrderWithIdNameClassRangeAndDefault)
{
    const auto rows = expectedRows();
    auto& params = processor->getParameters();
    // Both sizes are asserted before the loop, since a shorter table or list would be indexed past
    // its end. Adding a parameter means changing the table, these counts and the loop limit
    // together.
    ASSERT_EQ ((int) rows.size(), 107);
    ASSERT_EQ (params.size(), 107);

    for (int i = 0; i < 107; ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        const auto& row = rows[(size_t) i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        // The argument is the longest text wanted; 1000 is far beyond the names in the table, so
        // none is cut short before the comparison.
        EXPECT_EQ (p->getName (1000), row.name);
        EXPECT_EQ (p->getLabel(), juce::String());

        switch (row.kind)
        {
            case Kind::floatP:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (p);
                ASSERT_NE (f, nullptr);
                EXPECT_FLOAT_EQ (f->range.start, row.min);
                EXPECT_FLOAT_EQ (f->range.end, row.max);
                // Interval 0 means no snapping to steps and skew 1 means a linear mapping.
                // Normalised values are therefore (value - min) / (max - min), which the
                // notification test relies on.
                EXPECT_EQ (f->range.interval, 0.0f);
                EXPECT_EQ (f->range.skew, 1.0f);
                EXPECT_FLOAT_EQ (f->get(), row.def);
                break;
            }
            case Kind::intP:
            {
                auto* n = dynamic_cast<juce::AudioParameterInt*> (p);
                ASSERT_NE (n, nullptr);
                EXPECT_EQ (n->getRange().getStart(), (int) row.min);
                EXPECT_EQ (n->getRange().getEnd(), (int) row.max);
                EXPECT_EQ (n->get(), (int) row.def);
                break;
            }
            case Kind::boolP:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                // The three numbers of a bool row are not compared: off is the expected default
                // here, whatever def says.
                EXPECT_FALSE (dynamic_cast<juce::AudioParameterBool*> (p)->get());
                break;
            case Kind::choiceP:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr);
                // The upper number counts the choices and is not the last index: pressureMode has
                // 3, so its highest index is 2.
                EXPECT_EQ (c->choices.size(), (int) row.max);
                EXPECT_EQ (c->getIndex(), (int) row.def);
                break;
            }
        }
    }
}

TEST_F (ParameterSet, ChoiceListsAndControllerNamesAsWritten)
{
    auto& pp = processor->getPluginParameters();
    EXPECT_EQ (pp.pressureMode->choices, juce::StringArray ({ "Velocity", "Pressure Abs", "Pressure Rel" }));
    EXPECT_EQ (pp.pitchWheelMode->choices, juce::StringArray ({ "Off", "Continuous", "Semitones", "St Retrigger" }));
    EXPECT_EQ (pp.legatoMode->choices, juce::StringArray ({ "Off", "Simple" }));

    const auto& names = pp.pressureController->choices;
    ASSERT_EQ (names.size(), 128);
    EXPECT_EQ (names[0], "000-Bank Select");
    EXPECT_EQ (names[2], "002-Breath Contoller");
    EXPECT_EQ (names[11], "011-0Ch");
    EXPECT_EQ (names[64], "064-Damper Pedat (Sustain)");
    EXPECT_EQ (names[98], "098-Non-Registered Parameter Number LSB");
    EXPECT_EQ (names[127], "127-Poly On (Mono Off)");

    // The number in front is the choice's own index, padded to three digits: 2 must start with
    // "002-" and 64 with "064-".
    for (int i = 0; i < 128; ++i)
        EXPECT_TRUE (names[i].startsWith (juce::String (i).paddedLeft ('0', 3) + "-")) << i;
}

TEST_F (ParameterSet, TypedPointersPointAtTheirParameters)
{
    auto& pp = processor->getPluginParameters();
    // Goes through the base class so that one lambda serves the float, int, bool and choice
    // pointers alike.
    auto idOf = [] (juce::AudioProcessorParameter* p) { return dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID(); };

    // Two members of the same type could be swapped without a compile error and without the row
    // test noticing, as that one looks only at the host's list. Pairing pointer and ID here
    // catches it.
    const std::vector<std::pair<juce::AudioProcessorParameter*, const char*>> singles {
        { pp.gain, "gain" }, { pp.pan, "pan" }, { pp.tuneSt, "tuneSt" }, { pp.tune, "tune" }, { pp.veloSens, "veloSens" },
        { pp.bevel, "bevel" }, { pp.ksRangeShift, "ksRangeShift" }, { pp.plRangeShift, "plRangeShift" },
        { pp.offsetT, "offsetT" }, { pp.attackT, "attackT" }, { pp.holdT, "holdT" }, { pp.decayT, "decayT" },
        { pp.sustainDb, "sustainDb" }, { pp.releaseT, "releaseT" }, { pp.pressureMode, "pressureMode" },
        { pp.pressureController, "pressureController" }, { pp.pitchWheelMode, "pitchWheelMode" },
        { pp.pitchWheelRange, "pitchWheelRange" }, { pp.pitchWheelRetriggerReleaseT, "pitchWheelRetriggerReleaseT" },
        { pp.pitchWheelRetriggerOffsetT, "pitchWheelRetriggerOffsetT" }, { pp.pitchWheelRetriggerAttackT, "pitchWheelRetriggerAttackT" },
        { pp.legatoMode, "legatoMode" }, { pp.legatoReleaseT, "legatoReleaseT" }, { pp.legatoOffsetT, "legatoOffsetT" },
        { pp.legatoAttackT, "legatoAttackT" }, { pp.monoMode, "monoMode" }, { pp.soundSet, "soundSet" }, { pp.dfd, "dfd" },
        { pp.dfdPreloadFrames, "dfdPreloadFrames" }, { pp.dfdLoadFrames, "dfdLoadFrames" },
        { pp.dfdLoadAtFramesLeft, "dfdLoadAtFramesLeft" },
    };

    for (auto& [p, id] : singles)
    {
        // Has to come before idOf, which dereferences the result of its cast.
        ASSERT_NE (p, nullptr) << id;
        EXPECT_EQ (idOf (p), id);
    }

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (idOf (pp.layerGainDb[(size_t) i]), "layer" + juce::String (i) + "GainDb");

    for (int i = 0; i < 12; ++i)
    {
        const auto kg = "kg" + juce::String (i);
        const auto k = (size_t) i;
        EXPECT_EQ (idOf (pp.kgMono[k]), kg + "Mono");
        EXPECT_EQ (idOf (pp.kgGainDb[k]), kg + "GainDb");
        EXPECT_EQ (idOf (pp.kgPan[k]), kg + "Pan");
        EXPECT_EQ (idOf (pp.kgTuneSt[k]), kg + "TuneSt");
        EXPECT_EQ (idOf (pp.kgTune[k]), kg + "Tune");
        EXPECT_EQ (idOf (pp.kgBevel[k]), kg + "Bevel");
    }

    // Ties the typed pointers to host positions at the block borders: the first key-group row
    // follows 12 + 4 others, the last is 16 + 11 * 6 + 5 = 87, and the tail starts right after it.
    EXPECT_EQ (pp.kgMono[0]->getParameterIndex(), 16);
    EXPECT_EQ (pp.kgBevel[11]->getParameterIndex(), 87);
    EXPECT_EQ (pp.pressureMode->getParameterIndex(), 88);
}

TEST_F (ParameterSet, ChoicesAreStoredAtTheCentreOfTheirSlot)
{
    auto& pp = processor->getPluginParameters();
    auto* mode = pp.pressureMode;

    // Index i of n choices is stored as (i + 0.5) / n, so with three choices the centres are 1/6,
    // 3/6 and 5/6.
    const float expected[] = { 1.0f / 6.0f, 0.5f, 5.0f / 6.0f };
    for (int i = 0; i < 3; ++i)
    {
        *mode = i;
        EXPECT_FLOAT_EQ (normalisedValue (mode), expected[i]);
        EXPECT_EQ (mode->getCurrentValueAsText(), mode->choices[i]);
    }

    struct Case { float normalised; int index; };
    // Reading back multiplies by the number of choices and drops the fraction: 0.33 * 3 = 0.99
    // gives 0, and 0.34 * 3 = 1.02 gives 1. At 1.0 the product is 3, one past the end, and the
    // last index 2 is expected.
    for (auto c : { Case { 0.0f, 0 }, Case { 0.33f, 0 }, Case { 0.34f, 1 }, Case { 0.5f, 1 }, Case { 0.67f, 2 }, Case { 1.0f, 2 } })
    {
        mode->setValueNotifyingHost (c.normalised);
        EXPECT_EQ (mode->getIndex(), c.index) << c.normalised;
    }

    // The default index is 1 of 128, hence (1 + 0.5) / 128, and the untouched current value must
    // equal it.
    EXPECT_FLOAT_EQ (normalisedDefault (pp.pressureController), 1.5f / 128.0f);
    EXPECT_FLOAT_EQ (normalisedValue (pp.pressureController), 1.5f / 128.0f);
    EXPECT_FLOAT_EQ (normalisedDefault (pp.pressureMode), 1.0f / 6.0f);
    // Text conversion follows the same slots: 0.9 * 4 = 3.6 falls in slot 3, and "Simple", index 1
    // of 2, becomes 1.5 / 2 = 0.75.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (pp.pitchWheelMode)->getText (0.9f, 100), "St Retrigger");
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (pp.legatoMode)->getValueForText ("Simple"), 0.75f);
}

TEST_F (ParameterSet, IntRoundsAndLimitsBoolSwitchesAtHalf)
{
    auto& pp = processor->getPluginParameters();

    pp.pitchWheelRange->setValueNotifyingHost (0.52f);   // 12.48
    EXPECT_EQ (pp.pitchWheelRange->get(), 12);
    pp.pitchWheelRange->setValueNotifyingHost (0.53f);   // 12.72
    EXPECT_EQ (pp.pitchWheelRange->get(), 13);

    *pp.pitchWheelRange = 30;
    // Assigning from code limits to the nearer end of the range instead of ignoring the write: 30
    // ends at 24, and -99 below ends at -24.
    EXPECT_EQ (pp.pitchWheelRange->get(), 24);
    *pp.tuneSt = -99;
    EXPECT_EQ (pp.tuneSt->get(), -24);

    pp.monoMode->setValueNotifyingHost (0.49f);
    EXPECT_FALSE (pp.monoMode->get());
    // Exactly one half already counts as on.
    pp.monoMode->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (pp.monoMode->get());
}

TEST_F (ParameterSet, WritingTheSameValueTwiceNotifiesTheHostOnce)
{
    HostNotifications host;
    processor->addListener (&host);
    auto& pp = processor->getPluginParameters();

    *pp.releaseT = 2.0f;
    *pp.releaseT = 2.0f;
    *pp.pitchWheelMode = 3;
    *pp.pitchWheelMode = 3;
    *pp.monoMode = true;
    *pp.monoMode = true;
    *pp.soundSet = 5;
    *pp.soundSet = 5;

    // The listener is a local while the processor belongs to the fixture, so it is removed before
    // it goes out of scope. Doing so ahead of the ASSERT matters, because a failed ASSERT leaves
    // the test at once.
    processor->removeListener (&host);
    // Eight writes give four calls. The first write of each pair differs from the parameter's
    // default and so notifies; the second finds the value already there.
    ASSERT_EQ (host.calls.size(), 4u);
    EXPECT_EQ (host.calls[0].first, pp.releaseT->getParameterIndex());
    // The host receives normalised values: 2 in a range of 0 to 20 is 0.1, and choice 3 of 4 is
    // the centre of its slot, 0.875.
    EXPECT_FLOAT_EQ (host.calls[0].second, 0.1f);
    EXPECT_FLOAT_EQ (host.calls[1].second, 3.5f / 4.0f);
}

TEST_F (ParameterSet, FloatWritesFromCodeStayWithinTheRange)
{
    // The host interface carries normalised 0..1 values, so JUCE limits a float written from code
    // to the parameter's range.
    auto& pp = processor->getPluginParameters();
    *pp.gain = 100.0f;
    EXPECT_FLOAT_EQ (pp.gain->get(), 15.848932f);
}
