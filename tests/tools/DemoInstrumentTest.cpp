// The demo instrument generated at build time: every patch activates without a report and sounds
// (its streamed patch past the preloaded part too), the code that made it is deterministic and
// agrees with the packer, its editor layout names every control, and the committed demo piece
// is what the generator writes.

#include "ToolsTestSupport.h"

#include "demo/DemoInstrument.h"
#include "demo/DemoPiece.h"
#include "lib/ContainerPacker.h"
#include "lib/PatchAudition.h"

#include "config/InstrumentConfig.h"
#include "support/ProcessorFixture.h"

using namespace tools_test;

namespace
{
// The path is fixed when the test is compiled. The tests below compare against this one file, so
// it has to be built before they run.
const juce::File demoContainer { ZP_DEMO_CONTAINER };

/** Every element name the editor knows. */
juce::StringArray editorElementNames()
{
    // Names must match the layout's spelling exactly and appear once each, since the layout test
    // compares the length of this list with a map keyed by name. The layer labels count from 1
    // (LbLayer1Gain to LbLayer4Gain), their sliders from 0 (SlLayer0Gain to SlLayer3Gain).
    juce::StringArray names { "LbGain", "LbPan", "LbTuneSt", "LbTune", "LbVelSens", "LbEnvOffset", "LbEnvAttack",
                              "LbEnvHold", "LbEnvDecay", "LbEnvSustain", "LbEnvRelease", "LbLayer1Gain", "LbLayer2Gain",
                              "LbLayer3Gain", "LbLayer4Gain", "LbPressureMode", "LbPressureController", "LbPitchWheelMode",
                              "LbPitchWheelRange", "LbPitchWheelRelease", "LbPitchWheelOffset", "LbPitchWheelAttack",
                              "LbLegatoMode", "LbLegatoRelease", "LbLegatoOffset", "LbLegatoAttack",
                              "LbKeySwitchRangeShift", "LbPlayRangeShift", "LbMonoMode", "LbDfd", "LbSoundSet",
                              "BuAbout", "CoMidiKeyboard", "SlPlayRangeShift", "SlKeySwitchRangeShift", "BuMonoMode",
                              "BuDfd", "CbSoundSet", "SlGain", "SlPan", "SlTune", "SlTuneSt", "SlVelSens",
                              "CbPressureMode", "CbPressureController", "SlLayer0Gain", "SlLayer1Gain", "SlLayer2Gain",
                              "SlLayer3Gain", "SlEnvOffset", "SlEnvAttack", "SlEnvHold", "SlEnvDecay", "SlEnvSustain",
                              "SlEnvRelease", "CbLegatoMode", "SlLegatoRelease", "SlLegatoOffset", "SlLegatoAttack",
                              "CbPitchWheelMode", "SlPitchWheelRange", "SlPitchWheelRelease", "SlPitchWheelOffset",
                              "SlPitchWheelAttack", "CoPatchSelector" };

    // Twelve groups counted from 0, six controls each, add 72 names, "BuKg0Mono" to "SlKg11Bevel".
    // The "%d" is replaced as plain text, not by a printf call.
    for (int j = 0; j < 12; ++j)
        for (auto* row : { "BuKg%dMono", "SlKg%dGainDb", "SlKg%dPan", "SlKg%dTuneSt", "SlKg%dTune", "SlKg%dBevel" })
            names.add (juce::String (row).replace ("%d", juce::String (j)));

    return names;
}
} // namespace

