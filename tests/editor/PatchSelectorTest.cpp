/*
 * Writes a small three-patch container to a temporary folder, loads it into a processor and checks
 * that the patch selector and the status area agree with the processor's state. Instance holds one
 * such plugin with its editor and a recording host, so several can live side by side in one test.
 * Patch changes reach the window through the message queue, which the tests run by hand. The
 * status area is refreshed by ticking the editor's update timer.
 */
#include "EditorTestSupport.h"

#include "editor/PluginEditor.h"
#include "config/UiConfigParser.h"
#include "samplebin/SampleBinWriter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using editortest::HostRecorder;
using editortest::runPendingMessages;

namespace
{
/** An instrument of three patches, A, B and C, with the given layout. */
void writeInstrument (const juce::File& folder, const std::string& ui)
{
    std::string patches;

    // The patches differ in nothing but their name. The sound covers all keys from 0 to 127, so
    // any note played finds it.
    for (const auto* name : { "A", "B", "C" })
        patches += std::string ("<Patch name='") + name + "'><Setup numVoices='4'/><Sounds><Sound name='s' noteRangeFrom='0' noteRangeTo='127' centerNote='60'/></Sounds></Patch>";

    zp::SampleBinWriter writer;
    writer.addEntry ("setup.xml", "<Instrument><Sounds><Sound name='s'><SoundElement velocityRangeFrom='0' velocityRangeTo='1' xFadeVelocityTo='1' sample='tone'/></Sound></Sounds><Patches>"
                                      + patches + "</Patches>" + ui + "</Instrument>");
    // The name must match the sample attribute in the setup text above.
    writer.addSample ("tone", 44100, 16, std::vector<float> (1000, 0.25f));
    ASSERT_TRUE (writer.writeTo (folder.getChildFile ("Zantor_Perkal.bin")));
}

/** One instance with its editor open and a host listening. */
struct Instance
{
    // The container has to be on disk before the processor is made. A processor on an empty folder
    // comes up with warnings, and its editor has no patch selector.
    explicit Instance (const std::string& ui)
    {
        writeInstrument (folder.getFolder(), ui);
        processor = std::make_unique<TestProcessor> (folder.getFolder());
        (*processor)->addListener (&host);
        // The caller owns the editor that the processor returns, so the unique_ptr takes it over.
        editor.reset (dynamic_cast<SimpleSamplerComponentAudioProcessorEditor*> ((*processor)->createEditorIfNeeded()));
    }

    // The editor must be gone before its processor. The listener is removed by hand because host
    // is destroyed earlier than the processor that points to it.
    ~Instance()
    {
        editor.reset();
        runPendingMessages();
        (*processor)->removeListener (&host);
    }

    // Asks the editor anew on each call, because a rebuild of the window replaces the selector.
    zp::PatchSelector& selector() { return *editor->getPatchSelector(); }
    int program() { return (*processor)->getCurrentProgram(); }

    TempFolder folder;
    std::unique_ptr<TestProcessor> processor;
    HostRecorder host;
    std::unique_ptr<SimpleSamplerComponentAudioProcessorEditor> editor;
};

// One layout places the selector itself; the other leaves it out, so the editor puts it in a
// header strip.
const std::string placed = "<UI w='400' h='300'><Element name='CoPatchSelector' x='10' y='50' w='200' h='24' visible='1'/></UI>";
const std::string notPlaced = "<UI w='400' h='300'><Element name='SlGain' x='10' y='50' w='40' h='40' visible='1'/></UI>";
} // namespace

TEST (PatchSelector, TheWindowAndTheHostAgreeOnThePatchBothWays)
{
    for (const auto& ui : { placed, notPlaced })
    {
        SCOPED_TRACE (ui);
        Instance a (ui);
        ASSERT_NE (a.editor->getPatchSelector(), nullptr);
        auto& selector = a.selector();
        EXPECT_EQ (a.program(), 0);
        EXPECT_EQ (selector.getShownName(), "A");

        // From the window: next, the menu, previous (wrapping round); each tells the host.
        struct Step { std::function<void()> act; int program; const char* name; int hostTold; };
        // The steps build on one another, so their order matters. Menu ids start at 1: menuChosen
        // (3) selects program 2, and 0 means that nothing was picked. Next wraps from C to A, and
        // previous from A back to C.
        const Step steps[] = {
            { [&] { selector.getNextButton().triggerClick(); }, 1, "B", 1 },
            { [&] { selector.menuChosen (3); }, 2, "C", 1 },
            { [&] { selector.getNextButton().triggerClick(); }, 0, "A", 1 },
            { [&] { selector.getPreviousButton().triggerClick(); }, 2, "C", 1 },
            { [&] { selector.menuChosen (0); }, 2, "C", 0 },   // a dismissed menu
            { [&] { selector.menuChosen (3); }, 2, "C", 0 },   // the patch already playing
        };

        for (const auto& s : steps)
        {
            a.host.clear();
            s.act();
            // A triggered click is delivered as a message, so nothing has happened until the queue
            // runs.
            runPendingMessages();
            EXPECT_EQ (a.program(), s.program);
            EXPECT_EQ (selector.getShownName(), s.name);
            EXPECT_EQ (a.host.programChanges, s.hostTold);
        }

        const auto menu = selector.createMenu();
        int items = 0;
        // Program 2 is playing after the last step, so only the item with id 3 may be ticked.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++items)
            EXPECT_EQ (it.getItem().isTicked, it.getItem().itemID == 3) << it.getItem().text;
        EXPECT_EQ (items, 3);

        // From the host, on its own thread: the window follows on the message thread only, and
        // the host, which made the change, is not told of it.
        a.host.clear();
        std::thread hostThread ([&] { (*a.processor)->setCurrentProgram (1); });
        // Joining first makes the check certain: the program has already changed, yet the window
        // still shows C until the messages run.
        hostThread.join();
        EXPECT_EQ (selector.getShownName(), "C");
        runPendingMessages();
        EXPECT_EQ (selector.getShownName(), "B");
        EXPECT_EQ (a.host.programChanges, 0);
    }
}

