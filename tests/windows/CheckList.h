#pragma once

// The host under Wine has no test framework (none is built for MinGW here): each check prints one
// line, and the run ends with the "N passed, N failed" line that CI reads.

#include <cstdio>
#include <sstream>
#include <string>

class CheckList
{
public:
    /** Records one check; detail says what was seen when it fails. */
    bool expect (bool ok, const std::string& what, const std::string& detail = {})
    {
        if (ok)
        {
            ++passed;
            std::printf ("ok    %s\n", what.c_str());
        }
        else
        {
            ++failed;
            std::printf ("FAIL  %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        }

        std::fflush (stdout);
        return ok;
    }

    template <typename A, typename B>
    bool expectEqual (const A& actual, const B& expected, const std::string& what)
    {
        if (actual == expected)
            return expect (true, what);

        std::ostringstream seen;
        seen << "got " << actual << ", expected " << expected;
        return expect (false, what, seen.str());
    }

    /** Prints the closing line; the process's exit code. */
    int finish() const
    {
        std::printf ("%d passed, %d failed\n", passed, failed);
        std::fflush (stdout);
        return failed == 0 ? 0 : 1;
    }

private:
    int passed = 0, failed = 0;
};
