/*
 * Turns SFZ text into a flat list of regions, each holding its inherited opcodes plus its own, and
 * key texts into MIDI key numbers. One Parser serves one parse: readFile takes a text line by
 * line, strips comments, handles #define and #include (which calls readFile again) and passes
 * other lines to readLine, which splits them into headers and opcodes. Opcodes gather in one map
 * per header level, and a region is merged from these maps only when the next header or the end of
 * the text closes it. Refused includes and malformed headers become warnings and reading goes on;
 * only the region limit sets `stopped`.
 */
#include "SfzParser.h"

#include "ImportNames.h"

#include <algorithm>
#include <cctype>

namespace zp
{

namespace
{
bool isNameChar (char c) noexcept
{
    // The cast matters: the cctype functions are undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    return std::isalnum ((unsigned char) c) != 0 || c == '_';
}

std::string trim (const std::string& s)
{
    const auto a = s.find_first_not_of (" \t\r\n");

    if (a == std::string::npos)
        return {};

    return s.substr (a, s.find_last_not_of (" \t\r\n") - a + 1);
}

class Parser
{
public:
    Parser (const SfzParser::IncludeLoader& l) : loader (l) {}

    SfzParser::Result run (const std::string& text, const std::string& fileName)
    {
        readFile (text, fileName, 0);

        // No header follows the last region to close it, so it is closed here. After the region
        // limit was hit it is dropped like the others.
        if (level == Level::region && ! stopped)
            finishRegion();

        return std::move (result);
    }

private:
    enum class Level { none, control, global, master, group, region, other };

    void readFile (const std::string& untrustedText, const std::string& untrustedName, int depth)
    {
        const auto text = import::validUtf8 (untrustedText);
        const auto fileName = import::validUtf8 (untrustedName);

        totalText += untrustedText.size();

        // The sum counts the raw bytes of all files read so far. A file that takes it past the
        // limit is skipped whole, and as the sum never shrinks, later includes are refused too;
        // the flag keeps that to one warning.
        if (totalText > SfzParser::maxTotalText)
        {
            if (! textLimitReported)
                result.warnings.add (juce::String (fileName) + ": the instrument's text passes "
                                     + juce::String ((int) (SfzParser::maxTotalText >> 20)) + " MiB; the rest is not read");

            textLimitReported = true;
            return;
        }

        // The stack holds the files now open, from the top file down to this one; include()
        // searches it for cycles, so each push needs the pop at the end.
        stack.push_back (fileName);
        bool inBlockComment = false;
        int lineNumber = 0;
        size_t pos = 0;

        // The last line may lack a newline: `end` is then text.size() and `pos` becomes one more,
        // which ends the loop. Hence <= and not <.
        while (pos <= text.size() && ! stopped)
        {
            auto end = text.find ('\n', pos);

            if (end == std::string::npos)
                end = text.size();

            ++lineNumber;
            // `inBlockComment` lives for the whole file, so a block comment can span lines, but
            // one left open ends with its file.
            auto line = stripComments (text.substr (pos, end - pos), inBlockComment);
            pos = end + 1;
            source = fileName + ":" + std::to_string (lineNumber);

            const auto trimmed = trim (line);

            // Directives are recognised before substitution, so a #define line keeps its $name
            // instead of having an older value put in its place.
            if (trimmed.rfind ("#define", 0) == 0)
                define (trimmed.substr (7));
            else if (trimmed.rfind ("#include", 0) == 0)
                include (trimmed.substr (8), depth);
            else
                readLine (substitute (line));
        }

        stack.pop_back();
    }

    static std::string stripComments (const std::string& line, bool& inBlock)
    {
        std::string out;

        for (size_t i = 0; i < line.size(); ++i)
        {
            if (inBlock)
            {
                if (line.compare (i, 2, "*/") == 0)
                {
                    inBlock = false;
                    ++i;
                }
            }
            else if (line.compare (i, 2, "//") == 0)
            {
                break;
            }
            else if (line.compare (i, 2, "/*") == 0)
            {
                inBlock = true;
                ++i;
            }
            else
            {
                out += line[i];
            }
        }

        return out;
    }

    void define (const std::string& rest)
    {
        const auto t = trim (rest);
        size_t i = 0;

        if (t.empty() || t[0] != '$')
        {
            result.warnings.add (juce::String (source) + ": #define needs a $name");
            return;
        }

        for (i = 1; i < t.size() && isNameChar (t[i]); ++i) {}

        // The key keeps its dollar sign: "$KEY 60" stores "$KEY" with the value "60". A later
        // #define of the same name replaces the value, but once 10,000 names are held both new
        // names and redefinitions are ignored.
        if (defines.size() < 10000)
            defines[t.substr (0, i)] = trim (t.substr (i));
    }

