/*
 * Colours a MIDI keyboard's playable keys, its key switches and the active switch, and puts a
 * key's note name and switch name in the tooltip. The setters store state and ask for a repaint;
 * painting and the tooltip then work out each key afresh from that state. Shifts are stored apart
 * from the ranges and added at each test, so ranges and shifts can be set in any order. Scrolling
 * is separate: no setter moves the view, so showLowestRangeKey has to be called once ranges and
 * shifts are in place.
 */
#include "KeyRangeMidiKeyboardComponent.h"

KeyRangeMidiKeyboardComponent::KeyRangeMidiKeyboardComponent (juce::MidiKeyboardState& state, Orientation orientation)
    : juce::MidiKeyboardComponent (state, orientation)
{
}

void KeyRangeMidiKeyboardComponent::setPlayRange (int low, int high)
{
    playRangeLow = low;
    playRangeHigh = high;
    repaint();
}

void KeyRangeMidiKeyboardComponent::setKeySwitchRange (int low, int high)
{
    keySwitchRangeLow = low;
    keySwitchRangeHigh = high;
    repaint();
}

void KeyRangeMidiKeyboardComponent::setPlayRangeShift (int semitones)
{
    playRangeShift = semitones;
    repaint();
}

void KeyRangeMidiKeyboardComponent::setKeySwitchRangeShift (int semitones)
{
    keySwitchRangeShift = semitones;
    repaint();
}

bool KeyRangeMidiKeyboardComponent::isInPlayRange (int key) const noexcept
{
    // Both ends count: a range of 36 to 60 shifted by 12 holds keys 48 to 72.
    return playRangeLow + playRangeShift <= key && key <= playRangeHigh + playRangeShift;
}

bool KeyRangeMidiKeyboardComponent::isInKeySwitchRange (int key) const noexcept
{
    return keySwitchRangeLow + keySwitchRangeShift <= key && key <= keySwitchRangeHigh + keySwitchRangeShift;
}

void KeyRangeMidiKeyboardComponent::setKeySwitches (std::vector<KeySwitchMark> marks)
{
    // Replaces the whole list, so a pointer obtained earlier from findKeySwitch is no longer
    // valid.
    keySwitches = std::move (marks);
    repaint();
}

void KeyRangeMidiKeyboardComponent::setActiveSoundSet (int soundSet)
{
    if (soundSet == activeSoundSet)
        return;

    activeSoundSet = soundSet;
    repaint();
}

const KeyRangeMidiKeyboardComponent::KeySwitchMark* KeyRangeMidiKeyboardComponent::findKeySwitch (int key) const noexcept
{
    // The unshifted start is tested, because a shift of 12 would turn an unset -1 into key 11.
    if (keySwitchRangeLow < 0 || ! isInKeySwitchRange (key))
        return nullptr;

    // The engine's own rule: the offset from the shifted range start.
    const auto offset = key - (keySwitchRangeLow + keySwitchRangeShift);

    // With a range start of 24 and a shift of 12, key 38 looks for offset 2. The first of several
    // equal offsets wins, and a key in the range without a mark gives null.
    for (const auto& k : keySwitches)
        if (k.offset == offset)
            return &k;

    return nullptr;
}

bool KeyRangeMidiKeyboardComponent::isActiveKeySwitch (int key) const noexcept
{
    const auto* k = findKeySwitch (key);
    // A mark with a negative sound set is never active, even when activeSoundSet holds the same
    // negative number.
    return k != nullptr && k->soundSet >= 0 && k->soundSet == activeSoundSet;
}

juce::String KeyRangeMidiKeyboardComponent::describeKey (int key) const
{
    // The keyboard reports -1 when the mouse is over no key; the empty text then shows no tooltip.
    if (! juce::isPositiveAndBelow (key, 128))
        return {};

    auto text = juce::MidiMessage::getMidiNoteName (key, true, true, getOctaveForMiddleC());

    if (const auto* k = findKeySwitch (key))
    {
        text << ": " << (k->name.isNotEmpty() ? k->name : juce::String ("key switch"));

        if (isActiveKeySwitch (key))
            text << " (active)";
    }

    return text;
}

juce::String KeyRangeMidiKeyboardComponent::getTooltip()
{
    return describeKey (getNoteAtPosition (getMouseXYRelative().toFloat()));
}

void KeyRangeMidiKeyboardComponent::showLowestRangeKey()
{
    // A range at -1 is no range: with neither set there is nothing to bring into view.
    auto hasLowest = false;
    auto lowest = 0;

    if (playRangeLow >= 0)
    {
        lowest = playRangeLow + playRangeShift;
        hasLowest = true;
    }

    if (keySwitchRangeLow >= 0)
    {
        const auto ks = keySwitchRangeLow + keySwitchRangeShift;
        lowest = hasLowest ? juce::jmin (lowest, ks) : ks;
        hasLowest = true;
    }

    // The view only moves down: a lowest key of 24 scrolls a view starting at 48, while 60 leaves
    // it alone.
    if (hasLowest && lowest < getLowestVisibleKey())
        setLowestVisibleKey (lowest);
}

void KeyRangeMidiKeyboardComponent::drawRangeStrips (int key, juce::Graphics& g, juce::Rectangle<float> area,
                                                     bool isDown, bool isOver)
{
    const auto strip = area.withHeight (stripThickness);

    const auto tinted = [&] (juce::Colour c)
    {
        // The strips are opaque and hide the base class's pressed and hover shading, so the same
        // overlays are blended into their colours.
        if (isDown) c = c.overlaidWith (findColour (keyDownOverlayColourId));
        if (isOver) c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));
        return c;
    };

    if (isInKeySwitchRange (key))
    {
        g.setColour (tinted (juce::Colours::blue));
        g.fillRect (strip);
    }

    // Drawn last, so the playable range wins where both ranges meet.
    if (isInPlayRange (key))
    {
        g.setColour (tinted (juce::Colours::green));
        g.fillRect (strip);
    }

    // Below the strips, so the ranges stay readable.
    if (isActiveKeySwitch (key))
    {
        g.setColour (tinted (juce::Colours::orange));
        g.fillRect (area.withTrimmedTop (stripThickness).withHeight (stripThickness * 2.0f));
    }
}

void KeyRangeMidiKeyboardComponent::drawWhiteNote (int key, juce::Graphics& g, juce::Rectangle<float> area,
                                                   bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    juce::MidiKeyboardComponent::drawWhiteNote (key, g, area, isDown, isOver, lineColour, textColour);
    drawRangeStrips (key, g, area, isDown, isOver);
}

void KeyRangeMidiKeyboardComponent::drawBlackNote (int key, juce::Graphics& g, juce::Rectangle<float> area,
                                                   bool isDown, bool isOver, juce::Colour noteFillColour)
{
    // The base class fills the whole key, so strips drawn before it would be covered.
    juce::MidiKeyboardComponent::drawBlackNote (key, g, area, isDown, isOver, noteFillColour);
    drawRangeStrips (key, g, area, isDown, isOver);
}
