/*
 * Places the editor's controls at fixed pixel positions and turns them into the configuration's UI
 * section. create() fills an EditorLayout through the local Builder, and uiSection() then copies
 * the elements, in the order they were added, beside the look-and-feels they refer to by name.
 * Panels, captions and the subtitle stay out of that section, since the background picture draws
 * them. A control moved here therefore needs its panel and captions moved with it.
 */
#include "EditorLayout.h"

namespace zp
{

namespace
{
// The colours are the same for every look-and-feel and are written as alpha, red, green, blue in
// hex. A null knobImage leaves the slider and toggle settings at their defaults, and knobSize is
// then ignored.
zp::ConfigDocument::LookAndFeel lookAndFeel (const char* name, int knobSize, const char* knobImage)
{
    zp::ConfigDocument::LookAndFeel l;
    l.name = name;

    if (knobImage != nullptr)
    {
        l.rotarySliderWidth = knobSize;
        l.rotarySliderHeight = knobSize;
        l.sliderImage = knobImage;
        l.toggleButtonWidth = 24;
        l.toggleImage = "toggle";
    }

    l.comboBoxBackgroundColour = "0xfff7f2e6";
    l.popupMenuBackgroundColour = "0xfff7f2e6";
    l.textButtonColour = "0xffd9c39a";
    l.textBoxBackgroundColour = "0xfffbf8f0";
    l.textBoxTextColour = "0xff2e241c";
    l.textBoxTextEditColour = "0xff000000";
    l.textBoxHighlightColour = "0xffe8a33d";
    l.textBoxHighlightedTextColour = "0xff000000";
    l.textBoxOutlineColour = "0xffb8ab90";
    l.textBoxFocusedOutlineColour = "0xffe8a33d";
    // Zero alpha makes the shadow invisible.
    l.textBoxShadowColour = "0x00000000";
    return l;
}

constexpr int knobCell = 60;    // a labelled knob with its value box
constexpr int smallKnob = 34;   // the key-group knobs

struct Builder
{
    EditorLayout layout;

    // Records the frame and its title together. The title ends 20 pixels below the panel's top,
    // just above the rule that the background draws at 21.
    void panel (const juce::String& title, juce::Rectangle<int> r)
    {
        layout.panels.push_back (r);
        layout.captions.push_back ({ title, { r.getX() + 10, r.getY() + 4, r.getWidth() - 20, 16 }, true });
    }

    // An empty param is not written to the configuration, and secondSize makes uiSection() repeat
    // the width and height as sizeX and sizeY.
    void add (const std::string& name, const std::string& lnf, juce::Rectangle<int> r,
              const std::string& param = {}, bool secondSize = false, bool textBox = false)
    {
        layout.elements.push_back ({ name, lnf, param, r, secondSize, textBox });
    }

    // The text travels in param, so the editor shows it as a control of its own, unlike a caption,
    // which is painted into the background.
    void label (const std::string& name, const std::string& text, juce::Rectangle<int> r)
    {
        add (name, "Panel", r, text);
    }

    /** A knob with its caption above and its value below. */
    void knob (const std::string& name, const std::string& labelName, const std::string& text, int x, int y)
    {
        // The whole cell is 88 pixels high: 16 for the label, a gap of 2 and 70 for the knob.
        // Started 26 below the top of a 124-pixel panel, it ends at 114 and leaves 10 free.
        label (labelName, text, { x, y, knobCell, 16 });
        add (name, "Knob", { x, y + 18, knobCell, 70 }, {}, false, true);
    }

    void combo (const std::string& name, const std::string& labelName, const std::string& text, int x, int y, int w)
    {
        label (labelName, text, { x, y, w, 16 });
        add (name, "Panel", { x, y + 20, w, 24 }, {}, true);
    }

