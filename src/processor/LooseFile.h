#pragma once

#include <juce_core/juce_core.h>

namespace zp
{
/** A loose file beside the container (a configuration or a background that replaces the
    container's own) counts only when it is a regular file: a folder of the same name is ignored. */
inline bool isLooseFile (const juce::String& path)
{
    return juce::File (path).existsAsFile();
}
} // namespace zp
