/*
 * The tests write an instrument container into a temporary folder, start a processor on that
 * folder, and check the user interface it loads at start-up and on reload. An XML or PNG file
 * beside the container, with the same base name, is used in place of the packed one. Files meant
 * for start-up must therefore be written before the processor is made, and files meant for a
 * reload after it. Errors are read back from the processor's collected reports.
 */
#include "EditorTestSupport.h"

#include "editor/PluginEditor.h"
#include "samplebin/SampleBinWriter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using editortest::runPendingMessages;

namespace
{
juce::MemoryBlock pngOf (juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 32, 16, false);
    image.clear (image.getBounds(), colour);
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The stream grows the block ahead of what it writes; flushing trims it to the length of the
    // PNG before it is returned.
    out.flush();
    return block;
}

// Everything but the user interface is fixed, so two configurations in a test differ only in ui.
// The sound plays the sample "tone", which writeContainer packs, and the patch covers keys 36 to
// 96.
std::string configuration (const std::string& ui)
{
    return "<Instrument><Sounds><Sound name='s'><SoundElement sample='tone'/></Sound></Sounds>"
           "<Patches><Patch name='P' rangeFromKey='36' rangeToKey='96'><Sounds><Sound name='s'/></Sounds></Patch></Patches>"
           + ui + "</Instrument>";
}

class UiLoading : public ::testing::Test
{
protected:
    // Returns void because the ASSERT macros need a function without a return value.
    void writeContainer (const std::string& ui)
    {
        zp::SampleBinWriter writer;
        writer.addEntry ("setup.xml", configuration (ui));
        writer.addEntry ("background.png", pngOf (juce::Colours::red));
        writer.addSample ("tone", 44100, 16, std::vector<float> (1000, 0.25f));
        ASSERT_TRUE (writer.writeTo (folder.getChildFile ("Zantor_Perkal.bin")));
    }

    void writeOverride (const std::string& ui)
    {
        ASSERT_TRUE (folder.getChildFile ("Zantor_Perkal.xml").replaceWithText (configuration (ui)));
    }

    // The fixture keeps ownership; the returned pointer is good until TearDown and null if the
    // editor is of another type. Call it once per test: createEditorIfNeeded returns an editor
    // that already exists, which reset would then delete.
    SimpleSamplerComponentAudioProcessorEditor* openEditor()
    {
        editor.reset (processor->processor->createEditorIfNeeded());
        return dynamic_cast<SimpleSamplerComponentAudioProcessorEditor*> (editor.get());
    }

    void TearDown() override
    {
        // The editor must go before its processor, and messages it leaves behind run while the
        // processor and the folder still exist.
        editor.reset();
        runPendingMessages();
    }

    std::vector<juce::String> messages() const
    {
        std::vector<juce::String> m;
        for (const auto& e : processor->reports.errors)
            m.push_back (e.title + ": " + e.message);
        return m;
    }

    // Members are destroyed in reverse order, so the folder outlasts the processor working in it.
    TempFolder folder;
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

const std::string startUi = "<UI w='300' h='200' showReloadUIButton='1'><Element name='SlGain' visible='1'/></UI>";
} // namespace

TEST_F (UiLoading, StartUpReadsTheUserInterfaceAndTheBackgroundOverride)
{
    writeContainer (startUi);
    ASSERT_TRUE (folder.getChildFile ("Zantor_Perkal.png").replaceWithData (pngOf (juce::Colours::blue).getData(),
                                                                             pngOf (juce::Colours::blue).getSize()));
    processor = std::make_unique<TestProcessor> (folder.getFolder());
    EXPECT_TRUE (processor->reports.errors.empty()) << (messages().empty() ? "" : messages().front());

    auto& ui = (*processor)->getUiConfig();
    EXPECT_EQ (ui.width, 300);
    EXPECT_NE (ui.findElement ("SlGain"), nullptr);
    // Red is packed in the container and blue lies beside it, so the pixel tells which image was
    // taken.
    EXPECT_EQ ((*processor)->getSampleBin().getBackgroundImage().getPixelAt (3, 3), juce::Colours::blue);

    auto* e = openEditor();
    // Comparing addresses shows that the editor draws the container's own image and not a copy.
    EXPECT_EQ (e->background, &(*processor)->getSampleBin().getBackgroundImage());
    EXPECT_NE (e->findControl ("SlGain"), nullptr);
}

