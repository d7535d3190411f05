/*
 * Pins down how InstrumentConfig::parse turns instrument XML into sounds, patches and loops, and
 * how the attribute number readers and zp::readModulation treat odd input. One table pairs a piece
 * of XML with a callback; a single test parses each entry into a fresh config and hands the result
 * to that callback. The remaining tests cover rejected text, state kept over several parses, the
 * bound on copied elements, number parsing, loops, envelopes set on a placed sound, and modulation
 * routes. A fresh config matters because parse adds to what the object already holds, and
 * definition order matters because a patch copies sounds read before it.
 */
#include "config/InstrumentConfig.h"
#include "config/ModulationParsing.h"
#include "config/XmlAttributeReader.h"

#include <cmath>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// One table row. The XML must be a document that parse accepts, since the test asserts success
// before it calls check; text that should be refused belongs in FailuresReturnFalse.
struct ParseCase
{
    const char* name;
    // An owning string rather than a literal pointer, because some rows assemble their text at run
    // time through patchWith.
    std::string xml;
    std::function<void (const InstrumentConfig&)> check;
};

// Wraps inner in a one-patch document that already defines sound "s" with a single element using
// sample "x". The definition stands ahead of the patches because a reference finds only sounds
// read earlier. patchAttributes replaces the default text, so a caller that passes only
// displaceSemiTones gets a patch without a name. Both arguments are pasted in unescaped and must
// be well-formed.
std::string patchWith (const std::string& inner, const std::string& patchAttributes = "name=\"p\"")
{
    return "<Instrument><Sounds><Sound name=\"s\"><SoundElement sample=\"x\"/></Sound></Sounds>"
           "<Patches><Patch " + patchAttributes + ">" + inner + "</Patch></Patches></Instrument>";
}

// Returns a reference into the config, so it is valid only while that config lives and its patches
// vector is not changed. The size check is an EXPECT because gtest's ASSERT macros can't be used
// in a function that returns a value; with no patches, at() then throws instead of reading past
// the end.
const PatchConfig& onlyPatch (const InstrumentConfig& c)
{
    EXPECT_EQ (c.patches.size(), 1u);
    return c.patches.at (0);
}

