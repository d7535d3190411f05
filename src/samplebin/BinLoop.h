#pragma once

#include "LoopMode.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zp
{

/** A loop over frames [start, end) of one sample; crossFadeFrames blend the frames before start
    into the end of the loop, weighed by the curve. */
struct BinLoop
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    LoopMode mode = LoopMode::continuous;
    std::int32_t crossFadeFrames = 0;
    CrossfadeCurve curve = CrossfadeCurve::automatic;

    bool operator== (const BinLoop& o) const noexcept
    {
        return start == o.start && end == o.end && mode == o.mode && crossFadeFrames == o.crossFadeFrames
               && curve == o.curve;
    }
    bool operator!= (const BinLoop& o) const noexcept { return ! operator== (o); }

    /** "none", "continuous" or "sustain". */
    static const char* modeName (LoopMode mode) noexcept;

    /** The mode of one of those names; nothing for any other text. */
    static std::optional<LoopMode> parseMode (const juce::String& text);

    /** "auto", "power" or "gain". */
    static const char* curveName (CrossfadeCurve curve) noexcept;

    /** The curve of one of those names; nothing for any other text. */
    static std::optional<CrossfadeCurve> parseCurve (const juce::String& text);

    /** The curve a stored number names; numbers this reader does not know fade automatically, so
        a loop written with a later kind of curve still plays. */
    static CrossfadeCurve curveOf (std::int32_t stored) noexcept;

    /** The metadata for a WAV file's `smpl` chunk that holds this loop as a forward loop (the
        chunk's end is the last frame played); empty without a loop. A WAV loop says nothing of
        the mode or the cross-fade: the packer reads it back as a continuous loop. */
    static juce::StringPairArray toWavMetadata (const std::optional<BinLoop>& loop);

    /** What a pack manifest's <Sample> must say besides that WAV loop to pack the loop back as
        it is: `loop` when the mode is not continuous, `crossfade` when there is one and
        `crossfadeCurve` when the curve is not automatic, in that order; empty without a loop. */
    static juce::StringPairArray toManifestAttributes (const std::optional<BinLoop>& loop);
};

/** One record of the "loops" entry as stored: the sample it names and its raw numbers, which
    come from an untrusted file and may be anything. */
struct LoopRecord
{
    std::int32_t sampleIndex = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t mode = 0;
    std::int32_t crossFadeFrames = 0;
    std::int32_t curve = 0;   ///< a CrossfadeCurve's number; stored only in the entry's extension
};

/** The "loops" entry: a little-endian 32-bit record count, then per record five little-endian
    32-bit numbers: sample index (in directory order), start frame, end frame (exclusive), mode
    (0 none, 1 continuous, 2 sustain) and cross-fade length in frames.

    Readers that predate the cross-fade curve stop after the records, so further fields go in
    an optional extension behind them: a little-endian 32-bit number of further fields per
    record, then those fields for each record in order. The first is the curve. */
namespace LoopEntry
{
    inline constexpr const char* name = "loops";
    inline constexpr int recordBytes = 5 * 4;

    /** Further fields per record this writer stores when it writes the extension. */
    inline constexpr int extensionFields = 1;

    /** The payload. The extension is written only when some record's curve is not automatic, so
        an entry without such a curve is byte for byte what it was before curves existed. */
    juce::MemoryBlock encode (const std::vector<LoopRecord>& records);

    /** The size of encode's payload. */
    std::int64_t encodedBytes (const std::vector<LoopRecord>& records) noexcept;

    /** The records of a payload; empty when the count is negative or the payload is shorter than
        the count says (a cut entry gives no loops rather than some of them). The extension is
        read only when its field count is positive and all its fields are there; otherwise every
        curve stays 0 (automatic). */
    std::vector<LoopRecord> decode (const void* data, size_t size);

    /** Why a record cannot be played on a sample of this many frames, or empty when it can. A
        cross-fade longer than the frames before the loop is allowed here (the voice shortens it)
        and reported by the verifier. */
    std::string problem (const LoopRecord& record, std::int64_t sampleFrames);
}

} // namespace zp
