#include "RetriggerLog.h"

#include <juce_core/juce_core.h>

namespace zp
{

int RetriggerLog::writePendingLines()
{
    const auto noted = retriggers.load (std::memory_order_acquire);
    const auto numVoices = voicesOfLatest.load (std::memory_order_relaxed);
    auto written = linesWritten.load (std::memory_order_relaxed);

    // The writer that moves the mark is the one that writes those lines.
    do
    {
        if (written >= noted)
            return 0;
    }
    while (! linesWritten.compare_exchange_weak (written, noted, std::memory_order_relaxed));

    const auto line = linePrefix() + juce::String (numVoices);

    for (auto i = written; i < noted; ++i)
        juce::Logger::writeToLog (line);

    return (int) (noted - written);
}

} // namespace zp
