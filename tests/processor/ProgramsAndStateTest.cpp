// Programs and the saved state: what a host lists, saves into its projects and hands back,
// including blocks that are damaged or were never ours.

#include "LoadingTestSupport.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

using namespace instrumentFixture;
using loadingTest::activePatchName;
using loadingTest::parameterById;
using loadingTest::parameterValues;

namespace
{
// Wraps the text in a header with the expected magic number and the true length, so a test using
// it exercises the parsing of the text and not the header checks.
juce::MemoryBlock stateBlock (const std::string& text)
{
    return stateChunk (0x21324356, (juce::uint32) text.size(), text);
}

void restore (SimpleSamplerComponentAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Drops the 8 header bytes and the terminating zero, 9 bytes in all. A block of 9 bytes or fewer
// has no text and gives an empty string, which also keeps the subtraction from wrapping around.
std::string textOf (const juce::MemoryBlock& block)
{
    return block.getSize() > 9 ? std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9) : std::string();
}

// The value is the host's 0..1 form, not the parameter's own unit, and it takes the notifying path
// that a host or an editor would use.
void setNormalised (juce::AudioProcessor& processor, const char* id, float value)
{
    parameterById (processor, id)->setValueNotifyingHost (value);
}

// Program 0 is B, so a fresh instance starts on B; A differs in its envelope.
const std::vector<Patch> patchesBA { { "B", 1.0f, 0.0f }, { "A", 0.5f, 0.2f } };

/** A processor on a container of the given patches, its reports recorded. */
struct Instance
{
    explicit Instance (const std::vector<Patch>& patches)
    {
        // The container has to be in the folder before the processor is constructed on it.
        writeContainer (folder.getFolder(), instrumentXml (patches));
        processor = std::make_unique<TestProcessor> (folder.getFolder());
    }

    SimpleSamplerComponentAudioProcessor& operator*() { return **processor; }
    SimpleSamplerComponentAudioProcessor* operator->() { return processor->processor.get(); }
    std::vector<LoadingError>& reports() { return processor->reports.errors; }

    // Declared before the processor so that it is destroyed after it.
    TempFolder folder;
    std::unique_ptr<TestProcessor> processor;
};
} // namespace

TEST (Programs, NamesIndicesAndTheSoundSetReset)
{
    Instance instance ({ { "A" }, { "B" }, { "R&B" } });
    auto& p = *instance;

    EXPECT_EQ (p.getNumPrograms(), 3);
    EXPECT_EQ (p.getProgramName (2), "R&B");
    EXPECT_EQ (p.getProgramName (-1), juce::String());
    EXPECT_EQ (p.getProgramName (3), juce::String());

    // Renaming is accepted as a call but has no effect, since the names belong to the instrument.
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "A");

    // Choosing the program that is already current does nothing, not even resetting the sound set.
    *p.getPluginParameters().soundSet = 3;
    p.setCurrentProgram (0);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getPluginParameters().soundSet->get(), 3);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    p.setCurrentProgram (1);
    EXPECT_EQ (activePatchName (p), "B");
    // A real change of program resets the sound set, in contrast to the two calls above that left
    // it at 3.
    EXPECT_EQ (p.getPluginParameters().soundSet->get(), 0);

    // An index past the patches leaves none active but is recorded.
    p.setCurrentProgram (7);
    EXPECT_EQ (activePatchName (p), "<none>");
    EXPECT_EQ (p.getCurrentProgram(), 7);
    EXPECT_EQ (AudioAnalysis::peak (loadingTest::playNote (p, 69)), 0.0f);
    EXPECT_TRUE (instance.reports().empty());
}

