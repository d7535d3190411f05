/*
 * Runs the tokenizer over the text once and turns each finding it reports into a problem with
 * message, line and column. The collector refers to the text without copying it, so the text must
 * outlive the walk.
 */
#include "XmlErrorLocator.h"

#include "config/XmlTokenizer.h"

using zp::XmlSafety;
using zp::XmlTokenizer;

namespace
{
class Collector : public XmlTokenizer::Listener
{
public:
    Collector (const std::string& t, XmlTokenizer::Limits l) : text (t), limits (l) {}

    void problemFound (const XmlTokenizer::Finding& f) override
    {
        // Fatal findings skip the count, so one is kept even after eight warnings; the ninth
        // warning is dropped.
        if (! f.isFatal() && numWarnings++ >= XmlErrorLocator::maxWarnings)
            return;

        XmlErrorLocator::Problem p;
        p.fatal = f.isFatal();
        p.message = XmlTokenizer::describe (f, text.data(), text.size(), limits);
        XmlTokenizer::locate (text.data(), text.size(), f.offset, p.line, p.column);
        problems.push_back (p);
    }

    std::vector<XmlErrorLocator::Problem> problems;

private:
    const std::string& text;
    XmlTokenizer::Limits limits;
    size_t numWarnings = 0;
};
} // namespace

std::vector<XmlErrorLocator::Problem> XmlErrorLocator::check (const std::string& text)
{
    const XmlTokenizer::Limits limits { maxDepth, XmlSafety::defaultMaxBytes };
    Collector collector (text, limits);
    XmlTokenizer::walk (text.data(), text.size(), limits, &collector);
    return std::move (collector.problems);
}
