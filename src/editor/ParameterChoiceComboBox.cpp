#include "ParameterChoiceComboBox.h"

#include <utility>

ParameterChoiceComboBox::ParameterChoiceComboBox (UIUpdateTimer& timerToUse, juce::AudioParameterChoice& parameterToUse)
    : juce::ComboBox (parameterToUse.getName (256)), timer (timerToUse), parameter (parameterToUse)
{
    for (int i = 0; i < parameter.choices.size(); ++i)
        if (parameter.choices[i].isNotEmpty())
            addItem (parameter.choices[i], i + 1);
}

ParameterChoiceComboBox::~ParameterChoiceComboBox()
{
    timer.remove (this);
}

void ParameterChoiceComboBox::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        timer.add (this);
    else
        timer.remove (this);

    juce::ComboBox::setVisible (shouldBeVisible);
}

void ParameterChoiceComboBox::valueChanged (juce::Value& v)
{
    juce::ComboBox::valueChanged (v);

    // Nothing selected is not a choice: it must not move the parameter to its first entry.
    const auto id = getSelectedId();

    if (id <= 0)
        return;

    // The refresh's own selection is the parameter's value read a message-loop round trip ago:
    // sending it back could undo a change made since (a key switch moving the sound set).
    if (std::exchange (idSetByRefresh, 0) == id)
        return;

    // The normalised form that selects this index under the parameter's own mapping.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) (id - 1)));
}

void ParameterChoiceComboBox::timerUpdate()
{
    const auto index = parameter.getIndex();

    if (index != getSelectedId() - 1 && ! isPopupActive())
    {
        idSetByRefresh = index + 1;
        setSelectedId (index + 1, juce::dontSendNotification);
    }
}