TEST (State, TheBlockOfAnInstanceWithoutAPatchHoldsEveryParameterInHostOrder)
{
    // The expected numbers below come from the C library in its own locale.
    std::setlocale (LC_NUMERIC, "C");

    TempFolder folder;
    TestProcessor processor (folder.getFolder());
    // Without a patch the text must start directly with the parameters, so the expected string
    // below has no patch attribute.
    ASSERT_EQ (processor->getCurrentPatch(), nullptr);
    // 0.123 has no exact float form. The saved text therefore shows the digits of the nearest
    // float, 0.1230000033974647522, which proves that enough digits are written to restore the
    // same value.
    setNormalised (*processor, "releaseT", 0.123f);

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    std::string text = "<MYPLUGINSETTINGS";

    for (auto* parameter : processor->getParameters())
    {
        char number[64];
        std::snprintf (number, sizeof (number), "%.20g", (double) parameter->getValue());
        text += " " + dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID.toStdString() + "=\"" + number + "\"";
    }

    text += "/>";

    // The magic number and the text length are spelled out byte by byte, lowest byte first, so the
    // expectation does not depend on the byte order of the machine. The length leaves out the
    // terminating zero that is appended after the text.
    const unsigned char header[] = { 0x56, 0x43, 0x32, 0x21,
                                     (unsigned char) (text.size() & 0xff), (unsigned char) ((text.size() >> 8) & 0xff),
                                     (unsigned char) ((text.size() >> 16) & 0xff), (unsigned char) (text.size() >> 24) };
    std::string expected (reinterpret_cast<const char*> (header), sizeof (header));
    expected += text;
    expected += '\0';

    EXPECT_EQ (std::string (static_cast<const char*> (block.getData()), block.getSize()), expected);

    const auto written = textOf (block);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ (written.rfind ("<MYPLUGINSETTINGS gain=\"0.0630957", 0), 0u);
    EXPECT_NE (written.find (" pan=\"0.5\" "), std::string::npos);
    EXPECT_NE (written.find (" releaseT=\"0.1230000033974647522\" "), std::string::npos);
    EXPECT_EQ (written.find ("patch="), std::string::npos);
}

