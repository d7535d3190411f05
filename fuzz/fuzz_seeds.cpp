// Writes the seed corpora of the fuzz targets into <folder>/container, <folder>/instrument_config,
// <folder>/ui_config, <folder>/state_chunk, <folder>/xml_policies, <folder>/sf2 and <folder>/sfz:
// containers made by the container writer (every sample width, a sample long enough to be
// streamed, pictures, damaged records, loops), example configurations (the demo instrument's among
// them), editor layouts, state blocks, XML texts with faults and warnings, sound fonts made by the
// tests' sound-font writer and SFZ texts.

#include "demo/DemoInstrument.h"
#include "samplebin/SampleBinWriter.h"
#include "support/Signals.h"
#include "support/SoundFontBuilder.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// The image is created cleared, so its pixels start out transparent. The stream is returned as a
// memory block, which lets the PNG go into a container entry without a file of its own.
juce::MemoryBlock png (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The phase advances 0.05 radians a frame, so one cycle takes about 126 frames: 50 frames stay
// within the first half cycle, while 400 frames hold a little over three cycles. The peak is kept
// at 0.8, below full scale.
std::vector<float> sine (int n)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = 0.8f * std::sin (0.05f * (float) i);
    return v;
}

// Used in three places: as setup.xml inside containers, as a configuration file and as a text for
// the XML targets, so an edit here changes seeds in several corpora. The first patch sets many
// options, the second next to none. The first also refers to a sound called "missing" that is not
// declared under Sounds, which gives the fuzzer an unresolved reference to start from.
const char* const instrument = R"(<?xml version="1.0" encoding="UTF-8"?>
<Instrument>
  <Sounds>
    <Sound name="piano" velLayers="2" xFade="true">
      <SoundElement sample="p1" roundRobinType="CYCLE"><Sample name="p1b"/></SoundElement>
      <!-- soft layer -->
      <SoundElement sample="p2" gainDb="-3"/>
    </Sound>
    <Sound name="pad"><SoundElement velocityRangeFrom="0" velocityRangeTo="1" xFadeVelocityTo="1" sample="pad"/></Sound>
  </Sounds>
  <Patches>
    <Patch name="Main" displaceSemiTones="-12" rangeFromKey="21" rangeToKey="108">
      <Setup numVoices="16" gainDb="-2" pan="0" tuneSt="0" tune="0" veloSens="0.8" monophonic="false"/>
      <Layers><Layer nr="0" gainDb="0"/><Layer nr="1" gainDb="-6"/></Layers>
      <Pressure mode="PRESSUREABS" controller="1"/>
      <Pitchwheel mode="SEMITONES_RETRIGGER" attackTime="0.01" offsetTime="0.02" releaseTime="0.1" rangeSt="2"/>
      <Legato mode="SIMPLE" attackTime="0.05" offsetTime="0.1" releaseTime="0.2"/>
      <Dfd dfd="true" preloadFrames="44100" loadFrames="22050" loadAtFramesLeft="11025" numRingBuffers="8"/>
      <AHDSREnvelope offsetTime="0" attackTime="0.01" holdTime="0" decayTime="0.5" sustainDb="-6" releaseTime="0.3"/>
      <Keyswitches rangeFromKey="24" rangeToKey="27">
        <Keyswitch name="Soft" key="0" parameter="0"/><Keyswitch name="Legato" type="SIMPLELEGATO" key="3" permanent="1"/>
      </Keyswitches>
      <KeyGroups><KeyGroup name="low" rangeFromKey="21" rangeToKey="59" mono="false" bevel="0.1"/></KeyGroups>
      <Sounds><Sound name="piano" noteRangeFrom="21" noteRangeTo="108" centerNote="60" layer="1"/><Sound name="missing"/></Sounds>
    </Patch>
    <Patch name="Pad"><Sounds><Sound name="pad" oneShot="true" soundSet="1"/></Sounds></Patch>
  </Patches>
  <UI width="800" height="600"/>