namespace
{
/** Activates every patch of the demo in turn (reports are failures) and plays it. */
void auditionDemoPatches (bool streamed)
{
    // A failed ASSERT leaves this helper only, not the TEST that called it; nothing follows the
    // call there, so the test ends as well.
    ASSERT_TRUE (demoContainer.existsAsFile()) << demoContainer.getFullPathName();
    TempFolder temp;
    ASSERT_TRUE (demoContainer.copyFileTo (temp.getChildFile ("Zantor_Perkal.bin")));

    // The processor is given the folder rather than the file, so the copy must be in place before
    // it is constructed.
    TestProcessor processor (temp.getFolder());
    const auto numPatches = processor->getNumPrograms();
    ASSERT_GE (numPatches, 5);
    int played = 0;

    for (int i = 0; i < numPatches; ++i)
    {
        // Activation is checked for streamed and preloaded patches alike in both tests, because
        // the filter on dfd comes after the reports. A report is a non-fatal failure, so one bad
        // patch does not hide the next.
        processor->setCurrentProgram (i);
        const auto* patch = processor->getCurrentPatch();
        ASSERT_NE (patch, nullptr) << "patch " << i;

        for (const auto& e : processor.reports.errors)
            ADD_FAILURE() << "patch " << i << " \"" << patch->name << "\": " << e.title << ": " << e.message;

        if (patch->dfd != streamed)
            continue;

        // The number of sounds played must equal the patch's own count, so a sound that no note
        // reached fails here even if the others are loud enough.
        const auto heard = PatchAudition::run (*processor);
        EXPECT_EQ (heard.soundsPlayed, (int) patch->sounds.size()) << patch->name;
        EXPECT_TRUE (heard.silentSounds.isEmpty()) << patch->name << ": " << heard.silentSounds.joinIntoString (", ");
        // The peak has to lie between 0.05, about 26 dB below full scale, and 1.0, where a
        // fixed-point output would start to clip.
        EXPECT_GT (heard.peak, 0.05f) << patch->name;
        EXPECT_LT (heard.peak, 1.0f) << patch->name;
        ++played;
    }

    // Without this the test would pass with nothing heard if no patch had the wanted dfd setting.
    EXPECT_GT (played, 0);
}
} // namespace

TEST (DemoInstrument, EveryPatchActivatesWithoutAReportAndSounds)
{
    auditionDemoPatches (false);
}

// The streamed patch's notes must sound past their preloaded part (PatchAudition measures the
// end of a hold three ring loads long). Enabled once the voices stream from disk.
TEST (DemoInstrument, StreamedPatchSoundsPastItsPreloadedFrames)
{
    auditionDemoPatches (true);
}

TEST (DemoInstrument, ShowsEveryFeatureTheIssueAsksFor)
{
    InstrumentConfig config;
    const auto scan = ContainerScan::of (demoContainer);
    const auto* setup = scan.findLast (ContainerScan::Kind::configuration);
    ASSERT_NE (setup, nullptr);
    const auto bytes = scan.readPayload (*setup);
    // The payload is raw bytes with no promised terminating zero, so the string is built from
    // pointer and size.
    ASSERT_TRUE (config.parse (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize())));

    // The flags are gathered over the whole instrument: one patch may supply the streaming and
    // another the key switches.
    bool streaming = false, keySwitches = false, monoLegato = false, layeredRoundRobin = false;

    for (const auto& patch : config.patches)
    {
        // Streaming counts only with at least one ring buffer per voice: 16 voices with 15 buffers
        // would not do.
        streaming |= patch.dfd && patch.numRingBuffers >= patch.numVoices;
        keySwitches |= patch.soundSetNames.size() == 2;

        // A mono key group counts only inside a patch whose legato mode is simple; the two in
        // different patches do not add up to mono legato.
        for (const auto& g : patch.keyGroups)
            monoLegato |= g.mono && patch.legatoMode == zp::LegatoMode::simple;
    }

    int soundsWithLayers = 0;

    // The size test must stay ahead of elements[0], which does not exist in a sound without
    // elements. Round robin is read from the first velocity layer: two or more samples there are
    // alternatives for the same note.
    for (const auto& [name, sound] : config.sounds)
        if (sound.xFade && sound.elements.size() == 3 && sound.elements[0].samples.size() >= 2)
            ++soundsWithLayers;

    layeredRoundRobin = soundsWithLayers >= 2;
    EXPECT_TRUE (streaming && keySwitches && monoLegato && layeredRoundRobin);
    EXPECT_GE (config.patches.size(), 5u);

    // The streamed sample really is streamed: longer than its preload and two loads.
    const auto streamed = std::find_if (config.patches.begin(), config.patches.end(), [] (auto& p) { return p.dfd; });
    // Has to come before the iterator is dereferenced, as end() points at no patch.
    ASSERT_NE (streamed, config.patches.end());
    const auto& streamedPatch = *streamed;
    // Searched over all samples of the container. With a preload of 8192 frames and loads of 4096,
    // for example, the longest would need more than 16384.
    const auto longest = std::max_element (scan.samples.begin(), scan.samples.end(),
                                           [] (auto& a, auto& b) { return a.lengthInFrames < b.lengthInFrames; });
    EXPECT_GT (longest->lengthInFrames, streamedPatch.preloadFrames + 2 * streamedPatch.loadFrames);
}