std::vector<ParseCase> parseCases()
{
    return {
        { "lower-case root and element names",
          "<instrument><SOUNDS><sound name=\"s\"><soundelement sample=\"a\"/></sound></SOUNDS>"
          "<patches><PATCH name=\"p\"><sounds><Sound name=\"s\"/></sounds></PATCH></patches></instrument>",
          [] (const InstrumentConfig& c) {
              ASSERT_EQ (c.patches.size(), 1u);
              // Asserting the size first keeps the index below from touching an empty vector; the
              // ASSERT leaves only this lambda.
              ASSERT_EQ (c.patches[0].sounds.size(), 1u);
              EXPECT_EQ (c.patches[0].sounds[0].elements.at (0).samples, std::vector<std::string> { "a" });
          } },
        { "attribute names are exact",
          "<Instrument><Patches><Patch Name=\"p\" RANGEFROMKEY=\"5\"/></Patches></Instrument>",
          [] (const InstrumentConfig& c) {
              // The element matches in any letter case but its attributes do not, so "Name" and
              // "RANGEFROMKEY" count as absent and both fields hold their defaults, not "p" and 5.
              EXPECT_EQ (onlyPatch (c).name, "");
              EXPECT_EQ (onlyPatch (c).rangeFromKey, 0);
          } },
        { "patches before sounds see no sounds",
          "<Instrument><Patches><Patch name=\"p\"><Sounds><Sound name=\"s\"/></Sounds></Patch></Patches>"
          "<Sounds><Sound name=\"s\"><SoundElement/></Sound></Sounds></Instrument>",
          [] (const InstrumentConfig& c) {
              // References are resolved while the patch is being read and are not filled in later,
              // so the sound ends up in the map but not in the patch.
              EXPECT_TRUE (onlyPatch (c).sounds.empty());
              EXPECT_EQ (c.sounds.count ("s"), 1u);
          } },
        { "velLayers sets ranges by position, ignoring the elements' own",
          "<Instrument><Sounds><Sound name=\"v\" velLayers=\"4\">"
          "<SoundElement velocityRangeFrom=\"0.9\" velocityRangeTo=\"0.1\" xFadeVelocityTo=\"0.3\"/>"
          "<SoundElement/><SoundElement/><SoundElement/></Sound></Sounds></Instrument>",
          [] (const InstrumentConfig& c) {
              const auto& e = c.sounds.at ("v").elements;
              ASSERT_EQ (e.size(), 4u);
              // With velLayers n, position k covers k/n to (k+1)/n and fades up to (k+2)/n, held
              // at 1. For n = 4, k = 1 gives 0.25, 0.5 and 0.75, while k = 3 would fade to 1.25
              // and is capped at 1. The first element's own 0.9, 0.1 and 0.3 have no effect.
              const float from[] = { 0.0f, 0.25f, 0.5f, 0.75f }, to[] = { 0.25f, 0.5f, 0.75f, 1.0f }, xf[] = { 0.5f, 0.75f, 1.0f, 1.0f };

              for (size_t k = 0; k < 4; ++k)
              {
                  EXPECT_FLOAT_EQ (e[k].velocityRangeFrom, from[k]) << k;
                  EXPECT_FLOAT_EQ (e[k].velocityRangeTo, to[k]) << k;
                  EXPECT_FLOAT_EQ (e[k].xFadeVelocityTo, xf[k]) << k;
              }
          } },
        { "positions count text runs and other elements, not comments or blank text",
          "<Instrument><Sounds><Sound name=\"v\" velLayers=\"4\">\n  <!-- c -->\n  <SoundElement/>\n"
          "  text <Other/><SoundElement/></Sound></Sounds></Instrument>",
          [] (const InstrumentConfig& c) {
              // Only two elements are stored, yet the divisor stays the declared 4 and the skipped
              // positions leave a gap: the second element starts at 3/4 = 0.75, not at 1/4.
              const auto& e = c.sounds.at ("v").elements;
              ASSERT_EQ (e.size(), 2u);
              EXPECT_FLOAT_EQ (e[0].velocityRangeFrom, 0.0f);
              EXPECT_FLOAT_EQ (e[1].velocityRangeFrom, 0.75f);   // position 3: element, text, element
          } },
        { "without velLayers the element ranges are read",
          "<Instrument><Sounds><Sound name=\"v\"><SoundElement velocityRangeFrom=\"0.2\" velocityRangeTo=\"0.6\" "
          "xFadeVelocityTo=\"0.7\" gainDb=\"-3.5\" roundRobinType=\"RANDOM\"/></Sound></Sounds></Instrument>",
          [] (const InstrumentConfig& c) {
              const auto& e = c.sounds.at ("v").elements.at (0);
              EXPECT_FLOAT_EQ (e.velocityRangeFrom, 0.2f);
              EXPECT_FLOAT_EQ (e.velocityRangeTo, 0.6f);
              EXPECT_FLOAT_EQ (e.xFadeVelocityTo, 0.7f);
              EXPECT_FLOAT_EQ (e.gainDb, -3.5f);
              EXPECT_EQ (e.roundRobinType, zp::RoundRobinMode::random);
          } },
        { "sample attribute first, then Sample children, empty names skipped",
          "<Instrument><Sounds><Sound name=\"v\"><SoundElement sample=\"a\"><Sample name=\"b\"/><Sample name=\"\"/>"
          "<Sample/><SAMPLE name=\"c\"/></SoundElement><SoundElement sample=\"\"><Sample name=\"d\"/></SoundElement>"
          "</Sound></Sounds></Instrument>",
          [] (const InstrumentConfig& c) {
              // The list follows document order after the attribute, and a Sample with an empty or
              // absent name adds nothing. In the second element the empty sample attribute is
              // likewise dropped, so "d" comes first rather than after an empty string.
              const auto& e = c.sounds.at ("v").elements;
              // The extra parentheses keep the preprocessor from splitting the braced list at its
              // commas into further macro arguments.
              EXPECT_EQ (e.at (0).samples, (std::vector<std::string> { "a", "b", "c" }));
              EXPECT_EQ (e.at (1).samples, std::vector<std::string> { "d" });
          } },
        { "the first definition of a name wins",
          "<Instrument><Sounds><Sound name=\"s\" xFade=\"yes\"><SoundElement sample=\"first\"/></Sound></Sounds>"
          "<Sounds><Sound name=\"s\"><SoundElement sample=\"second\"/></Sound></Sounds>"
          "<Patches><Patch><Sounds><Sound name=\"s\"/></Sounds></Patch></Patches></Instrument>",
          [] (const InstrumentConfig& c) {
              // The duplicate sits in a second Sounds block, so the rule holds across blocks.
              // Nothing is merged: the later element is not appended, and the patch's copy also
              // comes from the first definition.
              EXPECT_TRUE (c.sounds.at ("s").xFade);
              EXPECT_EQ (onlyPatch (c).sounds.at (0).elements.at (0).samples.at (0), "first");
          } },
        { "round robin literals are case-sensitive",
          "<Instrument><Sounds><Sound name=\"v\"><SoundElement roundRobinType=\"cycle\"/><SoundElement roundRobinType=\"CYCLE\"/>"
          "<SoundElement roundRobinType=\"OFF\"/><SoundElement/></Sound></Sounds></Instrument>",
          [] (const InstrumentConfig& c) {
              const auto& e = c.sounds.at ("v").elements;
              // An unrecognised word gives the same result as an absent attribute; it does not
              // make the parse fail.
              EXPECT_EQ (e.at (0).roundRobinType, zp::RoundRobinMode::off);
              EXPECT_EQ (e.at (1).roundRobinType, zp::RoundRobinMode::cycle);
              EXPECT_EQ (e.at (2).roundRobinType, zp::RoundRobinMode::off);
              EXPECT_EQ (e.at (3).roundRobinType, zp::RoundRobinMode::off);
          } },
        { "no Setup: record defaults",
          patchWith (""),
          [] (const InstrumentConfig& c) {
              // These values apply when the child element itself is absent. They differ from the
              // defaults for an element that is present without attributes, which the next case
              // checks: numVoices is 0 here and 8 there, veloSens 1 against 0.75, preloadFrames 0
              // against 44100. Changing one set must not be assumed to change the other.
              const auto& p = onlyPatch (c);
              EXPECT_EQ (p.numVoices, 0);
              EXPECT_FLOAT_EQ (p.veloSens, 1.0f);
              EXPECT_EQ (p.pressureController, 1);
              EXPECT_EQ (p.pitchwheelRangeSt, 12);
              EXPECT_EQ (p.preloadFrames, 0);
              EXPECT_EQ (p.keyswitchRangeFromKey, -1);
              EXPECT_EQ (p.rangeFromKey, 0);
              EXPECT_EQ (p.rangeToKey, 127);
              // The vector has four slots from the start, even with no Layers element, so a layer
              // index of 0 to 3 has an entry.
              EXPECT_EQ (p.layerGainsDb, std::vector<float> (4, 0.0f));
          } },
        { "empty Setup, Pressure, Pitchwheel, Dfd: attribute defaults",
          patchWith ("<Setup/><Pressure/><Pitchwheel/><Dfd/><Legato/>"),
          [] (const InstrumentConfig& c) {
              const auto& p = onlyPatch (c);
              EXPECT_EQ (p.numVoices, 8);
              EXPECT_FLOAT_EQ (p.veloSens, 0.75f);
              // An empty Pressure element moves the controller from 1 to 0, so adding a bare
              // element is not neutral.
              EXPECT_EQ (p.pressureController, 0);
              EXPECT_EQ (p.pressureMode, zp::PressureMode::velocity);
              EXPECT_EQ (p.pitchwheelRangeSt, 12);
              EXPECT_FALSE (p.dfd);
              EXPECT_EQ (p.loadAtFramesLeft, 11025);
              EXPECT_EQ (p.loadFrames, 22050);
              EXPECT_EQ (p.preloadFrames, 44100);
              EXPECT_EQ (p.numRingBuffers, 0);
          } },
        { "every patch element with values; only the first of each is read",
          patchWith ("<Setup numVoices=\"16\" gainDb=\"-6\" pan=\"-0.5\" tuneSt=\"-2\" tune=\"0.25\" veloSens=\"1.5\" monophonic=\"true\"/>"
                     "<Setup numVoices=\"99\"/>"
                     "<Pressure mode=\"VELOCITYPRESSUREABS\" controller=\"11\"/>"
                     "<Pitchwheel mode=\"SEMITONES_RETRIGGER\" attackTime=\"0.1\" offsetTime=\"0.2\" releaseTime=\"0.3\" rangeSt=\"7\"/>"
                     "<Legato mode=\"SIMPLE\" attackTime=\"0.4\" offsetTime=\"0.5\" releaseTime=\"0.6\"/>"
                     "<Dfd dfd=\"1\" loadAtFramesLeft=\"1000\" loadFrames=\"2000\" preloadFrames=\"3000\" numRingBuffers=\"5\"/>"
                     "<AHDSREnvelope offsetTime=\"0.01\" attackTime=\"0.02\" holdTime=\"0.03\" decayTime=\"0.04\" sustainDb=\"-12\" releaseTime=\"0.5\"/>"),
          [] (const InstrumentConfig& c) {
              const auto& p = onlyPatch (c);
              // The second Setup asks for 99 voices and is skipped whole; it neither overrides nor
              // adds to the first.
              EXPECT_EQ (p.numVoices, 16);
              EXPECT_FLOAT_EQ (p.gainDb, -6.0f);
              EXPECT_FLOAT_EQ (p.pan, -0.5f);
              EXPECT_EQ (p.tuneSt, -2);
              EXPECT_FLOAT_EQ (p.tune, 0.25f);
              EXPECT_FLOAT_EQ (p.veloSens, 1.5f);
              EXPECT_TRUE (p.monophonic);
              // The enumerator does not mirror the word in the XML: VELOCITYPRESSUREABS gives
              // relative, while PRESSUREABS, tested in the next case, gives absolute.
              EXPECT_EQ (p.pressureMode, zp::PressureMode::relative);
              EXPECT_EQ (p.pressureController, 11);
              EXPECT_EQ (p.pitchwheelMode, zp::PitchWheelMode::semitonesRetrigger);
              EXPECT_FLOAT_EQ (p.pitchwheelAttackTime, 0.1f);
              EXPECT_FLOAT_EQ (p.pitchwheelOffsetTime, 0.2f);
              EXPECT_FLOAT_EQ (p.pitchwheelReleaseTime, 0.3f);
              EXPECT_EQ (p.pitchwheelRangeSt, 7);
              EXPECT_EQ (p.legatoMode, zp::LegatoMode::simple);
              EXPECT_FLOAT_EQ (p.legatoAttackTime, 0.4f);
              EXPECT_FLOAT_EQ (p.legatoOffsetTime, 0.5f);
              EXPECT_FLOAT_EQ (p.legatoReleaseTime, 0.6f);
              EXPECT_TRUE (p.dfd);
              EXPECT_EQ (p.loadAtFramesLeft, 1000);
              EXPECT_EQ (p.loadFrames, 2000);
              EXPECT_EQ (p.preloadFrames, 3000);
              EXPECT_EQ (p.numRingBuffers, 5);
              EXPECT_FLOAT_EQ (p.envelope.offsetTime, 0.01f);
              EXPECT_FLOAT_EQ (p.envelope.attackTime, 0.02f);
              EXPECT_FLOAT_EQ (p.envelope.holdTime, 0.03f);
              EXPECT_FLOAT_EQ (p.envelope.decayTime, 0.04f);
              EXPECT_FLOAT_EQ (p.envelope.sustainDb, -12.0f);
              EXPECT_FLOAT_EQ (p.envelope.releaseTime, 0.5f);
          } },
        { "enumeration literals",
          patchWith ("<Pressure mode=\"PRESSUREABS\"/><Pitchwheel mode=\"continuous\"/><Legato mode=\"SIMPLE \"/>"),
          [] (const InstrumentConfig& c) {
              EXPECT_EQ (onlyPatch (c).pressureMode, zp::PressureMode::absolute);
              // Mode words are compared exactly. Lower-case "continuous" and "SIMPLE " with its
              // trailing space both fall back to off.
              EXPECT_EQ (onlyPatch (c).pitchwheelMode, zp::PitchWheelMode::off);
              EXPECT_EQ (onlyPatch (c).legatoMode, zp::LegatoMode::off);
          } },
        { "Layer nr rules",
          patchWith ("<Layers><Layer nr=\"5\" gainDb=\"1\"/><Layer nr=\"-1\" gainDb=\"2\"/><Layer gainDb=\"3\"/>"
                     "<Layer nr=\"3\" gainDb=\"4\"/><Layer nr=\"\" gainDb=\"5\"/><Layer nr=\"2\"/></Layers>"
                     "<Layers><Layer nr=\"1\" gainDb=\"9\"/></Layers>"),
          [] (const InstrumentConfig& c) {
              // nr counts from 0 and values outside the four slots are dropped, so 5 and -1 change
              // nothing. nr="3" puts 4 in the last slot, and an empty nr reads as 0, which puts 5
              // in the first. The second Layers block is not read, or slot 1 would hold 9.
              EXPECT_EQ (onlyPatch (c).layerGainsDb, (std::vector<float> { 5.0f, 0.0f, 0.0f, 4.0f }));
          } },
        { "displacement of ranges, not of keyswitch keys",
          patchWith ("<Keyswitches><Keyswitch key=\"2\"/></Keyswitches>"
                     "<KeyGroups><KeyGroup rangeFromKey=\"36\" rangeToKey=\"47\"/><KeyGroup rangeToKey=\"\"/></KeyGroups>"
                     "<Sounds><Sound name=\"s\" noteRangeFrom=\"40\" noteRangeTo=\"50\" centerNote=\"45\"/><Sound name=\"s\"/></Sounds>",
                     "name=\"p\" displaceSemiTones=\"-12\""),
          [] (const InstrumentConfig& c) {
              // The shift of -12 is added to defaults as well as to given values: the patch range
              // 0 to 127 becomes -12 to 115, and 36 to 47 becomes 24 to 35. An unset bound of -1
              // moves too, to -13, so after a shift "not given" is no longer the number -1.
              const auto& p = onlyPatch (c);
              EXPECT_EQ (p.rangeFromKey, -12);
              EXPECT_EQ (p.rangeToKey, 115);
              EXPECT_EQ (p.keyswitchRangeFromKey, -13);
              EXPECT_EQ (p.keyswitchRangeToKey, -13);
              // A keyswitch's own key stays as written, while the range that holds the keyswitches
              // is displaced.
              EXPECT_EQ (p.keyswitches.at (0).key, 2);
              EXPECT_EQ (p.keyGroups.at (0).rangeFromKey, 24);
              EXPECT_EQ (p.keyGroups.at (0).rangeToKey, 35);
              EXPECT_EQ (p.keyGroups.at (1).rangeFromKey, -12);
              EXPECT_EQ (p.keyGroups.at (1).rangeToKey, -12);   // empty gives 0, then shifted
              EXPECT_EQ (p.sounds.at (0).noteRangeFrom, 28);
              EXPECT_EQ (p.sounds.at (0).noteRangeTo, 38);
              EXPECT_EQ (p.sounds.at (0).centerNote, 33);
              EXPECT_EQ (p.sounds.at (1).noteRangeFrom, -13);
          } },
        { "a missing noteRangeFrom with a shift of 12 stores 11; absent Keyswitches stay -1",
          patchWith ("<Sounds><Sound name=\"s\"/></Sounds>", "displaceSemiTones=\"12\""),
          [] (const InstrumentConfig& c) {
              EXPECT_EQ (onlyPatch (c).sounds.at (0).noteRangeFrom, 11);
              // With a Keyswitches element present, the same -1 default would have been shifted,
              // as the -13 values in the previous case show.
              EXPECT_EQ (onlyPatch (c).keyswitchRangeFromKey, -1);
          } },
        { "keyswitches and sound set names",
          patchWith ("<Keyswitches rangeFromKey=\"24\" rangeToKey=\"30\">"
                     "<Keyswitch name=\"Soft\" key=\"0\" parameter=\"1\" permanent=\"t\"/>"
                     "<Keyswitch name=\"Leg\" type=\"SIMPLELEGATO\" key=\"1\"/>"
                     "<Keyswitch name=\"Hard\" type=\"SOUNDSET\"/><Keyswitch name=\"Odd\" type=\"simplelegato\"/></Keyswitches>"),
          [] (const InstrumentConfig& c) {
              const auto& p = onlyPatch (c);
              ASSERT_EQ (p.keyswitches.size(), 4u);
              EXPECT_EQ (p.keyswitchRangeFromKey, 24);
              EXPECT_EQ (p.keyswitches[0].parameter, 1);
              EXPECT_TRUE (p.keyswitches[0].permanent);
              EXPECT_EQ (p.keyswitches[1].type, zp::KeyswitchType::simpleLegato);
              // An absent parameter or key is stored as -1, which keeps it apart from a real 0
              // such as the first keyswitch's key.
              EXPECT_EQ (p.keyswitches[2].parameter, -1);
              EXPECT_EQ (p.keyswitches[2].key, -1);
              EXPECT_EQ (p.keyswitches[3].type, zp::KeyswitchType::soundSet);
              // Only keyswitches of type soundSet add a name, in document order. "Soft" has no
              // type and "Odd" an unknown one, and both fall back to soundSet; "Leg" is a
              // simpleLegato and is left out. A name's index here can therefore differ from its
              // index in keyswitches: "Hard" is 1 here and 2 there.
              EXPECT_EQ (p.soundSetNames, juce::StringArray ({ "Soft", "Hard", "Odd" }));
          } },
        { "key group values",
          patchWith ("<KeyGroups><KeyGroup name=\"kg\" bevel=\"0.5\" tuneCt=\"12.5\" tuneSt=\"-1\" pan=\"0.25\" gainDb=\"-2\" mono=\"Y\"/></KeyGroups>"),
          [] (const InstrumentConfig& c) {
              const auto& g = onlyPatch (c).keyGroups.at (0);
              EXPECT_EQ (g.name, "kg");
              EXPECT_FLOAT_EQ (g.bevel, 0.5f);
              EXPECT_FLOAT_EQ (g.tuneCt, 12.5f);
              EXPECT_EQ (g.tuneSt, -1);
              EXPECT_FLOAT_EQ (g.pan, 0.25f);
              EXPECT_FLOAT_EQ (g.gainDb, -2.0f);
              EXPECT_TRUE (g.mono);
              // Without range attributes a group spans all 128 keys, whereas an empty rangeToKey
              // attribute reads as 0, as the displacement case shows.
              EXPECT_EQ (g.rangeFromKey, 0);
              EXPECT_EQ (g.rangeToKey, 127);
          } },
        { "sound references: placement read, unknown names skipped",
          patchWith ("<Sounds><Sound name=\"nope\"/><Sound name=\"s\" oneShot=\"1\" soundSet=\"2\" layer=\"3\" pan=\"-1\" "
                     "tuneCt=\"-50\" tuneSt=\"4\" gainDb=\"6\"/><Sound name=\"S\"/></Sounds>"),
          [] (const InstrumentConfig& c) {
              const auto& p = onlyPatch (c);
              // "nope" has no definition and "S" does not match "s", as sound names are
              // case-sensitive. Both are dropped without failing the parse, so the patch's indices
              // need not line up with its Sound elements.
              ASSERT_EQ (p.sounds.size(), 1u);
              const auto& s = p.sounds[0];
              EXPECT_EQ (s.name, "s");
              EXPECT_TRUE (s.oneShot);
              EXPECT_EQ (s.soundSet, 2);
              EXPECT_EQ (s.layer, 3);
              EXPECT_FLOAT_EQ (s.pan, -1.0f);
              EXPECT_FLOAT_EQ (s.tuneCt, -50.0f);
              EXPECT_EQ (s.tuneSt, 4);
              EXPECT_FLOAT_EQ (s.gainDb, 6.0f);
              EXPECT_EQ (s.noteRangeFrom, -1);
              EXPECT_EQ (s.elements.at (0).samples.at (0), "x");
              // Placement values go into the patch's own copy. If they reached the shared
              // definition, later placements of the same sound would inherit them.
              const auto& def = c.sounds.at ("s");
              EXPECT_FALSE (def.oneShot);
              EXPECT_EQ (def.noteRangeFrom, -1);
          } },
        { "attribute reading: int, float, bool, string",
          "<Instrument><Patches>"
          "<Patch name=\"a&amp;b &#233;\" rangeFromKey=\" 42abc\" rangeToKey=\"\"><Setup numVoices=\"abc\" gainDb=\"1.5e1dB\" "
          "tune=\"\" monophonic=\" yes\" veloSens=\"-.5\"/><Dfd dfd=\"\" preloadFrames=\"4294967297\" loadFrames=\"-2147483648\" "
          "loadAtFramesLeft=\"+5\"/><Legato attackTime=\"1e999\" offsetTime=\"0.5E88888888888888888888\" releaseTime=\"-12345678901234567890123456789012345678901234567890.5\"/>"
          "<Pitchwheel rangeSt=\"-7\" attackTime=\" +2.5e-1s\" offsetTime=\"1e\" releaseTime=\"-inf\"/></Patch>"
          "<Patch><Setup monophonic=\"false\"/><Dfd dfd=\"True\"/></Patch>"
          "</Patches></Instrument>",
          [] (const InstrumentConfig& c) {
              ASSERT_EQ (c.patches.size(), 2u);
              const auto& p = c.patches[0];
              // Entities are decoded before the name is stored: &#233; is U+00E9, which takes the
              // two bytes C3 A9 in UTF-8.
              EXPECT_EQ (p.name, "a&b \xc3\xa9");
              // Leading blanks are skipped and reading stops at the first character that can't
              // continue the number, so " 42abc" gives 42 and "1.5e1dB" below gives 15.
              EXPECT_EQ (p.rangeFromKey, 42);
              // An attribute that is present but empty or not numeric reads as 0, not as its
              // default: rangeToKey is 0 rather than 127, and numVoices="abc" is 0 rather than 8.
              EXPECT_EQ (p.rangeToKey, 0);
              EXPECT_EQ (p.numVoices, 0);
              EXPECT_FLOAT_EQ (p.gainDb, 15.0f);
              EXPECT_FLOAT_EQ (p.tune, 0.0f);
              EXPECT_TRUE (p.monophonic);
              EXPECT_FLOAT_EQ (p.veloSens, -0.5f);
              EXPECT_FALSE (p.dfd);
              // Integers wrap modulo 2^32 instead of saturating: 4294967297 - 4294967296 = 1.
              EXPECT_EQ (p.preloadFrames, 1);
              EXPECT_EQ (p.loadFrames, std::numeric_limits<int>::min());
              EXPECT_EQ (p.loadAtFramesLeft, 5);
              EXPECT_EQ (p.legatoAttackTime, std::numeric_limits<float>::infinity());
              EXPECT_EQ (p.legatoOffsetTime, std::numeric_limits<float>::infinity());   // found by the fuzzer: no overflow
              // The value has fifty digits before the point, about -1.2e49, beyond the float limit
              // of roughly 3.4e38, so narrowing it gives negative infinity.
              EXPECT_EQ (p.legatoReleaseTime, -std::numeric_limits<float>::infinity());
              EXPECT_FLOAT_EQ (p.pitchwheelAttackTime, 0.25f);
              // An "e" with no digits after it is ignored and the mantissa stands alone, so "1e"
              // is 1.
              EXPECT_FLOAT_EQ (p.pitchwheelOffsetTime, 1.0f);
              EXPECT_EQ (p.pitchwheelReleaseTime, -std::numeric_limits<float>::infinity());
              EXPECT_EQ (p.pitchwheelRangeSt, -7);
              EXPECT_FALSE (c.patches[1].monophonic);
              EXPECT_TRUE (c.patches[1].dfd);
          } },
        { "other root children and unknown elements are ignored",
          "<Instrument><UI width=\"10\"/><Patches><Foo/><Patch name=\"p\"><Bar/></Patch></Patches></Instrument>",
          [] (const InstrumentConfig& c) { EXPECT_EQ (onlyPatch (c).name, "p"); } },
    };
}
}

