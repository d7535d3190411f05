#include "StreamingSwitch.h"

namespace zp
{
namespace
{
juce::Thread::ThreadID messageThreadNow()
{
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr ? messages->getCurrentMessageThread() : juce::Thread::ThreadID {};
}
} // namespace

StreamingSwitch::StreamingSwitch (juce::AudioProcessorParameter& dfd, std::function<void()> action)
    : juce::Thread ("StreamingSwitch"), parameter (dfd), act (std::move (action)), messageThread (messageThreadNow())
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
    // change from any thread but the message thread waits for the next look instead. (Asking the
    // message manager which thread this is would take a lock too: its thread is noted once.)
    if (messageThread != juce::Thread::ThreadID {} && juce::Thread::getCurrentThreadId() == messageThread)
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
