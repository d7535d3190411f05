#pragma once

#include "samplebin/LoopMode.h"

#include <array>
#include <cstddef>

namespace zp
{

/* Modes the configuration names and the engine plays. Their numbers are the indices of the
   matching host parameter choices, which saved projects store: never renumber them.

   Each mode has one table, in the order of its numbers, with the word the configuration gives it
   and the text its host parameter shows. The parser reads the words from it and the parameters
   their choices, so the two cannot drift apart. An absent or unknown word gives the mode
   numbered 0. */

/** One mode: its word in the configuration (null where only an empty or unknown word selects
    it) and its host parameter's choice text (null for modes no parameter shows). Both are kept
    in saved projects and configurations exactly as written here. */
template <typename Mode>
struct ModeText
{
    Mode mode;
    const char* word;
    const char* choice;
};

template <typename Mode, std::size_t N>
using ModeTable = std::array<ModeText<Mode>, N>;

/** Whether the table lists every mode up to `last`, each at the index of its number. */
template <typename Mode, std::size_t N>
constexpr bool listsEveryMode (const ModeTable<Mode, N>& table, Mode last)
{
    for (std::size_t i = 0; i < N; ++i)
        if ((std::size_t) table[i].mode != i)
            return false;

    return (std::size_t) last + 1 == N;
}

/** Which of a layer's samples a new note takes. */
enum class RoundRobinMode { off = 0, cycle = 1, random = 2 };

inline constexpr ModeTable<RoundRobinMode, 3> roundRobinModes { {
    { RoundRobinMode::off, "OFF", nullptr },
    { RoundRobinMode::cycle, "CYCLE", nullptr },
    { RoundRobinMode::random, "RANDOM", nullptr },
} };
static_assert (listsEveryMode (roundRobinModes, RoundRobinMode::random));

/** What sets a note's level: its velocity, or a controller taken absolutely or relative to it. */
enum class PressureMode { velocity = 0, absolute = 1, relative = 2 };

inline constexpr ModeTable<PressureMode, 3> pressureModes { {
    { PressureMode::velocity, nullptr, "Velocity" },
    { PressureMode::absolute, "PRESSUREABS", "Pressure Abs" },
    { PressureMode::relative, "VELOCITYPRESSUREABS", "Pressure Rel" },
} };
static_assert (listsEveryMode (pressureModes, PressureMode::relative));

/** What the pitch wheel does. */
enum class PitchWheelMode { off = 0, continuous = 1, semitones = 2, semitonesRetrigger = 3 };

inline constexpr ModeTable<PitchWheelMode, 4> pitchWheelModes { {
    { PitchWheelMode::off, nullptr, "Off" },
    { PitchWheelMode::continuous, "CONTINUOUS", "Continuous" },
    { PitchWheelMode::semitones, "SEMITONES", "Semitones" },
    { PitchWheelMode::semitonesRetrigger, "SEMITONES_RETRIGGER", "St Retrigger" },
} };
static_assert (listsEveryMode (pitchWheelModes, PitchWheelMode::semitonesRetrigger));

/** How an overlapping note follows the one before it. */
enum class LegatoMode { off = 0, simple = 1 };

inline constexpr ModeTable<LegatoMode, 2> legatoModes { {
    { LegatoMode::off, nullptr, "Off" },
    { LegatoMode::simple, "SIMPLE", "Simple" },
} };
static_assert (listsEveryMode (legatoModes, LegatoMode::simple));

/** What a key-switch key switches. */
enum class KeyswitchType { soundSet = 0, simpleLegato = 1 };

inline constexpr ModeTable<KeyswitchType, 2> keyswitchTypes { {
    { KeyswitchType::soundSet, "SOUNDSET", nullptr },
    { KeyswitchType::simpleLegato, "SIMPLELEGATO", nullptr },
} };
static_assert (listsEveryMode (keyswitchTypes, KeyswitchType::simpleLegato));

/** A sample loop's mode as the configuration's <Loop> names it (the container's own texts are
    BinLoop::modeName's). */
inline constexpr ModeTable<LoopMode, 3> loopModeWords { {
    { LoopMode::none, nullptr, nullptr },
    { LoopMode::continuous, "CONTINUOUS", nullptr },
    { LoopMode::sustain, "SUSTAIN", nullptr },
} };
static_assert (listsEveryMode (loopModeWords, LoopMode::sustain));

/** How a loop's cross-fade weighs its two stretches, as the configuration's <Loop> names it (the
    same words as the container tools'). */
inline constexpr ModeTable<CrossfadeCurve, 3> crossfadeCurveWords { {
    { CrossfadeCurve::automatic, "auto", nullptr },
    { CrossfadeCurve::power, "power", nullptr },
    { CrossfadeCurve::gain, "gain", nullptr },
} };
static_assert (listsEveryMode (crossfadeCurveWords, CrossfadeCurve::gain));

/** How an envelope's falling stages (decay and release) fall: in equal steps of level, or in
    equal steps of decibels. Rising stages are always linear. */
enum class EnvelopeCurve { linear = 0, exponential = 1 };

inline constexpr ModeTable<EnvelopeCurve, 2> envelopeCurveWords { {
    { EnvelopeCurve::linear, "linear", nullptr },
    { EnvelopeCurve::exponential, "exponential", nullptr },
} };
static_assert (listsEveryMode (envelopeCurveWords, EnvelopeCurve::exponential));

} // namespace zp