// A held note loops without a seam: the frames that follow the loop's end are the frames that
// follow its start, and the frames before the end those before the start.
TEST (DemoInstrument, HeldOrganLoopsWithoutASeam)
{
    SampleBin bin;
    ASSERT_TRUE (bin.open (demoContainer.getFullPathName().toStdString()));
    bin.readDirectory();

    int looped = 0;

    for (size_t i = 0; i < bin.getSamples().size(); ++i)
    {
        // The loop is asked for by index, the same index that picks the entry below; samples
        // without a loop are skipped.
        const auto loop = bin.getLoop ((int) i);

        if (! loop)
            continue;

        // Taken by reference because loadSample fills the buffer of this very entry, which is read
        // straight afterwards.
        auto& entry = bin.getSamples()[i];
        SCOPED_TRACE (entry.name);
        EXPECT_EQ (loop->mode, zp::LoopMode::sustain);
        // The loop must last longer than half a second and leave more than 50 ms after its end: at
        // 48000 Hz, over 24000 and over 2400 frames.
        EXPECT_GT (loop->end - loop->start, entry.sampleRate / 2);
        EXPECT_LT (loop->end, entry.lengthInFrames - entry.sampleRate / 20) << "a tail after the loop to die away on";

        bin.loadSample (entry);
        const auto floats = entry.buffer->toFloatBuffer();
        const auto* f = floats.getReadPointer (0);

        // Compares 600 frames of the first channel, 300 on each side of the seam, for exact
        // equality. An interpolating player reads neighbours on both sides of its position, so a
        // match at the jump alone would not be enough. The first mismatch ends the test instead of
        // printing hundreds.
        for (int j = -300; j < 300; ++j)
            ASSERT_EQ (f[loop->start + j], f[loop->end + j]) << "at " << j;

        ++looped;
    }

    // Guards against a pass in which no sample had a loop and nothing was compared.
    EXPECT_GE (looped, 1);
}

TEST (DemoInstrument, IsDeterministicAndPacksTheSameFromItsFolder)
{
    TempFolder temp;
    const auto demo = DemoInstrument::create();

    // Two layers of three velocity layers and round robin in each zone.
    EXPECT_GE (demo.samples.size(), 2u * 3u * 2u);

    // A second container is generated here and compared byte for byte with the one from the build,
    // so anything that varies between runs, such as a time stamp or a random seed, would show.
    const auto again = temp.getChildFile ("again.bin");
    ASSERT_TRUE (demo.writeContainer (again));
    EXPECT_TRUE (again.hasIdenticalContentTo (demoContainer)) << "the build's container differs from a fresh one";

    const auto folder = temp.getChildFile ("folder");
    ASSERT_TRUE (demo.writeFolder (folder));
    juce::StringArray warnings;
    const auto packed = temp.getChildFile ("packed.bin");
    // The second route to the same bytes: the demo is written out as a folder, read back as a plan
    // and packed. The generator and the packer must therefore agree on order and encoding as well
    // as on content, and a change to one usually needs the other changed too.
    ContainerPacker::pack (PackPlan::fromFolder (folder, ChannelChoice::refuse, 0), packed, false, warnings);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    EXPECT_TRUE (packed.hasIdenticalContentTo (demoContainer)) << "packing the demo's folder gives another container";
    expectEquivalent (demoContainer, packed);
}