// Runs the whole table. An ASSERT inside a check returns from that lambda only, so later rows
// still run, but a row whose XML does not parse ends the test here. The trace adds the row's name
// to failures raised inside the shared callbacks.
TEST (InstrumentConfigParse, EdgeCases)
{
    for (const auto& c : parseCases())
    {
        SCOPED_TRACE (c.name);
        InstrumentConfig config;
        ASSERT_TRUE (config.parse (c.xml));
        c.check (config);
    }
}

TEST (InstrumentConfigParse, FailuresReturnFalse)
{
    // The refusals are of different kinds: no XML at all, a wrong root, tags left open or cut off,
    // and entities. The DOCTYPE entry is refused although its root element is valid and its entity
    // is never used; the next one uses an entity nobody declared.
    const std::vector<std::string> texts {
        "",
        "not xml",
        "<Other/>",
        "<Instrument><Patches>",
        "<Instrument><Patches></Instrument",
        "<!DOCTYPE x [<!ENTITY a \"b\">]><Instrument/>",
        "<Instrument a=\"&unknown;\"/>",
        std::string (3, '\0'),
    };

    for (const auto& t : texts)
    {
        SCOPED_TRACE (t);
        InstrumentConfig config;
        // EXPECT rather than ASSERT, so one text that is wrongly accepted does not hide the
        // results for those after it.
        EXPECT_FALSE (config.parse (t));
    }
}

