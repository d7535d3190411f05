/*
 * Lets the user step through the processor's programs or pick one from a menu. Arrows and menu
 * both end in selectProgram, which sets the program and then has refresh read it back, so the
 * buttons show what the processor reports rather than what was asked for. No copy of the current
 * index is kept here.
 */
#include "PatchSelector.h"
namespace zp
{


PatchSelector::PatchSelector (juce::AudioProcessor& processorToUse) : processor (processorToUse)
{
    setTitle ("Patch");
    previousButton.setTitle ("Previous patch");
    nextButton.setTitle ("Next patch");
    previousButton.setTooltip ("Previous patch");
    nextButton.setTooltip ("Next patch");
    nameButton.setTooltip ("Choose a patch");

    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    nameButton.onClick = [this] { showMenu(); };

    for (auto* b : { &previousButton, &nameButton, &nextButton })
        addAndMakeVisible (*b);

    refresh();
}

void PatchSelector::refresh()
{
    const auto index = processor.getCurrentProgram();
    // An index outside the list, such as -1, gives an empty name and so the dash, as does a
    // program whose own name is empty.
    const auto name = juce::isPositiveAndBelow (index, processor.getNumPrograms()) ? processor.getProgramName (index)
                                                                                 : juce::String();
    const auto shown = name.isNotEmpty() ? name : juce::String ("-");
    nameButton.setButtonText (shown);
    nameButton.setTitle ("Patch: " + shown);

    const auto several = processor.getNumPrograms() > 1;
    previousButton.setEnabled (several);
    nextButton.setEnabled (several);
}

void PatchSelector::selectProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, processor.getNumPrograms()))
        return;

    // Compared with the index read back after the change, so choosing the current program again
    // sends the host nothing.
    const auto before = processor.getCurrentProgram();
    processor.setCurrentProgram (index);
    refresh();

    // The host did not make this change, so it is told, from here: the message thread, where
    // hosts expect it (the processor tells no one of the changes hosts make themselves).
    if (processor.getCurrentProgram() != before)
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
}

void PatchSelector::step (int delta)
{
    const auto count = processor.getNumPrograms();

    if (count <= 0)
        return;

    // No program yet counts as just before the first.
    const auto current = juce::jlimit (-1, count - 1, processor.getCurrentProgram());
    // Stepping back from -1 would land on the last but one, so it starts from 0: with 5 programs,
    // 0 - 1 wraps to 4, the last. Stepping forward from -1 gives 0.
    const auto from = current < 0 && delta < 0 ? 0 : current;
    // The remainder of a negative number is negative in C++, hence the added count and second
    // remainder: -1 becomes 4 of 5, and 5 becomes 0.
    selectProgram ((((from + delta) % count) + count) % count);
}

juce::PopupMenu PatchSelector::createMenu()
{
    juce::PopupMenu menu;
    const auto current = processor.getCurrentProgram();

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        menu.addItem (i + 1, processor.getProgramName (i), true, i == current);

    return menu;
}

void PatchSelector::menuChosen (int itemId)
{
    if (itemId > 0)
        selectProgram (itemId - 1);
}

void PatchSelector::showMenu()
{
    // A menu is a window of its own, and opening one without a display crashes the framework.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    // The choice arrives after this call has returned, when the selector may already be gone; the
    // safe pointer is then null and the choice is dropped.
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&nameButton),
                                [safe = juce::Component::SafePointer<PatchSelector> (this)] (int result)
                                {
                                    if (safe != nullptr)
                                        safe->menuChosen (result);
                                });
}

void PatchSelector::resized()
{
    auto r = getLocalBounds();
    // Square arrows, capped at a quarter of the width so the name keeps at least half: 280 by 22
    // gives 22, 236 and 22, while 40 by 22 gives 10, 20 and 10.
    const auto side = juce::jmin (r.getHeight(), r.getWidth() / 4);
    previousButton.setBounds (r.removeFromLeft (side));
    nextButton.setBounds (r.removeFromRight (side));
    nameButton.setBounds (r);
}

void PatchSelector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.6f));
}

} // namespace zp
