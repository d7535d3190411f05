// Any text through the plug-in's XML gate and the tools' error locator: the gate accepts exactly
// when the locator finds no fatal problem, the locator's problems come in document order with the
// fatal one last, and a text the gate accepts goes through JUCE's reader (no crash, no endless
// loop: libFuzzer's timeout catches that). For ASCII text, where JUCE's name characters do not
// depend on the locale, the reader must also return a document: a locator that finds nothing
// fatal must not let the plug-in fail.

#include "config/XmlSafety.h"
#include "lib/XmlErrorLocator.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
[[noreturn]] void fail (const char* what, const std::string& text)
{
    std::fprintf (stderr, "xml policies: %s (%zu bytes)\n", what, text.size());
    std::abort();
}

bool isAscii (const std::string& text) noexcept
{
    for (const auto c : text)
        if ((unsigned char) c >= 0x80)
            return false;

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);

    const auto accepted = zp::XmlSafety::isAcceptableUtf8 (text.data(), text.size());
    const auto problems = XmlErrorLocator::check (text);

    size_t numFatal = 0;

    for (size_t i = 0; i < problems.size(); ++i)
    {
        const auto& p = problems[i];

        if (p.line < 1 || p.column < 1 || p.message.isEmpty())
            fail ("a problem without place or words", text);

        // An element left open is found at the end but points at its tag, so the last problem
        // may point back.
        const auto* previous = i > 0 ? &problems[i - 1] : nullptr;

        if (previous != nullptr && i + 1 < problems.size()
            && (p.line < previous->line || (p.line == previous->line && p.column < previous->column)))
            fail ("problems out of document order", text);

        if (p.fatal)
            ++numFatal;
    }

    if (numFatal > 1 || (numFatal == 1 && ! problems.back().fatal))
        fail ("a fatal problem that is not the last one", text);

    if (accepted != (numFatal == 0))
        fail (accepted ? "the gate accepts a text the locator calls broken" : "the gate refuses a text the locator calls fine", text);

    if (accepted)
    {
        const auto xml = zp::XmlSafety::parse (text);

        if (xml == nullptr && isAscii (text.substr (0, text.find ('\0'))))
            fail ("JUCE's reader refuses a text the gate accepts", text);
    }

    return 0;
}
