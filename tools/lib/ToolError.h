#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace zp
{

/** A failure the user has to hear about: one clear message, then a non-zero exit. The tools'
    library throws it; the command-line front ends print it. */
class ToolError : public std::runtime_error
{
public:
    explicit ToolError (const juce::String& message) : std::runtime_error (message.toStdString()) {}

    juce::String getMessage() const { return juce::String::fromUTF8 (what()); }
};

} // namespace zp
