/*
 * Walks the text once with a listener that turns findings into messages with line and column, and
 * returns them in the order they were reported.
 */
#include "XmlErrorLocator.h"

#include "config/XmlTokenizer.h"

namespace
{
class Collector : public zp::XmlTokenizer::Listener
{
public:
    Collector (const std::string& t, zp::XmlTokenizer::Limits l) : text (t), limits (l) {}

    void problemFound (const zp::XmlTokenizer::Finding& f) override
    {
        // A fatal finding skips the count, so it is kept even when the eight warnings are used up;
        // the ninth warning is dropped.
        if (! f.isFatal() && numWarnings++ >= XmlErrorLocator::maxWarnings)
            return;

        XmlErrorLocator::Problem p;
        p.fatal = f.isFatal();
        p.message = zp::XmlTokenizer::describe (f, text.data(), text.size(), limits);
        zp::XmlTokenizer::locate (text.data(), text.size(), f.offset, p.line, p.column);
        problems.push_back (p);
    }

    std::vector<XmlErrorLocator::Problem> problems;

private:
    // Held by reference: the text must outlive the collector.
    const std::string& text;
    zp::XmlTokenizer::Limits limits;
    size_t numWarnings = 0;
};
} // namespace

std::vector<XmlErrorLocator::Problem> XmlErrorLocator::check (const std::string& text)
{
    const zp::XmlTokenizer::Limits limits { maxDepth, zp::XmlSafety::defaultMaxBytes };
    Collector collector (text, limits);
    zp::XmlTokenizer::walk (text.data(), text.size(), limits, &collector);
    return std::move (collector.problems);
}
