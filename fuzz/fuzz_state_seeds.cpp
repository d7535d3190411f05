// Writes the seed corpora of the targets that need the plug-in's code: <folder>/state, states
// saved by the fixture instrument with each patch active and with changed parameters, and
// <folder>/ui_config, user-interface parts of configuration texts.

#include "StateFixture.h"

#include <cstdio>

// One processor makes all the saves, so the order of the steps decides what each state holds: the
// program change falls between the first two saves and the parameter changes come before the
// third. The result is 0 when every file was written, 1 when one was not, and 2 for a wrong
// argument count, before any folder is made.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_state_seeds <folder>\n");
        return 2;
    }

    // getChildFile keeps an absolute path as it is, so the folder may be given either way; a
    // relative one starts from the working directory.
    const auto states = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getChildFile ("state");
    states.createDirectory();

    stateFixture::Instance instance;
    auto& processor = *instance.processor;
    bool ok = true;

    auto write = [&] (const juce::String& name)
    {
        const auto block = instance.state();
        // One failed write leaves ok false for good, yet the later files are still tried.
        ok &= states.getChildFile (name).replaceWithData (block.getData(), block.getSize());
    };

    write ("first.state");
    processor.setCurrentProgram (1);
    write ("second.state");

    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (0.75f);

    write ("changed.state");

    const auto ui = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getChildFile ("ui_config");
    ui.createDirectory();

    // Besides ordinary values the panel has a picture name that fuzz_ui_config's lookup does not
    // hold, colours written with 0x and with #, and positions such as -5 and 1e9.
    ok &= ui.getChildFile ("panel.xml").replaceWithText (R"(<Instrument>
  <UI w="640" h="360" showBackground="1" showReloadPatchesButton="1" showReloadUIButton="0">
    <LookAndFeels>
      <LookAndFeel name="panel" sliderImage="knob" rotarySliderWidth="48" rotarySliderHeight="48"
                   toggleImage="toggle" toggleButtonWidth="24" comboBoxBackgroundColour="0xff33414e"
                   popupMenuBackgroundColour="#33414e" textButtonColour="0xff5a4a3a"
                   textBoxTextColour="0xffffffff" textBoxBackgroundColour="0x80000000"/>
      <LookAndFeel name="missing" sliderImage="nothere"/>
    </LookAndFeels>
    <Element name="LbGain" param="Gain" lookAndFeel="panel" x="20" y="80" w="70" h="18" visible="1"/>
    <Element name="SlGain" lookAndFeel="panel" x="20" y="100" w="70" h="70" visible="1" showTextBox="1"/>
    <Element name="CoMidiKeyboard" x="10" y="240" w="620" h="110" visible="false"/>
    <Element name="CbSoundSet" lookAndFeel="missing" x="-5" y="1e9" w="140" h="24"/>
  </UI>
  <Infos><Licence><Line>Demo content.</Line><Line>Free to use.</Line></Licence></Infos>
</Instrument>
)");
    ok &= ui.getChildFile ("minimal.xml").replaceWithText ("<Instrument><UI/></Instrument>");
    return ok ? 0 : 1;
}