// Calling parse again on the same object extends patches instead of replacing them, so a caller
// that wants to reload must call clear first.
TEST (InstrumentConfigParse, AppendsAndFindsPatchesUntilCleared)
{
    InstrumentConfig config;
    const std::string a = "<Instrument><Patches><Patch name=\"A\"/><Patch name=\"B\"/><Patch name=\"A\"/></Patches></Instrument>";
    ASSERT_TRUE (config.parse (a));
    ASSERT_TRUE (config.parse ("<Instrument><Patches><Patch name=\"C\"/></Patches></Instrument>"));

    EXPECT_EQ (config.patches.size(), 4u);
    // Duplicate names are kept as separate patches and the lookup returns the first, so the second
    // "A" at index 2 is reachable only by index. "C" from the second parse lands at 3, after the
    // three patches already there.
    EXPECT_EQ (config.findPatchIndex ("A"), 0);
    EXPECT_EQ (config.findPatchIndex ("B"), 1);
    EXPECT_EQ (config.findPatchIndex ("C"), 3);
    EXPECT_EQ (config.findPatchIndex ("a"), -1);

    // A failed parse keeps what was there.
    EXPECT_FALSE (config.parse ("<Instrument>"));
    EXPECT_EQ (config.patches.size(), 4u);

    config.clear();
    EXPECT_TRUE (config.patches.empty());
    EXPECT_TRUE (config.sounds.empty());
    EXPECT_EQ (config.findPatchIndex ("A"), -1);
}

