#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zp
{

/** Reads configuration values the way the configuration's authors expect from the framework's
    element accessors, without their pitfalls on hostile text (signed overflow, debug assertions
    on letter case). Element names compare without regard to case, attribute names exactly. */
struct XmlAttributeReader
{
    /** True when the element's name equals the given one, ignoring letter case. */
    static bool hasName (const juce::XmlElement& element, const char* name);

    /** The first child element with the name (any letter case), or null. */
    static const juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* name);

    /** Leading white space skipped, an optional sign, then decimal digits up to the first other
        character; no digits gives 0. A present but empty attribute gives 0, not the default.
        Out-of-range values come out as the framework's accessor gives them on this platform (the
        64-bit saturated value cut to 32 bits), without its undefined behaviour. */
    static int readInt (const juce::XmlElement& element, const char* attribute, int defaultValue);

    /** The decimal number at the start of the text (0 if none; "nan" and "inf" as the framework
        reads them), read in double precision and stored as float (values beyond the float range
        become infinities). Independent of the host's locale. */
    static float readFloat (const juce::XmlElement& element, const char* attribute, float defaultValue);

    /** True exactly when the first non-white-space character is 1, t, T, y or Y. */
    static bool readBool (const juce::XmlElement& element, const char* attribute, bool defaultValue);

    /** The text with entities resolved, as UTF-8. */
    static std::string readString (const juce::XmlElement& element, const char* attribute, const std::string& defaultValue = {});

    /** The integer rule applied to a text. */
    static int parseInt (const juce::String& text) noexcept;

    /** The float rule applied to a text. */
    static float parseFloat (const juce::String& text) noexcept;
};

} // namespace zp