    void include (const std::string& rest, int depth)
    {
        const auto t = trim (rest);
        const auto open = t.find ('"');
        // A missing first or second quote both end as npos in `close`, so the one test below
        // covers them.
        const auto close = open == std::string::npos ? std::string::npos : t.find ('"', open + 1);

        if (close == std::string::npos)
        {
            result.warnings.add (juce::String (source) + ": #include needs a \"path\"");
            return;
        }

        const auto path = substitute (t.substr (open + 1, close - open - 1));

        // The top file has depth 0, so the deepest file read has depth 15: 16 open files counting
        // the top one.
        if (depth + 1 >= SfzParser::maxIncludeDepth)
        {
            result.warnings.add (juce::String (source) + ": #include \"" + juce::String (path) + "\" nests deeper than "
                                 + juce::String (SfzParser::maxIncludeDepth) + " files; skipped");
            return;
        }

        std::string text, resolved, error;

        if (! loader || ! loader (path, text, resolved, error))
        {
            result.warnings.add (juce::String (source) + ": #include \"" + juce::String (path) + "\": "
                                 + juce::String (error.empty() ? std::string ("cannot be read") : error));
            return;
        }

        // Only files still open count as a cycle, so the same file may be included several times
        // in a row. The names on the stack went through validUtf8, so the resolved name must too,
        // or the two might not match.
        if (std::find (stack.begin(), stack.end(), import::validUtf8 (resolved)) != stack.end())
        {
            result.warnings.add (juce::String (source) + ": #include \"" + juce::String (path)
                                 + "\" would include a file that is already being read (a cycle); skipped");
            return;
        }

        const auto saved = source;
        // Level and opcode maps carry over: opcodes at the start of the included file go to the
        // header in force here, and a header in it stays in force after the return.
        readFile (text, resolved, depth + 1);
        source = saved;
    }

    /** Replaces $names by their definitions, longest name first so $A does not eat $AB. */
    std::string substitute (const std::string& line) const
    {
        if (defines.empty() || line.find ('$') == std::string::npos)
            return line;

        std::string out;

        for (size_t i = 0; i < line.size();)
        {
            if (line[i] == '$')
            {
                size_t j = i + 1;

                while (j < line.size() && isNameChar (line[j]))
                    ++j;

                // Tries ever shorter prefixes of the name: with only $A defined as 1, "$AB"
                // becomes "1B". The inserted value is not scanned again, so a definition that
                // names itself cannot loop. An unknown name, or a lone dollar sign, is copied as
                // it stands.
                for (auto k = j; k > i + 1; --k)
                {
                    if (auto d = defines.find (line.substr (i, k - i)); d != defines.end())
                    {
                        out += d->second;
                        i = k;
                        goto next;
                    }
                }
            }

            out += line[i++];
        next:;
        }

        return out;
    }

    void readLine (const std::string& line)
    {
        size_t i = 0;

        while (i < line.size() && ! stopped)
        {
            if (std::isspace ((unsigned char) line[i]))
            {
                ++i;
            }
            else if (line[i] == '<')
            {
                const auto close = line.find ('>', i);

                if (close == std::string::npos)
                {
                    result.warnings.add (juce::String (source) + ": a header is not closed with '>'");
                    return;
                }

                header (line.substr (i + 1, close - i - 1));
                i = close + 1;
            }
            else
            {
                i = opcode (line, i);
            }
        }
    }

    /** Reads name=value from position i; the value runs up to the next name= or header, so it
        may hold spaces (sample paths do). Returns the position after it. */
    size_t opcode (const std::string& line, size_t i)
    {
        auto j = i;

        while (j < line.size() && isNameChar (line[j]))
            ++j;

        if (j == i || j >= line.size() || line[j] != '=')
        {
            // Not an opcode: skip the word.
            while (j < line.size() && ! std::isspace ((unsigned char) line[j]) && line[j] != '<')
                ++j;

            if (! junkReported)
                result.warnings.add (juce::String (source) + ": text that is neither a header nor an opcode is ignored");

            junkReported = true;
            return std::max (j, i + 1);
        }

        const auto name = line.substr (i, j - i);
        auto valueStart = j + 1, end = valueStart;

        // A space ends the value only if a name and '=' follow it. In "sample=my kick.wav key=36"
        // the first space is followed by "kick" and a dot, so it stays; the second is followed by
        // "key=", so the value is "my kick.wav".
        while (end < line.size() && line[end] != '<')
        {
            if (std::isspace ((unsigned char) line[end]))
            {
                auto k = end;

                while (k < line.size() && std::isspace ((unsigned char) line[k]))
                    ++k;

                auto m = k;

                while (m < line.size() && isNameChar (line[m]))
                    ++m;

                if (m > k && m < line.size() && line[m] == '=')
                    break;
            }

            ++end;
        }

        // An empty value is stored as well, and so overrides an inherited one.
        set (name, trim (line.substr (valueStart, end - valueStart)));
        return end;
    }

