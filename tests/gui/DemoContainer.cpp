/*
 * Builds a small instrument entirely from code and writes it as one container file.
 * writeDemoContainer gathers the parts: the XML description, three drawn images encoded by png(),
 * and a computed sine tone. The parts are tied together by name and size, as the XML refers to the
 * images and the tone by name and repeats their dimensions, so a change on one side needs the same
 * change on the other.
 */
#include "DemoContainer.h"

#include "samplebin/SampleBinWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace
{
juce::MemoryBlock png (const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The stream grows the block in larger steps than it writes and trims it to the real size on a
    // flush or in its destructor. The return value is formed before that destructor runs, so
    // without this line the result could carry extra bytes after the PNG.
    out.flush();
    return block;
}

juce::Image background (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics g (image);
    // The gradient runs from the top left corner to the bottom right one, whatever the size.
    g.setGradientFill ({ juce::Colour (0xff1d2b3a), 0.0f, 0.0f, juce::Colour (0xff4a2f1d), (float) w, (float) h, false });
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText ("Zantor_Perkal", 20, 30, w - 40, 36, juce::Justification::centredLeft);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    // The frame keeps 10 pixels free at the left, right and bottom: 24 + (h - 34) = h - 10.
    g.drawRect (10, 24, w - 20, h - 34, 2);
    return image;
}

/** 64 frames of a knob whose pointer turns from 7 to 5 o'clock. */
juce::Image knobStrip (int size, int frames)
{
    // The frames are stacked from top to bottom, so 64 frames of 48 pixels make an image 48 wide
    // and 3072 high.
    juce::Image image (juce::Image::ARGB, size, size * frames, true);
    juce::Graphics g (image);

    for (int i = 0; i < frames; ++i)
    {
        const auto area = juce::Rectangle<float> (0.0f, (float) (i * size), (float) size, (float) size).reduced (4.0f);
        // The angle counts clockwise from 12 o'clock, from -135 to 135 degrees. Dividing by frames
        // - 1 lets the last frame reach the end exactly, so at least two frames are needed; a
        // single one would divide 0 by 0.
        const auto angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * (float) i / (float) (frames - 1));
        g.setColour (juce::Colour (0xff2a2a2a));
        g.fillEllipse (area);
        g.setColour (juce::Colour (0xffe0a040));
        g.drawEllipse (area, 2.0f);
        const auto c = area.getCentre();
        const auto r = area.getWidth() * 0.42f;
        // Image y grows downwards, hence the minus before the cosine. At -135 degrees both offsets
        // are 0.707 * r, to the left and down. With a 40 pixel circle r is 16.8, so the pointer
        // stays inside the rim.
        g.drawLine (c.x, c.y, c.x + r * std::sin (angle), c.y - r * std::cos (angle), 3.0f);
    }

    return image;
}

/** Two square frames: off (dark) and on (lit). */
juce::Image toggleStrip (int size)
{
    // The off state is the upper frame and the on state the lower one, the same stacking as in the
    // knob strip.
    juce::Image image (juce::Image::ARGB, size, size * 2, true);
    juce::Graphics g (image);

    for (int i = 0; i < 2; ++i)
    {
        const auto area = juce::Rectangle<float> (0.0f, (float) (i * size), (float) size, (float) size).reduced (3.0f);
        g.setColour (i == 0 ? juce::Colour (0xff303030) : juce::Colour (0xff40e070));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.drawRoundedRectangle (area, 4.0f, 1.5f);
    }

    return image;
}

