#pragma once

#include "ImportModel.h"

namespace zp
{

/** Reads a SoundFont 2 file held in memory into the import model: its presets with their zones
    resolved (instrument and preset generators combined as the format prescribes), the samples the
    zones use (16-bit, or 24-bit with an sm24 chunk) and the file's information texts.

    The file is untrusted: every size, count, index and offset is checked against the bytes that
    are there. A file that is not a sound font, or whose preset tables are damaged, throws
    ToolError; a zone or sample that points nowhere is skipped with a warning in
    Instrument::warnings. Compressed samples (SF3's Ogg Vorbis) are not decoded: a preset that
    plays one names it in Preset::compressedSample, and has no region for it. */
class Sf2Reader
{
public:
    static import::Instrument read (const void* data, size_t size, const std::string& fileName);

    /** Whether the bytes start like a sound font ("RIFF" ... "sfbk"). */
    static bool looksLikeSoundFont (const void* data, size_t size) noexcept;
};

} // namespace zp
