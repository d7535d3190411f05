#include "StreamingSwitch.h"

namespace zp
{
StreamingSwitch::StreamingSwitch (juce::AudioProcessorParameter& dfd, std::function<void()> action)
    : juce::Thread ("StreamingSwitch"), parameter (dfd), act (std::move (action))
{
    parameter.addListener (this);
    startThread();
}

StreamingSwitch::~StreamingSwitch()
{
    parameter.removeListener (this);
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void StreamingSwitch::parameterValueChanged (int, float)
{
    changes.fetch_add (1, std::memory_order_release);

    // Waking the thread takes its event's lock for a moment, which the audio thread must not; a
    // change from any thread but the message thread waits for the next look instead.
    if (juce::MessageManager::existsAndIsCurrentThread())
        notify();
}

void StreamingSwitch::run()
{
    while (! threadShouldExit())
    {
        const auto seen = changes.load (std::memory_order_acquire);

        if (seen != applied.load (std::memory_order_acquire))
        {
            act();
            applied.store (seen, std::memory_order_release);
            actedOn.signal();
            continue;
        }

        wait (pollMs);
    }
}

void StreamingSwitch::waitUntilApplied()
{
    const auto target = changes.load (std::memory_order_acquire);

    while (applied.load (std::memory_order_acquire) < target && isThreadRunning())
    {
        notify();
        actedOn.wait (pollMs);
    }
}
} // namespace zp
