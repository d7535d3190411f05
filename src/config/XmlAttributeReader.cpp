/*
 * Turns the names and attributes of a parsed XML tree into typed values. A read first reports the
 * attribute name to XmlNameObserver, then gives the caller's default if the attribute is absent,
 * and otherwise converts its text. A failed conversion is not signalled: text without a number
 * comes out as 0. The number rules sit in parseInt and parseFloat, which need no element.
 */
#include "XmlAttributeReader.h"

#include "XmlNameObserver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <limits>
namespace zp
{


bool XmlAttributeReader::hasName (const juce::XmlElement& element, const char* name)
{
    XmlNameObserver::elementName (element, name);
    return element.getTagName().equalsIgnoreCase (name);
}

const juce::XmlElement* XmlAttributeReader::firstChild (const juce::XmlElement& parent, const char* name)
{
    // hasName reports each comparison, so an observer hears the name once per child up to the
    // match, and not at all for a parent without children.
    for (auto* child : parent.getChildIterator())
        if (hasName (*child, name))
            return child;

    return nullptr;
}

int XmlAttributeReader::parseInt (const juce::String& text) noexcept
{
    // What the framework's accessor does here (the C library's atoi), without atoi's undefined
    // behaviour on overflow: strtol saturates at the 64-bit limits, and the low 32 bits are kept.
    const auto value = std::strtol (text.toRawUTF8(), nullptr, 10);
    const auto low = (std::uint32_t) (unsigned long) value;

    // Rebuilds the signed value without converting an out-of-range unsigned number to int: for
    // "-1", low is 0xFFFFFFFF, its complement is 0, and -0 - 1 gives -1.
    return low <= (std::uint32_t) std::numeric_limits<int>::max()
               ? (int) low
               : -(int) (~low) - 1;
}

namespace
{
    // Plain strtod follows the host's locale, and where the decimal mark is a comma "0.5" would
    // stop at 0. The "C" locale is created on the first call and then reused.
    double parseDecimal (const char* text)
    {
       #if JUCE_WINDOWS
        static _locale_t locale = _create_locale (LC_ALL, "C");
        return _strtod_l (text, nullptr, locale);
       #else
        static locale_t locale = newlocale (LC_ALL_MASK, "C", nullptr);
        return strtod_l (text, nullptr, locale);
       #endif
    }
}

float XmlAttributeReader::parseFloat (const juce::String& text) noexcept
{
    // The framework's grammar (sign, "nan"/"inf", digits with one point, exponent), read without
    // its integer overflow on long exponents and independent of the host's locale.
    constexpr int maxDigits = 40, maxExponent = 100000;
    auto s = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *s == '-';

    if (*s == '-' || *s == '+')
        ++s;

    const auto lower = [] (juce::juce_wchar c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };

    if (lower (s[0]) == 'n' && lower (s[1]) == 'a' && lower (s[2]) == 'n')
        return std::numeric_limits<float>::quiet_NaN();

    if (lower (s[0]) == 'i' && lower (s[1]) == 'n' && lower (s[2]) == 'f')
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();

    // At most a sign, 40 digits, a point, an exponent such as "e-100000" and the terminator go in:
    // 51 of 64 bytes.
    char buffer[maxDigits + 24];
    int length = 0, digits = 0, extraExponent = 0;
    bool point = false;

    if (negative)
        buffer[length++] = '-';

    for (;; ++s)
    {
        const auto c = *s;

        if (c >= '0' && c <= '9')
        {
            if (digits < maxDigits)
            {
                buffer[length++] = (char) c;
                ++digits;
            }
            else if (! point && extraExponent < maxExponent)
            {
                // An integer digit past the 40th is dropped but still scales the number: 42 digits
                // keep 40 and add 2 to the exponent. Past the point, such digits are just dropped.
                ++extraExponent;
            }
        }
        else if (c == '.' && ! point)
        {
            buffer[length++] = '.';
            point = true;
        }
        else
        {
            break;
        }
    }

    if (digits == 0)
        return 0.0f;

    int exponent = 0;

    if (*s == 'e' || *s == 'E')
    {
        auto e = s + 1;
        const bool negativeExponent = *e == '-';

        if (*e == '-' || *e == '+')
            ++e;

        while (*e >= '0' && *e <= '9')
        {
            // Capped at each step, so the sum never exceeds 1000009 and cannot overflow int,
            // however long the exponent is.
            exponent = juce::jmin (maxExponent, exponent * 10 + (int) (*e - '0'));
            ++e;
        }

        if (negativeExponent)
            exponent = -exponent;
    }

    std::snprintf (buffer + length, sizeof (buffer) - (size_t) length, "e%d", exponent + extraExponent);
    const double d = parseDecimal (buffer);

    // Casting a finite double beyond the float range is undefined in C++, so both ends are caught
    // first; "1e39" becomes infinity here.
    if (d > (double) std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();

    if (d < -(double) std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();

    return (float) d;
}

int XmlAttributeReader::readInt (const juce::XmlElement& element, const char* attribute, int defaultValue)
{
    XmlNameObserver::attribute (element, attribute);

    if (! element.hasAttribute (attribute))
        return defaultValue;

    return parseInt (element.getStringAttribute (attribute));
}

float XmlAttributeReader::readFloat (const juce::XmlElement& element, const char* attribute, float defaultValue)
{
    XmlNameObserver::attribute (element, attribute);

    if (! element.hasAttribute (attribute))
        return defaultValue;

    return parseFloat (element.getStringAttribute (attribute));
}

bool XmlAttributeReader::readBool (const juce::XmlElement& element, const char* attribute, bool defaultValue)
{
    XmlNameObserver::attribute (element, attribute);

    // The framework call returns the default for a missing attribute itself, so no presence test
    // is needed.
    return element.getBoolAttribute (attribute, defaultValue);
}

std::string XmlAttributeReader::readString (const juce::XmlElement& element, const char* attribute,
                                            const std::string& defaultValue)
{
    XmlNameObserver::attribute (element, attribute);

    if (! element.hasAttribute (attribute))
        return defaultValue;

    return element.getStringAttribute (attribute).toStdString();
}

} // namespace zp
