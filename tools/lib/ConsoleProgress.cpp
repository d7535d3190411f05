/*
 * Draws a text progress bar on standard error. The constructor finds out once whether that is a
 * terminal; if it is not, update() does nothing and only finish() prints. Once finish() has run,
 * further calls have no effect and the destructor adds no second line end.
 */
#include "ConsoleProgress.h"

#include <cstdio>
#include <unistd.h>

namespace zp
{

// A total below 1 becomes 1, which keeps update() and draw() from dividing by zero.
ConsoleProgress::ConsoleProgress (const juce::String& taskName, juce::int64 totalUnits, bool isEnabled)
    : task (taskName),
      total (juce::jmax ((juce::int64) 1, totalUnits)),
      enabled (isEnabled),
      onTerminal (isatty (fileno (stderr)) != 0)
{
}

ConsoleProgress::~ConsoleProgress()
{
    // Left early (an error is on its way): end the bar's line where it stands.
    if (enabled && ! finished && onTerminal && lastPermille >= 0)
        std::fputs ("\n", stderr);
}

void ConsoleProgress::update (juce::int64 done, const juce::String& item)
{
    if (! enabled || finished || ! onTerminal)
        return;

    const auto permille = (int) juce::jlimit ((juce::int64) 0, (juce::int64) 1000, done * 1000 / total);
    // The counter is unsigned, so the difference taken below stays right when it wraps around.
    const auto now = juce::Time::getMillisecondCounter();

    // Redrawing costs a system call: only when the figure moved and some time has passed.
    if (permille == lastPermille || now - lastDrawMs < 40)
        return;

    lastPermille = permille;
    lastDrawMs = now;
    draw (done, item);
}

void ConsoleProgress::finish()
{
    if (! enabled || finished)
        return;

    finished = true;
    draw (total, {});
    std::fputs ("\n", stderr);
    std::fflush (stderr);
}

void ConsoleProgress::draw (juce::int64 done, const juce::String& item)
{
    constexpr int width = 30;
    const auto fraction = juce::jlimit (0.0, 1.0, (double) done / (double) total);
    // Half done fills 15 of the 30 cells.
    const auto filled = (int) (fraction * width);

    juce::String line;
    line << task << " [" << juce::String::repeatedString ("#", filled)
         << juce::String::repeatedString ("-", width - filled) << "] "
         << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%";

    if (item.isNotEmpty())
        line << "  " << item.substring (0, 40);

    // Goes back to the first column and clears the line, so a short item leaves no remains of a
    // longer one.
    if (onTerminal)
        std::fprintf (stderr, "\r\033[K%s", line.toRawUTF8());
    else
        std::fputs (line.toRawUTF8(), stderr);

    std::fflush (stderr);
}

} // namespace zp