TEST (PatchSelector, WithoutAPlaceInTheLayoutItSitsInAHeaderStripAndSurvivesARebuild)
{
    Instance header (notPlaced);
    auto* selector = header.editor->getPatchSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_TRUE (selector->isVisible());
    EXPECT_EQ (selector->getParentComponent(), &header.editor->getContent());
    // The strip's selector ends at 140 + 260 = 400, the right edge of the layout.
    EXPECT_EQ (selector->getBounds(), juce::Rectangle<int> (140, 0, 260, SimpleSamplerComponentAudioProcessorEditor::headerHeight));
    // A selector in the header strip is not a layout control: it cannot be found by name and is
    // not counted, so SlGain is the only one.
    EXPECT_EQ (header.editor->findControl ("CoPatchSelector"), nullptr);
    EXPECT_EQ (header.editor->getNumControls(), 1);

    Instance inLayout (placed);
    EXPECT_EQ (inLayout.editor->getPatchSelector(), inLayout.editor->findControl ("CoPatchSelector"));
    EXPECT_EQ (inLayout.selector().getBounds(), juce::Rectangle<int> (10, 50, 200, 24));

    // An element without the visible attribute still creates the selector, but hidden.
    Instance hidden ("<UI w='400' h='300'><Element name='CoPatchSelector' x='10' y='50' w='200' h='24'/></UI>");
    ASSERT_NE (hidden.editor->getPatchSelector(), nullptr);
    EXPECT_FALSE (hidden.selector().isVisible());

    // Rel.UI rebuilds the window: the new selector shows the patch chosen before.
    header.selector().step (1);
    (*header.processor)->reloadUi();
    runPendingMessages();
    // The pointer taken at the top of the test belongs to the window before the rebuild, so the
    // selector is fetched again.
    ASSERT_NE (header.editor->getPatchSelector(), nullptr);
    EXPECT_EQ (header.selector().getShownName(), "B");

    // Another instance's window is not moved by this one.
    EXPECT_EQ (inLayout.selector().getShownName(), "A");
    EXPECT_EQ (inLayout.program(), 0);
}

TEST (StatusArea, CountsSoundingVoicesAndListsTheWarningsSinceLoading)
{
    Instance a ("<UI w='400' h='300'><Element name='CoStatus' x='0' y='270' w='400' h='24' visible='1'/></UI>");
    auto* status = dynamic_cast<zp::StatusArea*> (a.editor->findControl ("CoStatus"));
    ASSERT_NE (status, nullptr);
    // Ticks by hand, because the area's text changes only when the editor updates.
    const auto tick = [&] { a.editor->getUpdateTimer().timerCallback(); };

    tick();
    EXPECT_EQ (status->getText(), "Voices 0   Late loads 0");
    EXPECT_EQ (status->getWarningsButton().getButtonText(), "Warnings (0)");
    EXPECT_FALSE (status->getWarningsButton().isEnabled());

    // A note sounds: the count follows the audio thread's last block.
    auto& processor = **a.processor;
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor.processBlock (buffer, midi);
    tick();
    EXPECT_EQ (status->getText(), "Voices 1   Late loads 0");

    // Late loads count from the patch's activation (the voices add to the container's counter).
    processor.getStreamingRuntime().lateLoads += 3;
    tick();
    EXPECT_EQ (status->getText(), "Voices 1   Late loads 3");
    processor.setCurrentProgram (1);
    // The shared counter now stands at 3 + 2 = 5, but the area shows 2, because the 3 from before
    // the patch change no longer count.
    processor.getStreamingRuntime().lateLoads += 2;
    processor.processBlock (buffer, midi);
    tick();
    EXPECT_EQ (status->getText(), "Voices 1   Late loads 2");

    // A reported problem is listed until the configuration is read again.
    processor.reportOutOfMemory();
    tick();
    EXPECT_EQ (status->getWarningsButton().getButtonText(), "Warnings (1)");
    EXPECT_TRUE (status->getWarningsButton().isEnabled());
    EXPECT_EQ (status->getWarningsText(), "Out of memory: Try to free memory and reload");

    // Reading the configuration again empties the warning list, and the next tick shows it.
    processor.reloadPatches();
    runPendingMessages();
    tick();
    EXPECT_EQ (status->getWarningsButton().getButtonText(), "Warnings (0)");
}

TEST (StatusArea, AnInstanceWithoutItsContainerListsWhyAndHasNoStatusUnlessPlaced)
{
    TempFolder empty;
    TestProcessor processor { empty.getFolder() };
    // More warnings may follow, so only the first one's text is checked.
    EXPECT_GE (processor->getNumWarnings(), 1);
    EXPECT_TRUE (processor->copyWarnings()[0].contains ("Could not open bin file"));

    UiConfig config;
    ASSERT_TRUE (zp::parseUiConfig ("<Instrument><UI><Element name='SlGain' visible='1'/></UI></Instrument>", zp::PictureLookup(), config));
    // Declared after the processor and config, so it is destroyed before them. The layout is
    // parsed separately because the empty folder holds none.
    SimpleSamplerComponentAudioProcessorEditor editor (*processor, &config);
    EXPECT_EQ (editor.findControl ("CoStatus"), nullptr);
    EXPECT_EQ (editor.getPatchSelector(), nullptr);   // no patches, no header strip
}