// Each reference copies the sound's elements into the patch, so a short text can ask for memory
// that grows with the product of two counts.
TEST (InstrumentConfigParse, CopiesOfOneBigSoundAreBounded)
{
    // 2048 elements referenced 2048 times would copy four million elements.
    std::string xml = "<Instrument><Sounds><Sound name=\"big\">";
    for (int i = 0; i < 2048; ++i)
        xml += "<SoundElement/>";
    xml += "</Sound></Sounds><Patches><Patch><Sounds>";
    for (int i = 0; i < 2048; ++i)
        xml += "<Sound name=\"big\"/>";
    xml += "</Sounds></Patch></Patches></Instrument>";

    InstrumentConfig config;
    // The text is well-formed, so this false comes from the bound rather than from the XML. The
    // test shows that 2048 * 2048 = 4194304 copies are too many; it does not fix where the limit
    // lies.
    EXPECT_FALSE (config.parse (xml));
}

// Uses juce::String as the reference instead of listing expected numbers, so the project's own
// readers must agree with it even on partial numbers, doubled signs, overflow and wrapped
// integers.
TEST (InstrumentConfigParse, NumbersReadAsTheFrameworkReadsThem)
{
    const char* const texts[] = { "1.5", "  -0.25x", ".5", "-.5", "1e3", "1E-3", "2.5e+2", "abc", "", "+4", "-0",
                                  "0.1", "3.4028234e38", "12345678901234567890", "1e", "1e-", "7.", "0007.25",
                                  "\t9", "1.2.3", "-1e-400", "inf", "-Infinity", "4294967296", "-2147483649", "99999999999999999999999",
                                  "-99999999999999999999999", "2147483648", "- 5", "+-5" };

    for (auto* t : texts)
    {
        SCOPED_TRACE (t);
        const juce::String text (t);
        // The reference is computed as a double and then narrowed, and the comparison is exact
        // rather than within a tolerance. A reader that rounds differently on the way to float
        // would fail on inputs such as "0.1".
        EXPECT_EQ (zp::XmlAttributeReader::parseFloat (text), (float) text.getDoubleValue());
        EXPECT_EQ (zp::XmlAttributeReader::parseInt (text), text.getIntValue());
    }

    // NaN gets its own check because it never compares equal, not even to itself, so the EXPECT_EQ
    // in the loop would fail on a correct result.
    EXPECT_TRUE (std::isnan (zp::XmlAttributeReader::parseFloat ("NaN")));
}

