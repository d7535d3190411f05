#pragma once

#include "engine/Semaphore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace zp
{

/** Carries changes of the streaming switch ("dfd") to a thread of their own, which has the
    processor hold the active patch's samples the new way.

    The switch moves wherever its parameter is written: in the editor on the message thread, on
    a host's thread during automation (the audio thread too) or while a state is restored, and by
    the activation itself. Its listener counts the change with one atomic addition and wakes the
    thread through a semaphore whose signal takes no lock and allocates nothing, so it may run on
    the audio thread. The thread calls the action once for all changes seen since the last call;
    the action compares the switch with how the samples are held, so a change that leaves nothing
    to do costs nothing. */
class StreamingSwitch final : private juce::AudioProcessorParameter::Listener, private juce::Thread
{
public:
    /** Listens to the parameter and starts the thread. The action runs on that thread; the
        parameter and whatever the action touches must outlive this object. */
    StreamingSwitch (juce::AudioProcessorParameter& dfd, std::function<void()> action);

    /** Stops listening, then stops the thread once an action under way has returned. */
    ~StreamingSwitch() override;

    /** Returns once every change made before the call has been acted on. Not on the audio
        thread, and not from within the action. */
    void waitUntilApplied();

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void run() override;

    juce::AudioProcessorParameter& parameter;
    std::function<void()> act;

    /** Changes counted by the listener, and the count the last action started from: the listener
        adds with release ordering, the thread stores what it acted on with release ordering
        after the action, and both are read with acquire ordering. */
    std::atomic<std::uint64_t> changes { 0 }, applied { 0 };

    /** Signalled by the listener (any thread) and by the destructor. */
    Semaphore wake;

    /** Signalled by the thread after each action, for waitUntilApplied (never by the audio
        thread). */
    juce::WaitableEvent actedOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamingSwitch)
};

} // namespace zp
