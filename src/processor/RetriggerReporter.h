#pragma once

#include "engine/RetriggerLog.h"

#include <juce_events/juce_events.h>

namespace zp
{

/** Writes the retrigger lines the audio thread has noted, from the message thread a few times a
    second, and the last of them when it goes. */
class RetriggerReporter final : private juce::Timer
{
public:
    explicit RetriggerReporter (RetriggerLog& logToWrite) : log (logToWrite)
    {
        startTimer (intervalMs);
    }

    ~RetriggerReporter() override
    {
        stopTimer();
        log.writePendingLines();
    }

    static constexpr int intervalMs = 100;

private:
    void timerCallback() override { log.writePendingLines(); }

    RetriggerLog& log;

    JUCE_DECLARE_NON_COPYABLE (RetriggerReporter)
};

} // namespace zp
