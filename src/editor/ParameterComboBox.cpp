#include "ParameterComboBox.h"

#include <utility>
namespace zp
{


ParameterComboBox::ParameterComboBox (UIUpdateTimer& timerToUse, juce::RangedAudioParameter& parameterToUse)
    : juce::ComboBox (parameterToUse.getName (256)), timer (timerToUse), parameter (parameterToUse)
{
    setTitle (parameter.getName (256));
}

juce::String ParameterComboBox::getTooltip()
{
    return parameter.getName (256) + ": " + getText();
}

ParameterComboBox::~ParameterComboBox()
{
    timer.remove (this);
}

void ParameterComboBox::replaceItems (const juce::StringArray& names)
{
    clear (juce::dontSendNotification);

    if (names.size() <= longestFlatList)
    {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].isNotEmpty())
                addItem (names[i], i + 1);

        return;
    }

    // A list of 128 controllers does not fit on a screen: submenus headed by their value range.
    // The framework's box finds items by id inside submenus as well.
    for (int first = 0; first < names.size(); first += groupSize)
    {
        const auto last = juce::jmin (names.size(), first + groupSize) - 1;
        juce::PopupMenu group;

        for (int i = first; i <= last; ++i)
            if (names[i].isNotEmpty())
                group.addItem (i + 1, names[i]);

        if (group.getNumItems() > 0)
            getRootMenu()->addSubMenu (juce::String (first) + juce::String::fromUTF8 (" \xe2\x80\x93 ") + juce::String (last), group);
    }
}

void ParameterComboBox::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        timer.add (this);
    else
        timer.remove (this);

    juce::ComboBox::setVisible (shouldBeVisible);
}

void ParameterComboBox::valueChanged (juce::Value& v)
{
    juce::ComboBox::valueChanged (v);

    // Nothing selected (a fresh box, or the items just replaced) is no value: sending it would
    // reset the parameter to its first entry behind the user's back.
    const auto id = getSelectedId();

    if (id <= 0)
        return;

    // The refresh's own selection is the parameter's value read a message-loop round trip ago:
    // sending it back could undo a change made since (a key switch moving the sound set).
    if (std::exchange (idSetByRefresh, 0) == id)
        return;

    // The normalised form that selects this value under the parameter's own mapping, inside a
    // gesture so that hosts record it as one edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) (id - 1)));
    parameter.endChangeGesture();
}

void ParameterComboBox::timerUpdate()
{
    const auto value = juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue()));

    if (value != getSelectedId() - 1 && ! isPopupActive())
    {
        idSetByRefresh = value + 1;
        setSelectedId (value + 1, juce::dontSendNotification);
    }
}

} // namespace zp