TEST_F (UiLoading, RelUiRebuildsFromTheEditedFileAndKeepsTheWindowSize)
{
    writeContainer (startUi);
    processor = std::make_unique<TestProcessor> (folder.getFolder());
    auto* e = openEditor();
    ASSERT_NE (e->getReloadUiButton(), nullptr);
    ASSERT_FALSE ((*processor)->getInstrumentConfig().patches.empty());
    e->setCurrentPatch (&(*processor)->getInstrumentConfig().patches.front());

    // The first interface had no keyboard, so the key range checked below can only have been set
    // during the rebuild.
    writeOverride ("<UI w='500' h='400' showReloadUIButton='1'><Element name='SlPan' visible='1'/>"
                   "<Element name='CoMidiKeyboard' x='0' y='0' w='300' h='60' visible='1'/></UI>");
    e->buttonClicked (e->getReloadUiButton());

    EXPECT_TRUE (processor->reports.errors.empty()) << (messages().empty() ? "" : messages().front());
    EXPECT_EQ (e->findControl ("SlGain"), nullptr);
    EXPECT_NE (e->findControl ("SlPan"), nullptr);
    EXPECT_EQ (e->getWidth(), 300);
    EXPECT_EQ (e->getHeight(), 200);
    EXPECT_EQ ((*processor)->getUiConfig().width, 500);
    ASSERT_NE (e->getKeyboard(), nullptr);
    EXPECT_TRUE (e->getKeyboard()->isInPlayRange (36));   // the patch shows again after the rebuild
}

TEST_F (UiLoading, AFailedReloadIsReportedAndLeavesTheReloadButtons)
{
    writeContainer (startUi);
    processor = std::make_unique<TestProcessor> (folder.getFolder());
    auto* e = openEditor();

    // This is well-formed XML with a different root element, so the reload fails on content and
    // not on syntax.
    ASSERT_TRUE (folder.getChildFile ("Zantor_Perkal.xml").replaceWithText ("<NotAnInstrument/>"));
    e->buttonClicked (e->getReloadUiButton());

    EXPECT_EQ (messages(), std::vector<juce::String> { "SampleBin: Could not load ui configuration." });
    // A failed reload empties the interface; the previous one is not kept.
    EXPECT_TRUE ((*processor)->getUiConfig().elements.empty());
    EXPECT_EQ (e->getNumControls(), 0);
    ASSERT_NE (e->getReloadUiButton(), nullptr);   // the user can fix the file and try again
    EXPECT_TRUE (e->getReloadUiButton()->isVisible());

    writeOverride (startUi);
    e->buttonClicked (e->getReloadUiButton());
    // Still the one error from the failed attempt: the second reload added none.
    EXPECT_EQ (processor->reports.errors.size(), 1u);
    EXPECT_NE (e->findControl ("SlGain"), nullptr);
}

TEST_F (UiLoading, ReloadNeedsAReadyContainerAndDoesNothingWithoutAnEditor)
{
    processor = std::make_unique<TestProcessor> (folder.getFolder());   // no container
    // Drops whatever start-up reported, so that only the message from reloadUi is compared.
    processor->reports.errors.clear();
    (*processor)->reloadUi();
    EXPECT_EQ (messages(), std::vector<juce::String> { "SampleBin: SampleBin is not ready." });

    writeContainer (startUi);
    processor = std::make_unique<TestProcessor> (folder.getFolder());
    // Written after start-up, so a width of 999 could only come from reloadUi; 300 shows that it
    // left the configuration alone.
    writeOverride ("<UI w='999'/>");
    (*processor)->reloadUi();
    EXPECT_EQ ((*processor)->getUiConfig().width, 300);
    EXPECT_TRUE (processor->reports.errors.empty());
}
