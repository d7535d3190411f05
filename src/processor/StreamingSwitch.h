#pragma once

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
    the activation itself. On any thread but the message thread its listener only counts the
    change, with one atomic addition: it takes no lock and allocates nothing, so it may run on the
    audio thread. The thread looks at the count every pollMs, and at once when the message thread
    wakes it (which takes a lock for a moment), and calls the action once for all changes seen
    since the last call; the action compares the switch with how the samples are held, so a
    change that leaves nothing to do costs nothing. */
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

    /** How often the thread looks for changes that could not wake it. */
    static constexpr int pollMs = 40;

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void run() override;

    juce::AudioProcessorParameter& parameter;
    std::function<void()> act;

    /** The message thread when this was made (none without a message manager). */
    const juce::Thread::ThreadID messageThread;

    /** Changes counted by the listener, and the count the last action started from: the listener
        adds with release ordering, the thread stores what it acted on with release ordering
        after the action, and both are read with acquire ordering. */
    std::atomic<std::uint64_t> changes { 0 }, applied { 0 };

    /** Signalled by the thread after each action, for waitUntilApplied (never by the audio
        thread). */
    juce::WaitableEvent actedOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamingSwitch)
};

} // namespace zp
