#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <string>

namespace zp
{

namespace import
{
/** The text with every byte sequence that is not UTF-8 (and every zero byte) replaced by '?'.
    Foreign files hold any bytes; the framework's strings read past the end of a broken
    multi-byte sequence, so nothing untrusted reaches them unchecked. */
inline std::string validUtf8 (const std::string& s)
{
    std::string out;
    out.reserve (s.size());

    for (size_t i = 0; i < s.size();)
    {
        const auto c = (unsigned char) s[i];
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        auto ok = c != 0 && n > 0 && i + n <= s.size();

        for (size_t k = 1; ok && k < n; ++k)
            ok = ((unsigned char) s[i + k] >> 6) == 2;

        if (ok)
        {
            out.append (s, i, n);
            i += n;
        }
        else
        {
            out += '?';
            ++i;
        }
    }

    return out;
}

/** Names for samples that are unique within an instrument and safe as file names on every
    system (the instrument folder stores one file per sample, named after it). "@" and brackets
    are kept for the mapper, which names trimmed and retuned copies "name [start-end] @rate". */
class UniqueNames
{
public:
    std::string unique (const std::string& wanted)
    {
        auto base = juce::File::createLegalFileName (juce::String::fromUTF8 (wanted.c_str()))
                        .removeCharacters ("\\/:*?\"<>|@[]")
                        .trim()
                        .trimCharactersAtEnd (".")
                        .substring (0, 80);

        if (base.isEmpty())
            base = "sample";

        auto name = base;

        for (int n = 2; ! taken.insert (name.toLowerCase().toStdString()).second; ++n)
            name = base + " " + juce::String (n);

        return name.toStdString();
    }

private:
    std::set<std::string> taken;   // lower case: folders on some systems ignore case
};
} // namespace import

} // namespace zp
