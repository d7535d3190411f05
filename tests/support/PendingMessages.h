#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own message-queue step (Linux): lets a test run pending asynchronous updates
// without a dispatch loop, which a plug-in build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Delivers every message already posted to the message thread (asynchronous notifications,
    patch changes, reports posted from other threads). Call it on the message thread. */
inline void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}
