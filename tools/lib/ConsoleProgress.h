#pragma once

#include <juce_core/juce_core.h>

namespace zp
{

/** A one-line progress bar on standard error. On a terminal it redraws in place (at most every
    few tens of milliseconds, so it never slows the work down); elsewhere (logs, pipes) it stays
    quiet until the end and then prints one line. */
class ConsoleProgress
{
public:
    /** A bar for a task of `total` units (bytes, frames, files: whatever the caller counts). */
    ConsoleProgress (const juce::String& task, juce::int64 total, bool enabled = true);

    /** Ends the bar's line if finish() was not called. */
    ~ConsoleProgress();

    /** Reports `done` units out of the total, with an optional item name shown after the bar. */
    void update (juce::int64 done, const juce::String& item = {});

    /** Draws the full bar and ends the line. */
    void finish();

private:
    void draw (juce::int64 done, const juce::String& item);

    juce::String task;
    juce::int64 total;
    bool enabled, onTerminal, finished = false;
    juce::uint32 lastDrawMs = 0;
    int lastPermille = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleProgress)
};

} // namespace zp
