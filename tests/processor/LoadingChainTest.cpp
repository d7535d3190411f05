// The loading chain as a host meets it: where the container and its loose override are looked
// for, what the user is told and in which order, and the reload of the patches.

#include "LoadingTestSupport.h"

#include "editor/PluginEditor.h"

#include <functional>

using namespace instrumentFixture;
using loadingTest::activePatchName;

namespace
{
// Must stay equal to the text activePatchName returns for a null patch, since the tests compare
// the two as plain strings.
const std::string none = "<none>";

// Reads the names through the host's program interface, in program order. A processor without
// programs gives an empty list, which the tests treat as a load that left nothing to play.
std::vector<std::string> programNames (SimpleSamplerComponentAudioProcessor& processor)
{
    std::vector<std::string> names;

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        names.push_back (processor.getProgramName (i).toStdString());

    return names;
}

// Builds the path of the loose override beside the container and creates nothing, so each case
// decides whether that path is a file, a folder or absent.
juce::File overrideFile (const TempFolder& folder)
{
    return folder.getChildFile ("Zantor_Perkal.xml");
}

/** A container whose entry sequence has a configuration but no sample directory. */
void writeContainerWithoutSampleDirectory (const juce::File& folder, const std::string& setupXml)
{
    // Each entry is written as name length, name, data length, data; 9 is the byte count of
    // "setup.xml". The closing zero stands where another entry's name length would be, so the
    // sequence ends without a further entry. Both lengths must match the bytes that follow them,
    // or the reader would lose its place.
    juce::MemoryOutputStream out;
    out.writeInt (9);
    out.write ("setup.xml", 9);
    out.writeInt ((int) setupXml.size());
    out.write (setupXml.data(), setupXml.size());
    out.writeInt (0);
    folder.getChildFile ("Zantor_Perkal.bin").replaceWithData (out.getData(), out.getDataSize());
}

// Two names are enough to tell a first patch from a later one, and to see whether an override
// replaces the list or adds to it.
const std::string twoPatches = instrumentXml ({ { "A" }, { "B" } });
} // namespace