</Instrument>
)";

// Mixes spellings and gaps on purpose-built lines: booleans as "false", "1" and "yes", colours
// with "#", with "0x" and with letters that are not hex digits, a LookAndFeel without a name, and
// a second SlGain element that has just a negative x.
const char* const layout = R"(<Instrument>
  <UI w="320" h="200" showBackground="false" showReloadPatchesButton="1" showReloadUIButton="yes">
    <LookAndFeels>
      <LookAndFeel name="Knob" rotarySliderWidth="16" rotarySliderHeight="16" sliderImage="knob"
                   toggleButtonWidth="8" toggleImage="toggle" comboBoxBackgroundColour="#80ff0000"
                   textBoxTextColour="0xff102030" textBoxOutlineColour="x1y2z3"/>
      <LookAndFeel rotarySliderWidth="16" rotarySliderHeight="200" sliderImage="knob"/>
    </LookAndFeels>
    <Element name="SlGain" lookAndFeel="Knob" x="10" y="10" w="40" h="40" visible="true" showTextBox="1"/>
    <Element name="LbGain" x="10" y="52" w="40" h="12" param="Gain" visible="1"/>
    <Element name="CbSoundSet" x="60" y="10" w="80" h="20" sizeX="100" sizeY="24" visible="true"/>
    <Element name="KbKeyboard" x="0" y="150" w="320" h="50" visible="1"/>
    <Element name="SlGain" x="-1"/>
  </UI>
  <Infos><Licence><Line>Hello</Line><Line>World &amp; more</Line></Licence></Infos>
</Instrument>
)";

// JUCE's FileOutputStream opens an existing file at its end, so the old file is deleted first;
// otherwise a second run would append to the seeds of the first. An empty block counts as success
// without a write, as it may have no data pointer to pass.
bool write (const juce::File& f, const juce::MemoryBlock& b)
{
    f.deleteFile();
    juce::FileOutputStream out (f);
    return b.getSize() == 0 || out.write (b.getData(), b.getSize());
}
}

