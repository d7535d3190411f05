#pragma once

#include "TimerUpdateableComponent.h"

#include <juce_events/juce_events.h>

#include <vector>

/** Polls the visible controls so that changes made elsewhere (automation, program changes, state
    restore) show. Controls add themselves when shown and remove themselves when hidden or
    destroyed, so hidden controls cost nothing. Message thread only. */
class UIUpdateTimer : public juce::Timer
{
public:
    /** The refresh period the editor uses. */
    static constexpr int periodMs = 33;

    UIUpdateTimer() = default;
    ~UIUpdateTimer() override;

    /** Adds a control at the end of the list; nothing when it is already there. */
    void add (TimerUpdateableComponent* component);

    /** Removes a control; nothing when it is not there. */
    void remove (TimerUpdateableComponent* component);

    bool contains (const TimerUpdateableComponent* component) const noexcept;
    int size() const noexcept { return (int) components.size(); }

    /** Refreshes every registered control in registration order. */
    void timerCallback() override;

private:
    std::vector<TimerUpdateableComponent*> components;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIUpdateTimer)
};
