#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

/** The framework's on-screen keyboard, marking two key ranges with a 5-pixel strip along the top
    of their keys: the playable range in green and the key-switch range in blue (green wins where
    they overlap). Each range moves with its shift. A range whose bounds are -1 marks nothing. */
class KeyRangeMidiKeyboardComponent : public juce::MidiKeyboardComponent,
                                      public juce::TooltipClient
{
public:
    /** Thickness of the range strips in pixels. */
    static constexpr float stripThickness = 5.0f;

    KeyRangeMidiKeyboardComponent (juce::MidiKeyboardState& state, Orientation orientation);

    void setPlayRange (int low, int high);
    void setKeySwitchRange (int low, int high);
    void setPlayRangeShift (int semitones);
    void setKeySwitchRangeShift (int semitones);

    int getPlayRangeShift() const noexcept { return playRangeShift; }
    int getKeySwitchRangeShift() const noexcept { return keySwitchRangeShift; }

    bool isInPlayRange (int key) const noexcept;
    bool isInKeySwitchRange (int key) const noexcept;

    /** Scrolls down (never up) so that the lowest marked key is visible. */
    void showLowestRangeKey();

    /** A key switch: its key as an offset from the key-switch range's start, its name and the
        sound set it selects (-1 for switches of another kind). */
    struct KeySwitchMark
    {
        int offset = -1;
        juce::String name;
        int soundSet = -1;
    };

    /** The key switches to name (in the tooltip) and mark; the key of the active sound set's
        switch gets an orange strip. */
    void setKeySwitches (std::vector<KeySwitchMark> marks);
    void setActiveSoundSet (int soundSet);
    int getActiveSoundSet() const noexcept { return activeSoundSet; }

    /** The key switch on this key (with the current shift), or null. */
    const KeySwitchMark* findKeySwitch (int key) const noexcept;

    /** True for the key of the switch that selects the active sound set. */
    bool isActiveKeySwitch (int key) const noexcept;

    /** What the key under the pointer is: its name and, for a key switch, what it selects. */
    juce::String getTooltip() override;

    /** The same text for any key. */
    juce::String describeKey (int key) const;

protected:
    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;

    int playRangeLow = -1;
    int playRangeHigh = -1;
    int playRangeShift = 0;
    int keySwitchRangeLow = -1;
    int keySwitchRangeHigh = -1;
    int keySwitchRangeShift = 0;
    std::vector<KeySwitchMark> keySwitches;
    int activeSoundSet = -1;

private:
    void drawRangeStrips (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyRangeMidiKeyboardComponent)
};
