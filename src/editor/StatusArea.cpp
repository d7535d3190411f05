/*
 * Shows live processor figures as one line of text beside a warnings button. Being shown registers
 * it with the update timer, whose ticks call timerUpdate() to rewrite only what changed; being
 * hidden or destroyed ends that. Pressing the button copies the warnings afresh and opens them in
 * a message box.
 */
#include "StatusArea.h"

#include "processor/PluginProcessor.h"
namespace zp
{


StatusArea::StatusArea (UIUpdateTimer& timerToUse, SimpleSamplerComponentAudioProcessor& processorToUse)
    : timer (timerToUse), processor (processorToUse)
{
    setTitle ("Status");
    line.setTitle ("Status");
    warningsButton.setTitle ("Loading warnings");
    warningsButton.setTooltip ("The loading warnings since the instrument was loaded");
    warningsButton.onClick = [this] { showWarnings(); };
    addAndMakeVisible (line);
    addAndMakeVisible (warningsButton);
    timerUpdate();
}

StatusArea::~StatusArea()
{
    // The timer keeps a bare pointer, and destruction does not pass through setVisible(), so
    // without this the next tick could call a dead object.
    timer.remove (this);
}

void StatusArea::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        timer.add (this);
    else
        timer.remove (this);

    juce::Component::setVisible (shouldBeVisible);
}

void StatusArea::timerUpdate()
{
    const auto text = "Voices " + juce::String (processor.getActiveVoiceCount()) + "   Late loads "
                    + juce::String ((juce::int64) processor.getLateLoadsSinceActivation());

    if (text != line.getText())
        line.setText (text, juce::dontSendNotification);

    // shownWarnings starts at -1, so the constructor's call labels the button even when the count
    // is 0.
    if (const auto n = processor.getNumWarnings(); n != shownWarnings)
    {
        shownWarnings = n;
        warningsButton.setButtonText ("Warnings (" + juce::String (n) + ")");
        warningsButton.setEnabled (n > 0);
    }
}

juce::String StatusArea::getWarningsText() const
{
    return processor.copyWarnings().joinIntoString ("\n");
}

void StatusArea::showWarnings()
{
    // A window of its own: opening one without a display crashes the framework.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Loading warnings",
                                            getWarningsText(), "OK", this);
}

void StatusArea::resized()
{
    auto r = getLocalBounds();
    // A width of 300 gives the button 110 pixels; a width of 100 gives each half 50.
    warningsButton.setBounds (r.removeFromRight (juce::jmin (110, r.getWidth() / 2)));
    line.setBounds (r);
}

} // namespace zp
