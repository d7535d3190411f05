#pragma once

#include "UiConfig.h"

#include <functional>
#include <string>

namespace zp
{

/** Finds a named picture (the container's picture table in the plug-in); null when there is none. */
using PictureLookup = std::function<const juce::Image* (const std::string& name)>;

/** Put before a picture's extension, it names the same picture at twice the size ("knob@2x.png"
    beside "knob.png"; "background@2x.png" beside the background). */
constexpr const char* doubleSizeSuffix = "@2x";

/** Reads the `UI` and `Infos` parts of the configuration text (UTF-8) into the model, looking
    pictures up by name (in the plug-in: the container's picture table). Returns false, leaving the model untouched, when the text is not
    a well-formed document with an `Instrument` root (or is too large or too deeply nested to be
    parsed safely). Does not clear the model first: elements and looks accumulate. A strip's
    double-size variant of the wrong size is left out and noted in the model's pictureWarnings. */
bool parseUiConfig (const std::string& text, const PictureLookup& findPicture, UiConfig& config);

/** A colour text as 0xAARRGGBB: its hexadecimal digits, read left to right with everything else
    skipped; only the last eight digits count ("0xa0cbb78a", "#a0cbb78a" and "a0cbb78a" agree). */
juce::uint32 parseColourText (const juce::String& text) noexcept;

} // namespace zp
