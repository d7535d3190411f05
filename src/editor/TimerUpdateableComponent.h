#pragma once

/** A control that the editor's update timer keeps in step with its parameter. */
class TimerUpdateableComponent
{
public:
    virtual ~TimerUpdateableComponent() = default;

    /** Copies the bound parameter's current value into the control. */
    virtual void timerUpdate() = 0;
};