    void header (const std::string& name)
    {
        // This must come before the clearing below: the open region still needs the group, master
        // and global opcodes it was written under.
        if (level == Level::region)
            finishRegion();

        // A header resets its own level and those below it, so a new <master> also drops the last
        // group's opcodes. <control> resets only itself, and <region> leaves the group in place
        // for the next region.
        if (name == "control")
        {
            level = Level::control;
            control.clear();
        }
        else if (name == "global")
        {
            level = Level::global;
            global.clear();
            master.clear();
            group.clear();
        }
        else if (name == "master")
        {
            level = Level::master;
            master.clear();
            group.clear();
        }
        else if (name == "group")
        {
            level = Level::group;
            group.clear();
        }
        else if (name == "region")
        {
            level = Level::region;
            region.clear();
            regionSource = source;
        }
        else
        {
            level = Level::other;
            result.ignoredHeaders["<" + name.substr (0, 40) + ">"]++;
        }
    }

    void set (const std::string& name, const std::string& value)
    {
        switch (level)
        {
            case Level::control: control[name] = value; break;
            case Level::global:  global[name] = value; break;
            case Level::master:  master[name] = value; break;
            case Level::group:   group[name] = value; break;
            case Level::region:  region[name] = value; break;
            case Level::none:    group[name] = value; break;   // opcodes before any header: as a group's
            case Level::other:   break;
        }
    }

    void finishRegion()
    {
        // Reached when one region more than the limit is closed; the regions already stored are
        // kept.
        if (result.regions.size() >= SfzParser::maxRegions)
        {
            result.warnings.add ("more than " + juce::String ((int) SfzParser::maxRegions) + " regions; the rest are not read");
            stopped = true;
            return;
        }

        SfzParser::Region r;
        r.source = regionSource;

        // The order is the inheritance rule, as later maps overwrite earlier ones: volume=-6 in
        // the group and volume=-3 in the region give -3.
        for (const auto* opcodes : { &control, &global, &master, &group, &region })
            for (const auto& [k, v] : *opcodes)
                r.opcodes[k] = v;

        result.regions.push_back (std::move (r));
    }

    // Held by reference, so the loader must outlive the Parser; parse() uses both within one
    // expression.
    const SfzParser::IncludeLoader& loader;
    SfzParser::Result result;
    std::map<std::string, std::string> defines;
    SfzParser::Opcodes control, global, master, group, region;
    Level level = Level::none;
    std::vector<std::string> stack;
    std::string source, regionSource;
    size_t totalText = 0;
    bool stopped = false, textLimitReported = false, junkReported = false;
};
} // namespace

SfzParser::Result SfzParser::parse (const std::string& text, const std::string& fileName, const IncludeLoader& loader)
{
    return Parser (loader).run (text, fileName);
}

int parseSfzKey (const std::string& text)
{
    const auto t = trim (text);

    if (t.empty())
        return -1;

    if (std::isdigit ((unsigned char) t[0]) || t[0] == '-')
    {
        for (size_t i = 1; i < t.size(); ++i)
            if (! std::isdigit ((unsigned char) t[i]))
                return -1;

        // Checked before stoi, so that a long run of digits cannot overflow the int.
        if (t.size() > 4)
            return -1;

        const auto v = std::stoi (t);
        return v >= 0 && v <= 127 ? v : -1;
    }

    // Semitones above C, indexed from 'a' because the letters start there while octaves start at
    // C.
    static const int steps[] = { 9, 11, 0, 2, 4, 5, 7 };   // a b c d e f g
    const auto letter = (char) std::tolower ((unsigned char) t[0]);

    if (letter < 'a' || letter > 'g')
        return -1;

    auto key = steps[letter - 'a'];
    size_t i = 1;

    // Accidentals move the key by one semitone: "c#4" and "db4" both give 61. The note letter may
    // be upper case, the flat sign may not.
    if (i < t.size() && (t[i] == '#' || t[i] == 's'))
    {
        ++key;
        ++i;
    }
    else if (i < t.size() && t[i] == 'b' && i + 1 < t.size())
    {
        --key;
        ++i;
    }

    const auto octave = t.substr (i);

    // Leaves one or two digits, or a minus and one digit. The lone "-" needs its own test, since
    // all_of is true for the empty rest after the sign.
    if (octave.empty() || octave.size() > 2 || ! std::all_of (octave.begin() + (octave[0] == '-' ? 1 : 0), octave.end(),
                                                              [] (char c) { return std::isdigit ((unsigned char) c) != 0; })
        || octave == "-")
        return -1;

    // Octave -1 starts at key 0: "c4" is (4 + 1) * 12 + 0 = 60 and "g9" is 127, while "g#9" comes
    // to 128 and is refused.
    const auto v = (std::stoi (octave) + 1) * 12 + key;
    return v >= 0 && v <= 127 ? v : -1;
}

} // namespace zp