    void toggle (const std::string& name, const std::string& labelName, const std::string& text, int x, int y, int w)
    {
        label (labelName, text, { x, y, w, 16 });
        // Centres the 24-pixel button under its label: with x 166 and w 70 it starts at 166 + 23 =
        // 189.
        add (name, "Knob", { x + (w - 24) / 2, y + 22, 24, 24 });
    }
};
} // namespace

// Rows 2 to 4 are each derived from the row above, 134 pixels apart for 124-pixel panels and a gap
// of 10. The keyboard and the header do not follow top, so a change of row height has to be
// checked against them.
EditorLayout EditorLayout::create()
{
    Builder b;
    const int top = 52;

    b.add ("BuAbout", "Panel", { 900, 12, 84, 24 }, "About");
    b.add ("CoPatchSelector", "Panel", { 660, 12, 230, 24 });

    // Row 1: the patch's own settings and the four layer gains.
    b.panel ("PATCH", { 16, top, 334, 124 });
    const char* mainNames[][3] = { { "SlGain", "LbGain", "Gain" }, { "SlPan", "LbPan", "Pan" },
                                   { "SlTuneSt", "LbTuneSt", "Tune st" }, { "SlTune", "LbTune", "Fine tune" },
                                   { "SlVelSens", "LbVelSens", "Vel. sens" } };
    // The last knob starts at 24 + 4 * 64 = 280 and ends at 340, inside the panel's right edge at
    // 350.
    for (int i = 0; i < 5; ++i)
        b.knob (mainNames[i][0], mainNames[i][1], mainNames[i][2], 24 + i * 64, top + 26);

    b.panel ("LAYERS", { 360, top, 340, 124 });
    // Slider names count from 0 but label names from 1: SlLayer0Gain goes with LbLayer1Gain and
    // the text "Layer 1".
    for (int i = 0; i < 4; ++i)
        b.knob ("SlLayer" + std::to_string (i) + "Gain", "LbLayer" + std::to_string (i + 1) + "Gain",
                "Layer " + std::to_string (i + 1), 382 + i * 78, top + 26);

    // Row 2: envelope and pressure.
    const int row2 = top + 134;
    b.panel ("ENVELOPE", { 16, row2, 400, 124 });
    const char* envNames[][3] = { { "SlEnvOffset", "LbEnvOffset", "Offset" }, { "SlEnvAttack", "LbEnvAttack", "Attack" },
                                  { "SlEnvHold", "LbEnvHold", "Hold" }, { "SlEnvDecay", "LbEnvDecay", "Decay" },
                                  { "SlEnvSustain", "LbEnvSustain", "Sustain" }, { "SlEnvRelease", "LbEnvRelease", "Release" } };
    for (int i = 0; i < 6; ++i)
        b.knob (envNames[i][0], envNames[i][1], envNames[i][2], 24 + i * 64, row2 + 26);

    b.panel ("PRESSURE", { 426, row2, 274, 124 });
    // A combo with its label takes 44 pixels, so the second one, 46 lower, clears the first by 2.
    b.combo ("CbPressureMode", "LbPressureMode", "Mode", 436, row2 + 30, 254);
    b.combo ("CbPressureController", "LbPressureController", "Controller", 436, row2 + 76, 254);

    // Row 3: pitch wheel and legato.
    const int row3 = row2 + 134;
    b.panel ("PITCH WHEEL", { 16, row3, 370, 124 });
    b.combo ("CbPitchWheelMode", "LbPitchWheelMode", "Mode", 24, row3 + 40, 106);
    const char* wheelNames[][3] = { { "SlPitchWheelRange", "LbPitchWheelRange", "Range" },
                                    { "SlPitchWheelRelease", "LbPitchWheelRelease", "Rel." },
                                    { "SlPitchWheelOffset", "LbPitchWheelOffset", "Offset" },
                                    { "SlPitchWheelAttack", "LbPitchWheelAttack", "Attack" } };
    // The step equals knobCell, so these cells touch; the last ends at 378, with the panel's edge
    // at 386. A wider cell would make them overlap.
    for (int i = 0; i < 4; ++i)
        b.knob (wheelNames[i][0], wheelNames[i][1], wheelNames[i][2], 138 + i * 60, row3 + 26);

    b.panel ("LEGATO", { 396, row3, 304, 124 });
    b.combo ("CbLegatoMode", "LbLegatoMode", "Mode", 404, row3 + 40, 106);
    const char* legatoNames[][3] = { { "SlLegatoRelease", "LbLegatoRelease", "Rel." },
                                     { "SlLegatoOffset", "LbLegatoOffset", "Offset" },
                                     { "SlLegatoAttack", "LbLegatoAttack", "Attack" } };
    for (int i = 0; i < 3; ++i)
        b.knob (legatoNames[i][0], legatoNames[i][1], legatoNames[i][2], 518 + i * 60, row3 + 26);

    // Row 4: keyboard ranges, mono, streaming, sound set. The knob named SlPlayRangeShift edits
    // the key-switch shift and SlKeySwitchRangeShift the play shift, so each caption follows
    // what its knob edits.
    const int row4 = row3 + 134;
    b.panel ("KEYBOARD", { 16, row4, 684, 118 });
    b.knob ("SlPlayRangeShift", "LbKeySwitchRangeShift", "KS shift", 24, row4 + 24);
    b.knob ("SlKeySwitchRangeShift", "LbPlayRangeShift", "Play shift", 92, row4 + 24);
    b.toggle ("BuMonoMode", "LbMonoMode", "Mono", 166, row4 + 34, 70);
    b.toggle ("BuDfd", "LbDfd", "Disk stream", 244, row4 + 34, 90);
    b.combo ("CbSoundSet", "LbSoundSet", "Sound set", 350, row4 + 34, 160);
    // ImportLayout finds these three captions by their words ("keys switch", "sound sets",
    // "piano") to drop them for imported instruments. Rewording them here means changing that test
    // too.
    b.layout.captions.push_back ({ "The blue keys switch", { 524, row4 + 40, 170, 16 } });
    b.layout.captions.push_back ({ "between the sound sets", { 524, row4 + 56, 170, 16 } });
    b.layout.captions.push_back ({ "(piano / harp, first patch)", { 524, row4 + 72, 170, 16 } });

    // The twelve key groups, one row each.
    b.panel ("KEY GROUPS", { 716, top, 268, 518 });
    const char* columns[] = { "Mono", "Gain", "Pan", "St", "Fine", "Bevel" };
    b.layout.captions.push_back ({ "#", { 722, top + 26, 20, 14 } });

    // Each heading shares its column's centre: "Gain" spans 774 to 816 and its knobs 778 to 812,
    // both centred on 795. "Mono" and its button are centred on 758.
    for (int c = 0; c < 6; ++c)
        b.layout.captions.push_back ({ columns[c], { c == 0 ? 740 : 774 + (c - 1) * 42, top + 26, c == 0 ? 36 : 42, 14 } });

    // Control names count from 0 while the visible number starts at 1. The last row starts at 52 +
    // 44 + 11 * 39 = 525 and its knobs end at 560, inside the panel that ends at 570.
    for (int j = 0; j < 12; ++j)
    {
        const auto y = top + 44 + j * 39;
        const auto n = std::to_string (j);
        b.layout.captions.push_back ({ juce::String (j + 1), { 722, y + 10, 20, 14 } });
        b.add ("BuKg" + n + "Mono", "SmallKnob", { 746, y + 6, 24, 24 });
        const char* knobs[] = { "GainDb", "Pan", "TuneSt", "Tune", "Bevel" };

        for (int c = 0; c < 5; ++c)
            b.add ("SlKg" + n + knobs[c], "SmallKnob", { 778 + c * 42, y + 1, smallKnob, 34 });
    }

    // Kept in the layout as well as in the element, because the background darkens the area around
    // the keys from it.
    b.layout.keyboardArea = { 16, 584, 968, 100 };
    b.add ("CoMidiKeyboard", "Panel", b.layout.keyboardArea, {}, true);
    return b.layout;
}

zp::ConfigDocument::Ui EditorLayout::uiSection() const
{
    zp::ConfigDocument::Ui ui;
    ui.width = width;
    ui.height = height;
    ui.showBackground = 1;
    ui.showReloadPatchesButton = 1;
    ui.showReloadUIButton = 1;
    ui.knobDrag = "vertical";
    // The sizes and picture names must agree with the strips made in ImportLayout::pictures(): 48
    // for "knob", 28 for "knobsmall". The names "Knob", "SmallKnob" and "Panel" are the ones the
    // elements use.
    ui.lookAndFeels = { lookAndFeel ("Knob", 48, "knob"), lookAndFeel ("SmallKnob", 28, "knobsmall"),
                        lookAndFeel ("Panel", 0, nullptr) };

    for (const auto& e : elements)
    {
        zp::ConfigDocument::UiElement element;
        element.name = e.name;
        element.lookAndFeel = e.lookAndFeel;
        element.x = e.bounds.getX();
        element.y = e.bounds.getY();
        element.width = e.bounds.getWidth();
        element.height = e.bounds.getHeight();

        if (e.secondSize)
        {
            element.sizeX = e.bounds.getWidth();
            element.sizeY = e.bounds.getHeight();
        }

        // Left unset when there is no text, rather than set to an empty one.
        if (! e.param.empty())
            element.param = e.param;

        element.visible = 1;

        if (e.showTextBox)
            element.showTextBox = 1;

        ui.elements.push_back (std::move (element));
    }

    return ui;
}

} // namespace zp