TEST (State, NumbersDoNotFollowTheHostsLocale)
{
    const char* const commaLocales[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" };
    const char* chosen = nullptr;

    // setlocale returns null for a locale that is not installed and then changes nothing, so the
    // loop ends at the first one that took effect and the skip below leaves no foreign locale
    // behind.
    for (auto* name : commaLocales)
        if ((chosen = std::setlocale (LC_NUMERIC, name)) != nullptr)
            break;

    if (chosen == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";

    TempFolder folder;
    TestProcessor processor (folder.getFolder());
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    // The locale belongs to the whole process, so it is put back before the check to keep a
    // failure from affecting later tests.
    std::setlocale (LC_NUMERIC, "C");

    EXPECT_NE (textOf (block).find (" pan=\"0.5\" "), std::string::npos);
}

TEST (State, ThePatchNameComesFirstEscapedAndFindsItsPatchAgain)
{
    // The name combines the characters XML must escape with an é given as its two UTF-8 bytes. In
    // the saved text that letter appears as the single character reference 233, so bytes and code
    // point must not be confused.
    const std::string name = "R&B \"Live\" <1> \xc3\xa9";
    Instance saved ({ { "A" }, { name } });
    saved->setCurrentProgram (1);
    ASSERT_EQ (activePatchName (*saved), name);

    juce::MemoryBlock block;
    saved->getStateInformation (block);
    EXPECT_EQ (textOf (block).rfind ("<MYPLUGINSETTINGS patch=\"R&amp;B &quot;Live&quot; &lt;1&gt; &#233;\" gain=\"", 0), 0u);

    // The named patch is program 1 here while a fresh instance starts on program 0, so ending on
    // it shows that the escaped name was read back and matched.
    Instance fresh ({ { "A" }, { name } });
    restore (*fresh, block);
    EXPECT_EQ (activePatchName (*fresh), name);
    EXPECT_EQ (fresh->getCurrentProgram(), 1);
}

TEST (State, ConcurrentStateTakenWhileAProgramChangeBuildsNamesTheChosenPatch)
{
    // A program change builds its patch with nothing published, for seconds on a large
    // instrument; a host listener holds it at its parameter writes, as a slow build would.
    struct HoldingHost : public juce::AudioProcessorListener
    {
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            // Only the first parameter write waits. The exchange lets every later write of the
            // same program change pass, so one signal is enough to finish it.
            if (! inside.exchange (true))
                letGo.wait();
        }

        std::atomic<bool> inside { false };
        juce::WaitableEvent letGo;
    };

    Instance instance (patchesBA);
    ASSERT_EQ (activePatchName (*instance), "B");
    HoldingHost host;
    instance->addListener (&host);

    std::thread programChange ([&] { instance->setCurrentProgram (1); });

    while (! host.inside)
        std::this_thread::yield();

    // The host saves its project meanwhile, from another thread.
    juce::MemoryBlock block;
    // This must return while the program change is still blocked; if saving waited for the change,
    // the test would hang here, because the signal comes only afterwards.
    instance->getStateInformation (block);
    EXPECT_EQ (activePatchName (*instance), "<none>") << "taken while the patch was still being built";

    host.letGo.signal();
    programChange.join();
    // The listener lives on this stack frame and is removed only after the join, when no thread
    // can still be inside it.
    instance->removeListener (&host);
    ASSERT_EQ (activePatchName (*instance), "A");

    EXPECT_EQ (textOf (block).rfind ("<MYPLUGINSETTINGS patch=\"A\" ", 0), 0u) << textOf (block).substr (0, 60);

    // The project reopens on the chosen patch.
    Instance reopened (patchesBA);
    restore (*reopened, block);
    EXPECT_EQ (activePatchName (*reopened), "A");
    EXPECT_EQ (reopened->getCurrentProgram(), 1);
}

TEST (State, AChangedReleaseOnPatchAComesBackInAFreshInstanceOnPatchB)
{
    Instance saved (patchesBA);
    saved->setCurrentProgram (1);
    ASSERT_EQ (activePatchName (*saved), "A");
    // The normalised 0.0125 reads back as 0.25 in the parameter's own unit, which is what the
    // restored instance is checked for.
    setNormalised (*saved, "releaseT", 0.0125f);
    setNormalised (*saved, "soundSet", 2.0f / 127.0f);

    juce::MemoryBlock block;
    saved->getStateInformation (block);

    Instance fresh (patchesBA);
    ASSERT_EQ (activePatchName (*fresh), "B");
    restore (*fresh, block);

    EXPECT_EQ (activePatchName (*fresh), "A");
    EXPECT_EQ (fresh->getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ (fresh->getPluginParameters().releaseT->get(), 0.25f);
    // Order matters in the restore: switching to A resets the sound set to 0, so the saved
    // parameters have to be applied after the switch for 2 to survive.
    EXPECT_EQ (fresh->getPluginParameters().soundSet->get(), 2);   // the saved value wins over the program change
    EXPECT_EQ (parameterValues (*fresh), parameterValues (*saved));
    EXPECT_TRUE (fresh.reports().empty());

    // Sound set 2 has no sounds in this instrument; back on set 0 the restored patch plays.
    *fresh->getPluginParameters().soundSet = 0;
    EXPECT_GT (AudioAnalysis::peak (loadingTest::playNote (*fresh, 69)), 0.1f);
}

TEST (State, RestoreEdgeCases)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string patchAfter;
        std::map<std::string, float> changes;   // normalised values expected to differ from the reference
    };

    // In the first case the releaseT and gain values must be dropped together with the unknown
    // patch. In the last, 2.5 is limited to 1 and -3 to 0, spaces around 0.25 and the form +5e-1
    // are accepted, and 1e999, the empty text and 0.5x leave their parameters alone.
    const Case cases[] = {
        { "a patch this instrument does not have changes nothing",
          R"(<MYPLUGINSETTINGS patch="Gone" releaseT="0.9" gain="0"/>)", "B", {} },
        { "without a patch only the parameters apply",
          R"(<MYPLUGINSETTINGS releaseT="0.9"/>)", "B", { { "releaseT", 0.9f } } },
        { "the named patch is chosen, missing parameters keep their values after the switch",
          R"(<MYPLUGINSETTINGS patch="A" releaseT="0.9"/>)", "A", { { "releaseT", 0.9f } } },
        { "naming the active patch applies only the parameters",
          R"(<MYPLUGINSETTINGS patch="B" releaseT="0.9"/>)", "B", { { "releaseT", 0.9f } } },
        { "values that are not finite numbers are skipped, others kept to 0..1",
          R"(<MYPLUGINSETTINGS releaseT="nan" attackT="inf" offsetT="-inf" holdT="abc" decayT="1e999" bevel="" )"
          R"(pan="0.5x" gain="2.5" tune="-3" veloSens=" 0.25 " sustainDb="+5e-1" kg0Pan="0.75"/>)",
          "B", { { "gain", 1.0f }, { "tune", 0.0f }, { "veloSens", 0.25f }, { "sustainDb", 0.5f }, { "kg0Pan", 0.75f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The user has moved the attack and chosen a sound set on B; both show whether a patch
        // activation or a program change happened.
        const auto adjust = [] (SimpleSamplerComponentAudioProcessor& p)
        {
            setNormalised (p, "attackT", 0.3f);
            setNormalised (p, "soundSet", 2.0f / 127.0f);
        };

        Instance instance (patchesBA);
        adjust (*instance);

        // The reference goes through the same adjustments and, where needed, an ordinary program
        // change. The restored instance must match it in every parameter except the listed
        // changes, so side effects show up as well.
        Instance reference (patchesBA);
        adjust (*reference);

        if (c.patchAfter == "A")
            reference->setCurrentProgram (1);

        auto expected = parameterValues (*reference);

        for (const auto& [id, value] : c.changes)
        {
            const auto index = parameterById (*reference, id)->getParameterIndex();
            // If the reference already had the value, the case would pass even when the restore
            // ignored it.
            ASSERT_NE (expected[(size_t) index], value) << id << " would not show a change";
            expected[(size_t) index] = value;
        }

        restore (*instance, stateBlock (c.text));

        EXPECT_EQ (activePatchName (*instance), c.patchAfter);
        EXPECT_EQ (parameterValues (*instance), expected);
        EXPECT_TRUE (instance.reports().empty());
    }
}

TEST (State, BlocksThatAreNotOursAreIgnoredSilently)
{
    // The good block is saved on A while each tested instance starts on B, so a block accepted by
    // mistake would show as a change of patch.
    Instance saved (patchesBA);
    saved->setCurrentProgram (1);
    juce::MemoryBlock good;
    saved->getStateInformation (good);
    const auto goodText = textOf (good);

    // The text is well formed and carries a release value, so only its 200000 levels of nesting
    // speak against it. A parser that recursed once per level could run out of stack.
    std::string deep = "<MYPLUGINSETTINGS releaseT=\"0.9\">";
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    deep += "</MYPLUGINSETTINGS>";

    struct Case { std::string what; juce::MemoryBlock block; };
    // The zero-length case carries complete text that its header denies, and 0x80000000 turns
    // negative when read as a signed 32-bit number. Neither may lead to the text being used.
    std::vector<Case> cases {
        { "empty", {} },
        { "header only", stateChunk (0x21324356, 0, {}) },
        { "another magic", stateChunk (0x21324357, (juce::uint32) goodText.size(), goodText) },
        { "zero length", stateChunk (0x21324356, 0, goodText) },
        { "negative length", stateChunk (0x21324356, 0x80000000u, goodText) },
        { "another element", stateBlock (R"(<OTHERSETTINGS patch="A" releaseT="0.9"/>)") },
        { "our tag in other letter case", stateBlock (R"(<myPluginSettings patch="A" releaseT="0.9"/>)") },
        { "not XML", stateBlock ("patch=A releaseT=0.9") },
        { "not UTF-8", stateBlock ("<MYPLUGINSETTINGS patch=\"A\xff\xfe\" releaseT=\"0.9\"/>") },
        { "nested far too deep", stateBlock (deep) },
    };

    // Cut anywhere inside the text, with the length still claiming all of it.
    for (size_t size = 9; size < good.getSize() - 1; size += 61)
    {
        // Sizes run 9, 70, 131 and so on, so the cuts fall inside names, values and escapes alike.
        // The copied header still states the full length, which must not cause a read past the
        // end.
        juce::MemoryBlock cut (good.getData(), size);
        cases.push_back ({ "cut to " + std::to_string (size) + " bytes", cut });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Instance instance (patchesBA);
        // Moving the attack away from the patch's value makes a reactivation of B visible, which
        // the patch name alone would not show.
        setNormalised (*instance, "attackT", 0.3f);
        const auto before = parameterValues (*instance);

        instance->setStateInformation (c.block.getData(), (int) c.block.getSize());

        EXPECT_EQ (activePatchName (*instance), "B");
        EXPECT_EQ (parameterValues (*instance), before);
        EXPECT_TRUE (instance.reports().empty());
    }
}
