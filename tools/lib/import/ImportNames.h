#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <string>

namespace import
{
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