// The text starts right after the opening bracket because an XML declaration must be the very
// first thing in a document. The slider size of 48, the toggle width of 24 and the window of 640
// by 360 equal the sizes drawn in writeDemoContainer.
const char* const setupXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Instrument>
  <Sounds>
    <Sound name="Tone">
      <SoundElement sample="tone" velocityRangeFrom="0" velocityRangeTo="127"/>
    </Sound>
  </Sounds>
  <Patches>
    <Patch name="Demo" rangeFromKey="36" rangeToKey="84">
      <Setup numVoices="8"/>
      <Keyswitches rangeFromKey="24" rangeToKey="25">
        <Keyswitch type="SOUNDSET" name="Soft" key="0" parameter="0"/>
        <Keyswitch type="SOUNDSET" name="Hard" key="1" parameter="1"/>
      </Keyswitches>
      <Sounds>
        <Sound name="Tone" centerNote="60"/>
      </Sounds>
    </Patch>
  </Patches>
  <UI w="640" h="360" showBackground="1" showReloadPatchesButton="1" showReloadUIButton="1">
    <LookAndFeels>
      <LookAndFeel name="panel" sliderImage="knob" rotarySliderWidth="48" rotarySliderHeight="48"
                   toggleImage="toggle" toggleButtonWidth="24" comboBoxBackgroundColour="0xff33414e"
                   popupMenuBackgroundColour="0xff33414e" textButtonColour="0xff5a4a3a"
                   textBoxTextColour="0xffffffff" textBoxBackgroundColour="0x80000000"/>
    </LookAndFeels>
    <Element name="LbGain" param="Gain" lookAndFeel="panel" x="20" y="80" w="70" h="18" visible="1"/>
    <Element name="LbPan" param="Pan" lookAndFeel="panel" x="100" y="80" w="70" h="18" visible="1"/>
    <Element name="LbTune" param="Tune" lookAndFeel="panel" x="180" y="80" w="70" h="18" visible="1"/>
    <Element name="LbEnvAttack" param="Attack" lookAndFeel="panel" x="260" y="80" w="70" h="18" visible="1"/>
    <Element name="LbEnvRelease" param="Release" lookAndFeel="panel" x="340" y="80" w="70" h="18" visible="1"/>
    <Element name="LbMonoMode" param="Mono" lookAndFeel="panel" x="420" y="80" w="50" h="18" visible="1"/>
    <Element name="LbSoundSet" param="Sound set" lookAndFeel="panel" x="480" y="80" w="140" h="18" visible="1"/>
    <Element name="LbPressureMode" param="Pressure" lookAndFeel="panel" x="480" y="150" w="140" h="18" visible="1"/>
    <Element name="BuAbout" param="About" lookAndFeel="panel" x="560" y="2" w="70" h="20" visible="1"/>
    <Element name="CoMidiKeyboard" x="10" y="240" w="620" h="110" visible="1"/>
    <Element name="BuMonoMode" lookAndFeel="panel" x="430" y="104" w="30" h="30" visible="1"/>
    <Element name="CbSoundSet" lookAndFeel="panel" x="480" y="104" w="140" h="24" visible="1"/>
    <Element name="SlGain" lookAndFeel="panel" x="20" y="100" w="70" h="70" visible="1" showTextBox="1"/>
    <Element name="SlPan" lookAndFeel="panel" x="100" y="100" w="70" h="70" visible="1" showTextBox="1"/>
    <Element name="SlTune" lookAndFeel="panel" x="180" y="100" w="70" h="70" visible="1" showTextBox="1"/>
    <Element name="CbPressureMode" lookAndFeel="panel" x="480" y="174" w="140" h="24" visible="1"/>
    <Element name="SlEnvAttack" lookAndFeel="panel" x="260" y="100" w="70" h="70" visible="1" showTextBox="1"/>
    <Element name="SlEnvRelease" lookAndFeel="panel" x="340" y="100" w="70" h="70" visible="1" showTextBox="1"/>
  </UI>
  <Infos>
    <Licence>
      <Line>Zantor_Perkal demo content.</Line>
      <Line>Made by the test tools; free to use.</Line>
    </Licence>
  </Infos>
</Instrument>
)";
} // namespace

// Returns what the writer reports for the file, so the caller has to check it.
bool writeDemoContainer (const juce::File& file)
{
    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", std::string (setupXml));
    writer.addEntry ("background.png", png (background (640, 360)));
    writer.addEntry ("knob.png", png (knobStrip (48, 64)));
    writer.addEntry ("toggle.png", png (toggleStrip (24)));

    // Half a second at 44100. The pitch of 261.63 Hz is middle C, MIDI note 60, which matches
    // centerNote in the XML, so key 60 plays the tone at its own speed.
    std::vector<float> tone (22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 261.63f * (float) i / 44100.0f);
    // The rate given here must equal the divisor in the loop above, or the tone would be out of
    // tune.
    writer.addSample ("tone", 44100, 16, tone);

    return writer.writeTo (file);
}