// Returns 2 for a wrong argument count, 1 if a seed could not be written and 0 otherwise. The
// blocks below each build their own writer, so a container can be added or changed without
// touching its neighbours.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }

    // Resolving against the working directory accepts both kinds of argument: getChildFile returns
    // an absolute path as it is, whereas a juce::File built directly from a relative path is not
    // allowed.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto containers = root.getChildFile ("container");
    const auto configs = root.getChildFile ("instrument_config");
    containers.createDirectory();
    configs.createDirectory();

    // Collects the result of each write with &=, which does not short-circuit: after one failure
    // the remaining seeds are still attempted, and the failure is kept for the exit code.
    bool ok = true;

    {
        zp::SampleBinWriter w;
        w.addEntry ("setup.xml", std::string (instrument));
        w.addEntry ("background.png", png (4, 3));
        w.addEntry ("knob.png", png (2, 2));
        w.addEntry ("readme", std::string ("skipped"));
        // One 50-frame sample per width, named w8, w16, w24 and w32. The setup text in this
        // container asks for other names (p1, p1b, p2, pad), so its sounds find no sample here.
        for (int bits : { 8, 16, 24, 32 })
            w.addSample ("w" + std::to_string (bits), 44100, bits, sine (50));
        ok &= write (containers.getChildFile ("full.bin"), w.toMemoryBlock());
    }
    {
        zp::SampleBinWriter w;   // long enough to stream with the smallest settings
        // 3200 frames is more than three times 1024, the largest frame count the container target
        // passes to its streaming runtime, so this sample runs on well after a preloaded part. The
        // 10 frames of the next one are fewer than the smallest, 512.
        w.addSample ("long", 48000, 8, sine (3200));
        w.addSample ("short", 48000, 16, sine (10));
        ok &= write (containers.getChildFile ("streamed.bin"), w.toMemoryBlock());
    }
    {
        zp::SampleBinWriter w;   // records that point anywhere or describe odd widths
        // The last argument places the data: -4 lies before the start and 1 << 30 is about a
        // gigabyte in, far beyond the few bytes this container holds.
        w.addRecord ("before", 44100, 16, 10, -4);
        w.addRecord ("after", 44100, 24, 10, 1 << 30);
        // The raw blocks are sized to match what their records claim, so the oddity is in the
        // description and not in the length: 10 frames of 12 bits are 15 bytes, 10 of 16 bits are
        // 20, and 2 of 32 bits are 8.
        w.addRawSample ("odd", 44100, 12, 10, juce::MemoryBlock (15, true));
        w.addRawSample ("norate", 0, 16, 10, juce::MemoryBlock (20, true));
        w.addRawSample ("float", 44100, 32, 2, juce::MemoryBlock ("\x7f\xc0\0\0\x3f\x80\0\0", 8));
        ok &= write (containers.getChildFile ("odd.bin"), w.toMemoryBlock());
    }
    {
        zp::SampleBinWriter w;   // loops: playable ones and each kind the reader drops
        w.addEntry ("setup.xml", std::string (instrument));
        w.addSample ("held", 44100, 16, sine (400));
        w.addSample ("pad", 44100, 24, sine (400));
        // Loops name their sample by its position in the order added: 0 is "held", 1 is "pad". The
        // end is exclusive, so 0 to 400 covers the whole of a 400-frame sample.
        w.addLoop (0, { 100, 300, zp::LoopMode::sustain, 50 });
        w.addLoop (1, { 0, 400, zp::LoopMode::continuous, 0 });
        // Raw records take plain numbers in the order sample, start, end, mode, crossfade, so they
        // can hold what addLoop's types would not express. In turn: the start lies after the end;
        // the end, 401, is one past the 400 frames; the mode is 9 and the crossfade -1; and sample
        // 7 is named where there are two.
        w.addLoopRecord ({ 1, 300, 100, 1, 0 });
        w.addLoopRecord ({ 0, 100, 401, 2, 0 });
        w.addLoopRecord ({ 0, 100, 300, 9, -1 });
        w.addLoopRecord ({ 7, 100, 300, 1, 0 });
        ok &= write (containers.getChildFile ("loops.bin"), w.toMemoryBlock());
    }
    {
        zp::SampleBinWriter w;   // loops with the extension behind the records: known and unknown curves
        w.addEntry ("setup.xml", std::string (instrument));
        w.addSample ("held", 44100, 16, sine (400));
        w.addSample ("pad", 44100, 24, sine (400));
        w.addLoop (0, { 100, 300, zp::LoopMode::sustain, 50, zp::CrossfadeCurve::gain });
        w.addLoop (1, { 0, 400, zp::LoopMode::continuous, 100, zp::CrossfadeCurve::power });
        // The sixth number is the curve, and 9 is the unknown one. The other fields describe a
        // plausible loop, so the curve is what sets this record apart.
        w.addLoopRecord ({ 0, 100, 300, 1, 10, 9 });
        ok &= write (containers.getChildFile ("loop_curves.bin"), w.toMemoryBlock());
    }
    {
        zp::SampleBinWriter w;
        ok &= write (containers.getChildFile ("empty.bin"), w.toMemoryBlock());
    }

    // State chunks in the block layout hosts store: magic, length, text, zero byte.
    const auto states = root.getChildFile ("state_chunk");
    states.createDirectory();
    // The second text carries escaped characters in the patch name, a number too large for a
    // double (1e999) and "nan", so that value parsing is reached with extremes from the start. The
    // loop below has its count of 2 written out, and must be changed along with this list.
    const char* const stateTexts[] = {
        "<MYPLUGINSETTINGS patch=\"B\" gain=\"0.063095733523368835449\" releaseT=\"0.012500000186264514923\" soundSet=\"0.015748031437397003174\"/>",
        "<MYPLUGINSETTINGS patch=\"R&amp;B &quot;x&quot; &lt;1&gt;\" pan=\"1e999\" tune=\"nan\" kg0Mono=\"0.5\"/>",
    };

    for (int i = 0; i < 2; ++i)
    {
        juce::MemoryOutputStream out;
        // The stored length covers the text without its closing zero byte. With two 4-byte
        // integers in front, a block is therefore the text length plus 9 bytes: a 100-character
        // text gives 109.
        const auto length = (int) std::strlen (stateTexts[i]);
        out.writeInt (0x21324356);
        out.writeInt (length);
        out.write (stateTexts[i], (size_t) length);
        out.writeByte (0);
        ok &= write (states.getChildFile ("state" + juce::String (i) + ".bin"), out.getMemoryBlock());
    }

    const auto demo = zp::DemoInstrument::create().setupXml;
    const auto layouts = root.getChildFile ("ui_config");
    layouts.createDirectory();
    // The two false flags ask for UTF-8 without a byte order mark, and "\n" fixes the line
    // endings, so the seeds have the same bytes on each platform.
    ok &= layouts.getChildFile ("layout.xml").replaceWithText (layout, false, false, "\n");
    ok &= layouts.getChildFile ("demo.xml").replaceWithText (demo, false, false, "\n");
    ok &= configs.getChildFile ("demo.xml").replaceWithText (demo, false, false, "\n");

    ok &= configs.getChildFile ("instrument.xml").replaceWithText (instrument, false, false, "\n");
    // Lower-case root name and a patch with no attributes, which leaves the reader to its
    // defaults.
    ok &= configs.getChildFile ("minimal.xml").replaceWithText ("<instrument><Patches><Patch/></Patches></instrument>", false, false, "\n");
    ok &= configs.getChildFile ("entities.xml").replaceWithText ("<Instrument><Patches><Patch name=\"a&amp;b&#233;&#x20AC;\"><![CDATA[x]]></Patch></Patches></Instrument>", false, false, "\n");

    // The XML gate and the error locator: the texts above, and a few that each stop at a
    // different fault or carry warnings.
    const auto xml = root.getChildFile ("xml_policies");
    xml.createDirectory();
    // File names come from positions in this list (text0.xml to text9.xml), so inserting an entry
    // renames those after it. The literal entries cover, in order: a repeated attribute and the
    // upper-case &LT;, which XML does not predefine; mismatched tags with content after the root;
    // an undeclared entity; a DOCTYPE with its own entity; a bare "<" in an attribute; and a bare
    // "&" followed by bytes that are not valid UTF-8.
    const char* const xmlTexts[] = {
        instrument, layout, stateTexts[0], stateTexts[1],
        "\xef\xbb\xbf<?xml version=\"1.0\"?><!-- c --><a x='1' x=\"2\"><b/><![CDATA[<]]>&LT;&#x3C;</a>",
        "<a><b></c></a>text<d/></e>",
        "<a>&nbsp;<?pi?></a>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<a x=\"1 < 2\"/>",
        "<a>caf\xc3\xa9 & \xc0\xbc</a>",
    };

    int index = 0;

    // Written as raw bytes, not through replaceWithText, because a conversion to juce::String
    // would not keep the invalid UTF-8 intact. strlen is enough as none of the texts contains a
    // zero byte.
    for (auto* t : xmlTexts)
        ok &= write (xml.getChildFile ("text" + juce::String (index++) + ".xml"), juce::MemoryBlock (t, std::strlen (t)));

    ok &= xml.getChildFile ("demo.xml").replaceWithText (demo, false, false, "\n");

    // Sound fonts: global zones at both levels, stereo halves, 24-bit data, loops, classes.
    const auto fonts = root.getChildFile ("sf2");
    fonts.createDirectory();
    {
        using SF = SoundFontBuilder;
        SoundFontBuilder font;
        // The last two values are the SoundFont sample type and link: 4 is a left half linked to
        // sample 1, and 2 a right half linked to sample 0. The links are positions in
        // font.samples, so the order there matters.
        SF::Sample left { "L", testsupport::sine (440.0, 22050, 220), 22050, 60, 5, 10, 200, 4, 1 };
        SF::Sample right { "R", testsupport::sine (440.0, 22050, 220), 22050, 60, -5, 10, 200, 2, 0 };
        font.samples = { left, right };
        // The first zone has no sampleID, which makes it the instrument's global zone; it must
        // stay first to count as one. Its values are in SoundFont units: 60 centibels is 6 dB, and
        // -2400 timecents is 2^-2, or 0.25 s. Pan runs from -500 to 500, so the halves sit hard
        // left and right, and a scaleTuning of 50 moves the pitch half a semitone per key.
        font.addSimplePreset ("Pair", 0, 0,
                              { { { SF::initialAttenuation, 60 }, { SF::releaseVolEnv, -2400 } },
                                { { SF::keyRange, SF::range (0, 60) }, { SF::pan, -500 }, { SF::sampleModes, 1 }, { SF::sampleID, 0 } },
                                { { SF::keyRange, SF::range (0, 60) }, { SF::pan, 500 }, { SF::scaleTuning, 50 }, { SF::sampleID, 1 } } },
                              { { SF::velRange, SF::range (10, 100) }, { SF::coarseTune, -12 } });
        // Bank 128 is the percussion bank. Keys 42 and 46 share exclusive class 1, so a note on
        // one cuts off the other.
        font.addSimplePreset ("Kit", 128, 0,
                              { { { SF::keyRange, SF::range (42, 42) }, { SF::exclusiveClass, 1 }, { SF::startAddrsOffset, 20 }, { SF::sampleID, 0 } },
                                { { SF::keyRange, SF::range (46, 46) }, { SF::exclusiveClass, 1 }, { SF::sampleID, 1 } } });
        ok &= write (fonts.getChildFile ("pair.sf2"), font.build());
        // The same builder is reused, so the three fonts share their presets and differ in how the
        // sample data is stored.
        font.twentyFourBit = true;
        ok &= write (fonts.getChildFile ("pair24.sf2"), font.build());
        // Compressed (SF3-style): the right half marked so, in sample data of odd length, unpadded.
        font.twentyFourBit = false;
        // font.samples holds copies, so the flag has to be set there; changing the local "right"
        // would have no effect on the font.
        font.samples[1].compressed = true;
        font.oddSampleChunk = true;
        ok &= write (fonts.getChildFile ("compressed.sf2"), font.build());
    }

    const auto sfz = root.getChildFile ("sfz");
    sfz.createDirectory();
    // Settings are spread over the control, global, master, group and region levels, so the reader
    // has to combine them. The text also has a $KEY macro used as a key, note names beside
    // numbers, a sample name with a space, and two regions taking turns through seq_position 1 and
    // 2. Neither the samples nor the included file is written beside it.
    ok &= sfz.getChildFile ("full.sfz").replaceWithText (
        "// comment\n#define $KEY 60\n<control> default_path=samples/\n<global> volume=-3 amp_veltrack=80\n"
        "<master> ampeg_release=0.4\n<group> lokey=c3 hikey=$KEY seq_length=2 group=1 off_by=1\n"
        "<region> sample=a b.wav seq_position=1 pitch_keycenter=c#3 tune=-20 pan=-40\n"
        "<region> sample=st.wav seq_position=2 loop_mode=loop_continuous loop_start=10 loop_end=80 offset=5 end=90\n"
        "<group> sw_lokey=24 sw_hikey=26 sw_last=25 /* block */ key=70 <region> sample=missing.wav\n"
        "<region> sample=x.wav pitch_keytrack=0 lokey=80 hikey=90 loop_mode=one_shot\n"
        "#include \"other.sfzh\"\n<curve> v000=1\n", false, false, "\n");
    ok &= sfz.getChildFile ("small.sfz").replaceWithText ("<region> sample=s.wav key=60\n", false, false, "\n");

    return ok ? 0 : 1;
}