// Loops sit directly under the root and are stored by sample name. Of the eleven elements here
// nine survive: the second "a" loses to the first, and the one without a sample has nothing to be
// stored under.
TEST (InstrumentConfigParse, LoopsBySampleFirstOneCounting)
{
    InstrumentConfig config;
    ASSERT_TRUE (config.parse ("<Instrument>"
                               "<Loop sample=\"a\" start=\"10\" end=\"20\" crossfade=\"3\"/>"
                               "<Loop sample=\"a\" start=\"1\" end=\"2\"/>"
                               "<Loop sample=\"b\" start=\"5\" end=\"9\" mode=\"SUSTAIN\"/>"
                               "<Loop sample=\"c\" mode=\"NONE\"/>"
                               "<Loop sample=\"d\" mode=\"sustain\"/>"
                               "<Loop start=\"1\" end=\"2\"/>"
                               "<Loop sample=\"e\" crossfade=\"8\" crossfadeCurve=\"power\"/>"
                               "<Loop sample=\"f\" crossfadeCurve=\"gain\"/>"
                               "<Loop sample=\"g\" crossfadeCurve=\"GAIN\"/>"
                               "<Loop sample=\"h\" crossfadeCurve=\"power \"/>"
                               "<Loop sample=\"i\" crossfadeCurve=\"auto\"/>"
                               "</Instrument>"));

    using C = zp::CrossfadeCurve;
    struct Case { const char* sample; int start, end; zp::LoopMode mode; int crossfade; C curve; };
    // An absent mode and an unknown mode differ: "e" has no mode and becomes continuous, while "d"
    // has the lower-case "sustain" and becomes none. Absent start, end and crossfade are 0, and an
    // absent or unknown curve is automatic.
    const Case cases[] = {
        { "a", 10, 20, zp::LoopMode::continuous, 3, C::automatic },
        { "b", 5, 9, zp::LoopMode::sustain, 0, C::automatic },
        { "c", 0, 0, zp::LoopMode::none, 0, C::automatic },
        { "d", 0, 0, zp::LoopMode::none, 0, C::automatic },   // choice words are upper case
        { "e", 0, 0, zp::LoopMode::continuous, 8, C::power },
        { "f", 0, 0, zp::LoopMode::continuous, 0, C::gain },
        { "g", 0, 0, zp::LoopMode::continuous, 0, C::gain },        // the curve's words in either case
        { "h", 0, 0, zp::LoopMode::continuous, 0, C::automatic },   // an unknown word
        { "i", 0, 0, zp::LoopMode::continuous, 0, C::automatic },
    };

    // Equal sizes, together with finding each listed sample below, prove that no extra loop was
    // stored.
    ASSERT_EQ (config.loops.size(), std::size (cases)) << "a loop without a sample is ignored";

    for (const auto& c : cases)
    {
        const auto& loop = config.loops.at (c.sample);
        EXPECT_EQ (loop.start, c.start) << c.sample;
        EXPECT_EQ (loop.end, c.end) << c.sample;
        EXPECT_EQ (loop.mode, c.mode) << c.sample;
        EXPECT_EQ (loop.crossfade, c.crossfade) << c.sample;
        EXPECT_EQ (loop.curve, c.curve) << c.sample;
    }

    config.clear();
    EXPECT_TRUE (config.loops.empty());
}

