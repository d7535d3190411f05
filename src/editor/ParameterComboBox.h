#pragma once

#include "TimerUpdateableComponent.h"
#include "UIUpdateTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zp
{

/** A combo box whose item v + 1 stands for the parameter's value v (a choice index or an
    integer). The timer refreshes the selection; a selection by the user is sent to the host. */
class ParameterComboBox : public juce::ComboBox,
                          public TimerUpdateableComponent
{
public:
    ParameterComboBox (UIUpdateTimer& timer, juce::RangedAudioParameter& parameter);
    ~ParameterComboBox() override;

    void setVisible (bool shouldBeVisible) override;

    /** Runs after every change of the selected id, by the user or by the timer. */
    void valueChanged (juce::Value&) override;

    void timerUpdate() override;

    /** The parameter's name and the selected item's text. */
    juce::String getTooltip() override;
    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

    /** Lists longer than this are grouped into submenus of groupSize items each. */
    static constexpr int longestFlatList = 32;
    static constexpr int groupSize = 16;

protected:
    /** Replaces the items: each non-empty name becomes item position + 1. */
    void replaceItems (const juce::StringArray& names);

private:
    UIUpdateTimer& timer;
    int idSetByRefresh = 0;   // the refresh's own selection, not to be sent back
    juce::RangedAudioParameter& parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterComboBox)
};

} // namespace zp
