/*
 * Parses a small instrument document for each set of attributes and compares the triggering
 * settings read from the first placed sound with the expected ones. The patch places the same
 * sound a second time without attributes, which shows that the settings belong to a placement and
 * not to the sound. A second test takes sets of groups to text and back with no document at all.
 * Both tests write such sets as 64-bit masks through one helper.
 */
#include "config/InstrumentConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Group n is bit n - 1, so groups ({ 1, 7 }) is 1 + 64 = 65 and an empty list is 0. Numbers must
// lie in 1 to 64: any other shifts by a negative count or by 64 and more, which is undefined.
constexpr std::uint64_t groups (std::initializer_list<int> numbers)
{
    std::uint64_t bits = 0;
    for (auto n : numbers)
        bits |= (std::uint64_t) 1 << (n - 1);
    return bits;
}
} // namespace

TEST (SoundTriggeringParse, ChokeGroupsAndReleaseSamplesAreReadPerPlacementAndBounded)
{
    struct Case
    {
        const char* name;
        const char* attributes;   // of the placed <Sound>
        zp::SoundTriggering expected;
    };

    constexpr auto fade = zp::SoundTriggering::defaultChokeTime;
    // Bad input ends in two ways. Group numbers out of range and words such as "3b" or "4.0" are
    // dropped whole, while times and falls move to the nearest bound: "inf" becomes 10 s, -6 dB
    // becomes 0. "nan" has no nearest bound, so the default stays.
    const Case cases[] = {
        { "none: every sound as before", "", { 0, 0, fade, zp::NoteTrigger::attack, 0.0f } },
        { "a group cut by itself and another", "chokeGroup=\"1\" chokedBy=\"1 7\" chokeTime=\"0.02\"",
          { 1, groups ({ 1, 7 }), 0.02f, zp::NoteTrigger::attack, 0.0f } },
        { "the highest group; tabs and line breaks separate too", "chokeGroup=\"64\" chokedBy=\"\t64\n3  \"",
          { 64, groups ({ 3, 64 }), fade, zp::NoteTrigger::attack, 0.0f } },
        { "groups outside 1..64 are none", "chokeGroup=\"65\" chokedBy=\"0 65 -2 99999999999\"",
          { 0, 0, fade, zp::NoteTrigger::attack, 0.0f } },
        { "words that are not group numbers are passed over", "chokedBy=\"2 x 3b 4.0 5\"", { 0, groups ({ 2, 5 }), fade, zp::NoteTrigger::attack, 0.0f } },
        { "the fade held within 0 to 10 s", "chokeTime=\"-1\"", { 0, 0, 0.0f, zp::NoteTrigger::attack, 0.0f } },
        { "a long fade held at 10 s", "chokeTime=\"inf\"", { 0, 0, 10.0f, zp::NoteTrigger::attack, 0.0f } },
        { "a fade that is not a number keeps the default", "chokeTime=\"nan\"", { 0, 0, fade, zp::NoteTrigger::attack, 0.0f } },
        { "a release sample", "trigger=\"release\" releaseDecayDb=\"6\"", { 0, 0, fade, zp::NoteTrigger::release, 6.0f } },
        { "the trigger word in any letter case", "trigger=\"Release\"", { 0, 0, fade, zp::NoteTrigger::release, 0.0f } },
        { "an unknown trigger word starts on the attack", "trigger=\"later\"", { 0, 0, fade, zp::NoteTrigger::attack, 0.0f } },
        { "the fall held within 0 to 200 dB per second", "releaseDecayDb=\"500\"", { 0, 0, fade, zp::NoteTrigger::attack, 200.0f } },
        { "no rising release", "releaseDecayDb=\"-6\"", { 0, 0, fade, zp::NoteTrigger::attack, 0.0f } },
    };

    for (const auto& c : cases)
    {
        InstrumentConfig config;
        // The attributes go into the patch's placement, not into the definition under the
        // instrument's own Sounds.
        ASSERT_TRUE (config.parse ("<Instrument><Sounds><Sound name=\"s\"><SoundElement sample=\"x\"/></Sound></Sounds>"
                                   "<Patches><Patch name=\"p\"><Sounds><Sound name=\"s\" " + std::string (c.attributes)
                                   + "/><Sound name=\"s\"/></Sounds></Patch></Patches></Instrument>")) << c.name;
        ASSERT_EQ (config.patches.size(), 1u);
        const auto& sounds = config.patches[0].sounds;
        ASSERT_EQ (sounds.size(), 2u) << c.name;
        const auto& t = sounds[0].triggering;
        const auto& e = c.expected;
        EXPECT_EQ (t.chokeGroup, e.chokeGroup) << c.name;
        EXPECT_EQ (t.chokedBy, e.chokedBy) << c.name;
        EXPECT_FLOAT_EQ (t.chokeTime, e.chokeTime) << c.name;
        EXPECT_EQ (t.trigger, e.trigger) << c.name;
        EXPECT_FLOAT_EQ (t.releaseDecayDb, e.releaseDecayDb) << c.name;

        const auto& other = sounds[1].triggering;
        EXPECT_TRUE (other.chokeGroup == 0 && other.chokedBy == 0 && ! other.startsOnRelease())
            << c.name << ": another placement of the same sound keeps the defaults";
    }
}

TEST (SoundTriggeringParse, GroupListsAreWrittenInRisingOrderAndReadBack)
{
    // Group 33 is the first bit past 32, so a shift or mask done in 32 bits would show here.
    const std::uint64_t lists[] = { 0, groups ({ 1 }), groups ({ 64 }), groups ({ 1, 2, 33, 64 }), ~(std::uint64_t) 0 };

    for (const auto bits : lists)
        EXPECT_EQ (zp::SoundTriggering::parseGroups (zp::SoundTriggering::groupsText (bits)), bits) << zp::SoundTriggering::groupsText (bits);

    // The round trip holds for any order of the words; this pins the text itself.
    EXPECT_EQ (zp::SoundTriggering::groupsText (groups ({ 12, 3, 1 })), "1 3 12");
}