// A Sound placed in a patch may carry its own envelope child, which overrides single stages of the
// patch's envelope and leaves the others marked as not given.
TEST (InstrumentConfigParse, ASoundsOwnEnvelopeStagesAreReadPerPlacementAndBounded)
{
    struct Case
    {
        const char* name;
        const char* child;   // inside the placed <Sound>
        zp::SoundEnvelopeOverride expected;
    };

    // Marks a stage as not given. Real values can't collide with it, since times are held at 0 or
    // above and the sustain level lies between 0 and 1.
    constexpr float none = -1.0f;
    // Values run offset, attack, hold, decay, sustain, release. Sustain is given in dB but stored
    // as a linear level: -6 dB is 10^(-6/20) = 0.5011872. Out-of-range times are clamped, so -3
    // gives 0 while 300 and inf give 20. An empty attribute is not the same as NaN: holdTime=""
    // reads as 0 and overrides the patch with a zero hold, whereas NaN leaves the stage unset.
    const Case cases[] = {
        { "no child: the patch's envelope", "", { none, none, none, none, none, none } },
        { "an empty child gives no stage", "<AHDSREnvelope/>", { none, none, none, none, none, none } },
        { "the release alone", "<AHDSREnvelope releaseTime=\"1.5\"/>", { none, none, none, none, none, 1.5f } },
        { "every stage", "<AHDSREnvelope offsetTime=\"0.01\" attackTime=\"0.02\" holdTime=\"0.03\" decayTime=\"0.04\" sustainDb=\"-6\" releaseTime=\"0.5\"/>",
          { 0.01f, 0.02f, 0.03f, 0.04f, 0.5011872f, 0.5f } },
        { "times held within 0 to 20 s", "<AHDSREnvelope attackTime=\"-3\" releaseTime=\"300\" decayTime=\"inf\"/>",
          { none, 0.0f, none, 20.0f, none, 20.0f } },
        { "sustain above 0 dB is full level", "<AHDSREnvelope sustainDb=\"12\"/>", { none, none, none, none, 1.0f, none } },
        { "sustain at -100 dB and below is silence", "<AHDSREnvelope sustainDb=\"-100\"/>", { none, none, none, none, 0.0f, none } },
        { "not a number leaves the stage to the patch", "<AHDSREnvelope releaseTime=\"nan\" sustainDb=\"nan\" holdTime=\"\"/>",
          { none, none, 0.0f, none, none, none } },
        { "only the first child counts, any letter case", "<ahdsrenvelope releaseTime=\"2\"/><AHDSREnvelope releaseTime=\"3\"/>",
          { none, none, none, none, none, 2.0f } },
    };

    for (const auto& c : cases)
    {
        InstrumentConfig config;
        // The patch has its own release of 0.25 and places "s" twice, with the child only in the
        // first. That lets the checks below notice an override leaking to the patch, to the other
        // placement or to the shared definition.
        ASSERT_TRUE (config.parse (patchWith ("<AHDSREnvelope releaseTime=\"0.25\"/><Sounds><Sound name=\"s\">" + std::string (c.child)
                                              + "</Sound><Sound name=\"s\"/></Sounds>"))) << c.name;
        const auto& p = onlyPatch (config);
        ASSERT_EQ (p.sounds.size(), 2u) << c.name;
        const auto& own = p.sounds[0].envelope;
        const auto& e = c.expected;
        EXPECT_FLOAT_EQ (own.offsetTime, e.offsetTime) << c.name;
        EXPECT_FLOAT_EQ (own.attackTime, e.attackTime) << c.name;
        EXPECT_FLOAT_EQ (own.holdTime, e.holdTime) << c.name;
        EXPECT_FLOAT_EQ (own.decayTime, e.decayTime) << c.name;
        EXPECT_FLOAT_EQ (own.sustainLevel, e.sustainLevel) << c.name;
        EXPECT_FLOAT_EQ (own.releaseTime, e.releaseTime) << c.name;
        EXPECT_FALSE (p.sounds[1].envelope.givesAny()) << c.name << ": another placement of the same sound keeps the patch's";
        EXPECT_FLOAT_EQ (p.envelope.releaseTime, 0.25f) << c.name << ": the patch's own envelope is untouched";
        EXPECT_FALSE (config.sounds.at ("s").envelope.givesAny()) << c.name;
    }
}