// Building the processor on an empty folder already triggers loading, so both reports are there
// before any other call. The vector comparison fixes their order as well as their text.
TEST (LoadingChain, MissingContainerIsReportedThenTheActivationAndThePluginStaysSilent)
{
    TempFolder folder;
    TestProcessor processor (folder.getFolder());

    const auto folderPath = folder.getFolder().getFullPathName();
    const std::vector<LoadingError> expected {
        { folderPath + "/Zantor_Perkal.bin", "Could not open bin file.\n Place Zantor_Perkal.bin into " + folderPath },
        { "SampleBin", "Bin not ready setting patch." },
    };

    EXPECT_EQ (processor.reports.errors, expected);
    EXPECT_EQ (processor->getNumPrograms(), 0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (AudioAnalysis::peak (loadingTest::playNote (*processor, 69)), 0.0f);

    // Drops the two reports from construction, so that the comparison below sees what the reload
    // alone adds: one message, worded differently from the first two.
    processor.reports.errors.clear();
    processor->reloadPatches();
    EXPECT_EQ (processor.reports.errors, (std::vector<LoadingError> { { "SampleBin", "SampleBin is not ready." } }));
}

TEST (LoadingChain, ContainerAndLooseOverride)
{
    // One folder layout and its outcome. The reports are compared exactly and in order; an empty
    // programs list also means that no patch is active and a played note is silent.
    struct Case
    {
        const char* what;
        std::function<void (const TempFolder&)> prepare;
        std::vector<LoadingError> reports;
        std::vector<std::string> programs;
    };

    // The rows cover which source wins and what each failure leaves behind. A failed row expects
    // no programs at all, even when a usable configuration sits in the container.
    const Case cases[] = {
        { "the container's configuration",
          [] (const TempFolder& f) { writeContainer (f.getFolder(), twoPatches); },
          {}, { "A", "B" } },
        { "a loose override replaces the whole configuration",
          [] (const TempFolder& f)
          {
              // Both sources hold valid patches here, so a merge would show up as A, B and X
              // instead of X alone.
              writeContainer (f.getFolder(), twoPatches);
              overrideFile (f).replaceWithText (instrumentXml ({ { "X" } }));
          },
          {}, { "X" } },
        { "the override is read even when the container has no configuration",
          [] (const TempFolder& f)
          {
              writeContainer (f.getFolder(), {});
              overrideFile (f).replaceWithText (instrumentXml ({ { "X" }, { "Y" } }));
          },
          {}, { "X", "Y" } },
        { "a folder named like the override is ignored",
          [] (const TempFolder& f)
          {
              // The path exists but is a directory, so a bare existence check would pick it and
              // lose the container's A and B.
              writeContainer (f.getFolder(), twoPatches);
              overrideFile (f).createDirectory();
          },
          {}, { "A", "B" } },
        { "an override that cannot be read",
          [] (const TempFolder& f)
          {
              // The override exists but is empty. It still takes precedence, so the load fails
              // with a report and does not fall back to the container's A and B.
              writeContainer (f.getFolder(), twoPatches);
              overrideFile (f).replaceWithText ({});
          },
          { { "Config file", "Could not load configuration file." } }, {} },
        { "no configuration anywhere",
          [] (const TempFolder& f) { writeContainer (f.getFolder(), {}); },
          { { "SampleBin", "No configuration available in bin." } }, {} },
        { "a configuration that does not parse",
          [] (const TempFolder& f) { writeContainer (f.getFolder(), "<Instrument><Patches>"); },
          { { "SampleBin", "Could not load patch configuration." } }, {} },
        { "a container without a sample directory",
          [] (const TempFolder& f) { writeContainerWithoutSampleDirectory (f.getFolder(), twoPatches); },
          { { "SampleBin", "Bin not ready." }, { "SampleBin", "Bin not ready setting patch." } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The folder must be filled before the processor is built, because loading happens during
        // construction. Declaring the folder first also means the processor is destroyed while the
        // folder object still exists.
        TempFolder folder;
        c.prepare (folder);
        TestProcessor processor (folder.getFolder());

        EXPECT_EQ (processor.reports.errors, c.reports);
        EXPECT_EQ (programNames (*processor), c.programs);
        // After a successful load the first patch is active without any program change being sent.
        EXPECT_EQ (activePatchName (*processor), c.programs.empty() ? none : c.programs.front());
        // The index is 0 even when nothing was loaded, unlike a reload that loses its patch, which
        // gives -1 in the next test.
        EXPECT_EQ (processor->getCurrentProgram(), 0);

        const auto played = AudioAnalysis::peak (loadingTest::playNote (*processor, 69));

        if (c.programs.empty())
            EXPECT_EQ (played, 0.0f);
        else
            EXPECT_GT (played, 0.1f);
    }
}

// Loads from the container, selects a program, then puts an override in place and reloads. The
// active patch is looked up again by name, not by index; if that fails, no patch is active and the
// program index is -1.
TEST (LoadingChain, ReloadKeepsTheActivePatchByNameOrLeavesNone)
{
    // The field before is the container's patch list and program the index selected from it; the
    // remaining fields describe the override and the state after the reload.
    struct Case
    {
        const char* what;
        std::vector<Patch> before;
        int program;
        std::function<void (const juce::File&)> writeOverride;
        std::string activeAfter;
        int programAfter;
        std::vector<LoadingError> reports;
    };

    // The returned function holds its own copy of the patches, because the parameter is gone by
    // the time the test loop calls it.
    const auto overrideWith = [] (std::vector<Patch> patches)
    {
        return [patches] (const juce::File& f) { f.replaceWithText (instrumentXml (patches)); };
    };

    // In the first row B moves from index 1 to index 2, so keeping the old index would select Y.
    // In the last row the new list does contain a patch named "", so a reload that used an empty
    // string for the missing active name would match it and give program 0 instead of -1.
    const Case cases[] = {
        { "the same name at another index", { { "A" }, { "B" } }, 1, overrideWith ({ { "X" }, { "Y" }, { "B" } }), "B", 2, {} },
        { "the name is gone", { { "A" }, { "B" } }, 1, overrideWith ({ { "X" }, { "Y" } }), none, -1, {} },
        { "the new configuration does not parse", { { "A" }, { "B" } }, 0,
          [] (const juce::File& f) { f.replaceWithText ("<Instrument>"); }, none, -1,
          { { "SampleBin", "Could not load patch configuration." } } },
        { "the override cannot be read", { { "A" }, { "B" } }, 0,
          [] (const juce::File& f) { f.replaceWithText ({}); }, none, -1,
          { { "Config file", "Could not load configuration file." } } },
        { "no patch was active: a patch with an empty name is not taken for it",
          { { "broken", 0.05f, 0.0f, "<Sound name=\"broken\" noteRangeFrom=\"0\" noteRangeTo=\"127\"/>" }, { "" } }, 0,
          overrideWith ({ { "" } }), none, -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        writeContainer (folder.getFolder(), instrumentXml (c.before));
        TestProcessor processor (folder.getFolder());
        processor->setCurrentProgram (c.program);

        // The caller owns the editor that createEditorIfNeeded returns. The cast to a reference
        // throws if it is of another type, so no null check is needed after it.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        auto& ourEditor = dynamic_cast<SimpleSamplerComponentAudioProcessorEditor&> (*editor);
        // Runs the pending messages before looking, since the editor learns of a patch change
        // through the message loop and would otherwise still show the old one.
        const auto shownName = [&ourEditor]
        {
            runPendingMessages();
            const auto* shown = ourEditor.getCurrentPatch();
            return shown != nullptr ? shown->name : none;
        };
        // Editor and processor must agree before the reload, otherwise the later comparison would
        // say nothing about it.
        ASSERT_EQ (shownName(), activePatchName (*processor));

        // Written only now, after the processor has loaded the container's list, so the reload is
        // the first to find the override.
        c.writeOverride (overrideFile (folder));
        processor.reports.errors.clear();
        processor->reloadPatches();

        EXPECT_EQ (processor.reports.errors, c.reports);
        EXPECT_EQ (activePatchName (*processor), c.activeAfter);
        EXPECT_EQ (processor->getCurrentProgram(), c.programAfter);

        // The editor keeps its own copy, and follows the reload once the message loop runs.
        if (c.activeAfter != none)
            EXPECT_EQ (shownName(), c.activeAfter);

        const auto played = AudioAnalysis::peak (loadingTest::playNote (*processor, 69));

        if (c.activeAfter == none)
            EXPECT_EQ (played, 0.0f);
        else
            EXPECT_GT (played, 0.1f);

        // JUCE expects an editor to be deleted while its processor still exists.
        editor.reset();
    }
}