TEST (DemoInstrument, LaysOutEveryControlTheEditorKnows)
{
    const auto scan = ContainerScan::of (demoContainer);
    const auto* setup = scan.findLast (ContainerScan::Kind::configuration);
    ASSERT_NE (setup, nullptr);
    const auto xml = juce::XmlDocument::parse (scan.readPayload (*setup).toString());
    ASSERT_NE (xml, nullptr);
    const auto* ui = xml->getChildByName ("UI");
    ASSERT_NE (ui, nullptr);
    const juce::Rectangle<int> editor (0, 0, ui->getIntAttribute ("w"), ui->getIntAttribute ("h"));

    // Holds the elements met so far. Each new one is compared with all earlier ones, which covers
    // every pair once: 137 elements make 9316 comparisons.
    std::map<juce::String, juce::Rectangle<int>> placed;

    for (auto* e : ui->getChildWithTagNameIterator ("Element"))
    {
        const auto name = e->getStringAttribute ("name");
        const juce::Rectangle<int> r (e->getIntAttribute ("x"), e->getIntAttribute ("y"), e->getIntAttribute ("w"), e->getIntAttribute ("h"));
        EXPECT_TRUE (e->getBoolAttribute ("visible")) << name;
        // An element may touch the editor's edge but not cross it: in a width of 800, x 700 with w
        // 100 fits and x 701 does not. Emptiness is tested separately, since a rectangle of no
        // size could lie inside and overlap nothing.
        EXPECT_TRUE (editor.contains (r) && ! r.isEmpty()) << name;
        // Reads as "if it is a label, it names a parameter"; other elements pass whatever their
        // param is.
        EXPECT_TRUE (! name.startsWith ("Lb") || e->getStringAttribute ("param").isNotEmpty()) << name;
        EXPECT_EQ (placed.count (name), 0u) << name << " twice";

        for (const auto& [other, bounds] : placed)
            EXPECT_FALSE (bounds.intersects (r)) << name << " overlaps " << other;

        // Stored only after the overlap loop, or the element would be found to overlap itself.
        placed[name] = r;
    }

    for (const auto& name : editorElementNames())
        EXPECT_EQ (placed.count (name), 1u) << name << " is not laid out";

    // The loop above finds missing names; the equal count then rules out names the editor does not
    // know.
    EXPECT_EQ (placed.size(), (size_t) editorElementNames().size());
    EXPECT_EQ (ui->getStringAttribute ("knobDrag"), "vertical");   // as musicians expect of an instrument

    // The pictures the look-and-feels name are in the container, with whole strips of frames.
    for (auto* lnf : ui->getChildByName ("LookAndFeels")->getChildIterator())
    {
        // Only looks with a slider image are checked, and such a look must name a toggle image
        // too.
        if (! lnf->hasAttribute ("sliderImage"))
            continue;

        const auto* knob = scan.findLast (ContainerScan::Kind::picture, lnf->getStringAttribute ("sliderImage").toStdString());
        ASSERT_NE (knob, nullptr);
        const auto bytes = scan.readPayload (*knob);
        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        // The frames are stacked vertically, so a frame height of 48 pixels, say, calls for a
        // strip 3072 high.
        EXPECT_EQ (image.getHeight() / lnf->getIntAttribute ("rotarySliderHeight"), 64);

        // Each knob strip also comes at twice the size, for scaled-up windows.
        const auto* sharp = scan.findLast (ContainerScan::Kind::picture, lnf->getStringAttribute ("sliderImage").toStdString() + "@2x");
        ASSERT_NE (sharp, nullptr) << lnf->getStringAttribute ("sliderImage");
        const auto sharpBytes = scan.readPayload (*sharp);
        const auto sharpImage = juce::ImageFileFormat::loadFrom (sharpBytes.getData(), sharpBytes.getSize());
        EXPECT_EQ (sharpImage.getWidth(), 2 * image.getWidth());
        EXPECT_EQ (sharpImage.getHeight(), 2 * image.getHeight());
        EXPECT_NE (scan.findLast (ContainerScan::Kind::picture, lnf->getStringAttribute ("toggleImage").toStdString()), nullptr);
    }

    EXPECT_NE (scan.findLast (ContainerScan::Kind::background), nullptr);
    EXPECT_TRUE (xml->getChildByName ("Infos")->getChildByName ("Licence")->getNumChildElements() > 0);
}

TEST (DemoPiece, TheCommittedPieceIsWhatTheGeneratorWrites)
{
    TempFolder temp;
    const auto fresh = temp.getChildFile ("piece.mid");
    // Written to a temporary folder, so the test never alters the committed piece. A deliberate
    // change to the generator has to be committed together with a regenerated file.
    ASSERT_TRUE (DemoPiece::write (DemoPiece::createPiece(), fresh));
    EXPECT_TRUE (fresh.hasIdenticalContentTo (juce::File (ZP_DEMO_PIECE)))
        << "regenerate it: zp-make-demo piece tools/demo/DemoPiece.mid";
}