TEST (InstrumentConfigParse, ModulationRoutesAreBoundedAndUnknownOnesLeftOut)
{
    // Unknown sources and targets, an LFO past the fourth and a missing amount are left out; the
    // amount is clamped to its target's range; only the first 16 readable routes count.
    juce::XmlElement patch ("Patch");
    // Three of the eight rows survive: velocity to cutoff, polyPressure to lfo:4:rate, and cc:1 to
    // lfo:2:depth. Controller 128 lies past the MIDI range of 0 to 127, "wheel" is not a known
    // source, and LFO numbers in the text run from 1 to 4, so both lfo:0 and lfo:5 fall outside.
    const char* const given[][3] {
        { "velocity", "cutoff", "99999" }, { "cc:128", "pitch", "1" }, { "lfo:5", "pan", "1" },
        { "key", "lfo:0:depth", "1" }, { "cc:7", "gainDb", "" }, { "wheel", "pan", "1" },
        { "polyPressure", "lfo:4:rate", "-20" }, { "cc:1", "lfo:2:depth", "1" },
    };

    for (const auto& g : given)
    {
        // The patch element owns the child it creates, so the pointer must not be deleted.
        auto* e = patch.createNewChildElement ("Modulation");
        e->setAttribute ("source", g[0]);
        e->setAttribute ("target", g[1]);

        // An empty third entry means the attribute is not written at all, which tests an absent
        // amount rather than one with empty text.
        if (*g[2] != 0)
            e->setAttribute ("amount", g[2]);
    }

    auto m = zp::readModulation (patch);
    ASSERT_EQ (m.routes.size(), 3u);
    EXPECT_EQ (m.routes[0].amount, 9600.0f);
    EXPECT_EQ (m.routes[1].target, zp::ModulationConfig::Route::Target::lfoRate);
    // LFO numbers are stored from 0, so lfo:4 becomes 3 and lfo:2 becomes 1, while a controller
    // keeps its number: cc:1 stays 1.
    EXPECT_EQ (m.routes[1].targetIndex, 3);
    EXPECT_EQ (m.routes[1].amount, -8.0f);
    EXPECT_EQ (m.routes[2].sourceIndex, 1);
    EXPECT_EQ (m.routes[2].targetIndex, 1);

    // Adds twenty valid routes to the eight elements already there, for 23 readable ones in total.
    // The result keeps the first three and the first thirteen of these. If the limit counted
    // elements instead of readable routes, only 3 + 8 = 11 would remain.
    for (int i = 0; i < 20; ++i)
    {
        auto* e = patch.createNewChildElement ("Modulation");
        e->setAttribute ("source", "velocity");
        e->setAttribute ("target", "gainDb");
        e->setAttribute ("amount", 1);
    }

    m = zp::readModulation (patch);
    EXPECT_EQ (m.routes.size(), 16u);
    // The result is built afresh from the whole element, and the cap cuts from the end, so the
    // earliest route keeps its place and its clamped amount.
    EXPECT_EQ (m.routes[0].amount, 9600.0f);
}
