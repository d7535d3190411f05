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
    wake.signal();
    stopThread (-1);
}

void StreamingSwitch::parameterValueChanged (int, float)
{
    changes.fetch_add (1, std::memory_order_release);
    wake.signal();
}

void StreamingSwitch::run()
{
    for (;;)
    {
        wake.wait();

        if (threadShouldExit())
            return;

        // Signals that came while the action ran are taken here or by the next wait; either
        // way the count read below covers their changes.
        const auto seen = changes.load (std::memory_order_acquire);

        if (seen != applied.load (std::memory_order_acquire))
        {
            act();
            applied.store (seen, std::memory_order_release);
            actedOn.signal();
        }
    }
}

void StreamingSwitch::waitUntilApplied()
{
    const auto target = changes.load (std::memory_order_acquire);

    // Every change signals the thread, which signals this after each action.
    while (applied.load (std::memory_order_acquire) < target && isThreadRunning())
        actedOn.wait (100);
}
} // namespace zp
