#include "UIUpdateTimer.h"

#include <algorithm>

UIUpdateTimer::~UIUpdateTimer()
{
    stopTimer();
}

void UIUpdateTimer::add (TimerUpdateableComponent* component)
{
    if (component != nullptr && ! contains (component))
        components.push_back (component);
}

void UIUpdateTimer::remove (TimerUpdateableComponent* component)
{
    components.erase (std::remove (components.begin(), components.end(), component), components.end());
}

bool UIUpdateTimer::contains (const TimerUpdateableComponent* component) const noexcept
{
    return std::find (components.begin(), components.end(), component) != components.end();
}

void UIUpdateTimer::timerCallback()
{
    // By index: a refresh that shows or hides another control must not invalidate the walk.
    for (size_t i = 0; i < components.size(); ++i)
        components[i]->timerUpdate();
}
