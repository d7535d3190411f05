#pragma once

#include "ConfigModes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace zp
{

/** When a placed sound starts: on the key's note-on (every sound until now), or when the note
    ends (a release sample: a damper, a fret noise, a breath). */
enum class NoteTrigger { attack = 0, release = 1 };

inline constexpr ModeTable<NoteTrigger, 2> noteTriggerWords { {
    { NoteTrigger::attack, "attack", nullptr },
    { NoteTrigger::release, "release", nullptr },
} };
static_assert (listsEveryMode (noteTriggerWords, NoteTrigger::release));

/** How a placed sound starts and what cuts it: its choke group, the groups whose notes choke it,
    the fade of a choke, and whether it is a release sample and how its level falls with the time
    its key was held. The defaults are how every sound played before these existed. */
struct SoundTriggering
{
    static constexpr int maxChokeGroup = 64;            ///< groups are 1..64; 0 is none
    static constexpr float defaultChokeTime = 0.005f;   ///< seconds: short, yet no click
    static constexpr float maxChokeTime = 10.0f;
    static constexpr float maxReleaseDecayDb = 200.0f;  ///< dB per second held

    int chokeGroup = 0;
    std::uint64_t chokedBy = 0;    ///< bit g-1 set for each group g whose notes choke this sound
    float chokeTime = defaultChokeTime;
    NoteTrigger trigger = NoteTrigger::attack;
    float releaseDecayDb = 0.0f;

    bool startsOnRelease() const noexcept { return trigger == NoteTrigger::release; }

    /** The bit of a group in a set of groups; none for 0 or a number outside the groups. */
    static std::uint64_t bitOf (int group) noexcept
    {
        return group >= 1 && group <= maxChokeGroup ? (std::uint64_t) 1 << (group - 1) : 0;
    }

    /** A group number as the configuration gives it; outside 1..64 it is no group. */
    static int boundGroup (int group) noexcept { return bitOf (group) != 0 ? group : 0; }

    /** A choke's fade as given; not a number keeps the default. */
    static float boundChokeTime (float seconds) noexcept
    {
        return std::isnan (seconds) ? defaultChokeTime : std::clamp (seconds, 0.0f, maxChokeTime);
    }

    /** A release sample's fall per second held as given; not a number is no fall. */
    static float boundReleaseDecay (float decibelsPerSecond) noexcept
    {
        return std::isnan (decibelsPerSecond) ? 0.0f : std::clamp (decibelsPerSecond, 0.0f, maxReleaseDecayDb);
    }

    /** The groups a list of numbers separated by white space names ("1 3 12"); a word that is
        not a whole number of a group is passed over. */
    static std::uint64_t parseGroups (const std::string& text) noexcept
    {
        std::uint64_t groups = 0;
        size_t i = 0;

        while (i < text.size())
        {
            while (i < text.size() && isSpace (text[i]))
                ++i;

            auto value = 0;
            auto digits = 0;
            auto other = false;

            for (; i < text.size() && ! isSpace (text[i]); ++i)
            {
                if (text[i] >= '0' && text[i] <= '9')
                    value = std::min (value * 10 + (text[i] - '0'), 1000);
                else
                    other = true;

                ++digits;
            }

            if (digits > 0 && ! other)
                groups |= bitOf (value);
        }

        return groups;
    }

    /** The groups as the configuration writes them, in rising order ("1 3 12"). */
    static std::string groupsText (std::uint64_t groups)
    {
        std::string text;

        for (int g = 1; g <= maxChokeGroup; ++g)
        {
            if ((groups & bitOf (g)) == 0)
                continue;

            if (! text.empty())
                text += ' ';

            text += std::to_string (g);
        }

        return text;
    }

private:
    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
};

} // namespace zp
