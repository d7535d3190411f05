// Saved states arrive from project files that other versions, other plug-ins or a damaged disk
// wrote. Whatever is not one of our states must leave the instance exactly as it was: same
// patch, same parameter values, nothing reported.

#include "support/InstrumentFixture.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Reduces an instance to the bytes a host would save, so one comparison covers whatever the state
// carries.
juce::MemoryBlock stateOf (SimpleSamplerComponentAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Wraps the element the way the framework does, with a correct magic and length, so only its
// content is on trial. Text that does not parse gives an empty block, so malformed text has to go
// through stateChunk.
juce::MemoryBlock xmlBlock (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::XmlDocument doc (xml);

    if (auto e = doc.getDocumentElement())
        juce::AudioProcessor::copyXmlToBinary (*e, block);

    return block;
}


struct StateRestore : ::testing::Test
{
    StateRestore()
    {
        // The container has to be on disk before the processor is built on its folder.
        instrumentFixture::writeContainer (temp.getFolder(),
                                           instrumentFixture::instrumentXml ({ { "First" }, { "Second" } }));
        target = std::make_unique<TestProcessor> (temp.getFolder());
    }

    SimpleSamplerComponentAudioProcessor& instance() { return **target; }

    /** A valid state that differs from the instance's in patch and parameters. */
    juce::MemoryBlock otherState()
    {
        // A second processor on the same folder knows the same patch names, so its state can be
        // applied to the instance under test.
        TestProcessor source (temp.getFolder());
        source->setCurrentProgram (1);

        for (auto* p : source->getParameters())
            p->setValueNotifyingHost (0.25f);

        return stateOf (*source);
    }

    // Declared before the processor, so it is destroyed after it and the folder outlives its user.
    TempFolder temp;
    std::unique_ptr<TestProcessor> target;
};
} // namespace

TEST_F (StateRestore, GarbageAndForeignChunksLeaveTheInstanceAsItWas)
{
    // Taken once and compared after each chunk. The same instance receives them all, so a change
    // made by one is not hidden by a fresh start.
    const auto before = stateOf (instance());
    ASSERT_EQ (target->reports.errors.size(), 0u);

    std::vector<std::pair<std::string, juce::MemoryBlock>> chunks;
    chunks.emplace_back ("nothing", juce::MemoryBlock());
    chunks.emplace_back ("one byte", juce::MemoryBlock (1, true));
    chunks.emplace_back ("header only", stateChunk (0x21324356, 0, ""));
    // The text is a complete element, so only the claimed length is wrong here and in the next
    // chunk. Read as a signed 32-bit number, 0xffffffff would be -1.
    chunks.emplace_back ("length 2^31 - 1", stateChunk (0x21324356, 0x7fffffff, "<MYPLUGINSETTINGS gain=\"0.1\"/>"));
    chunks.emplace_back ("length 2^32 - 1", stateChunk (0x21324356, 0xffffffff, "<MYPLUGINSETTINGS gain=\"0.1\"/>"));
    // 30 is the true length of this text, which leaves the magic as the only foreign part.
    chunks.emplace_back ("another magic", stateChunk (0x12345678, 30, "<MYPLUGINSETTINGS gain=\"0.1\"/>"));
    chunks.emplace_back ("another plug-in's root", xmlBlock ("<OTHERPLUGIN gain=\"0.1\" patch=\"Second\"/>"));
    chunks.emplace_back ("framework parameter tree", xmlBlock ("<PARAMETERS><PARAM id=\"gain\" value=\"0.1\"/></PARAMETERS>"));
    // The root is right but the patch is unknown: the gain beside it must not be applied either.
    chunks.emplace_back ("a patch the instrument lacks", xmlBlock ("<MYPLUGINSETTINGS patch=\"Gone\" gain=\"0.1\"/>"));
    chunks.emplace_back ("text that is not XML", stateChunk (0x21324356, 12, "not xml at 1"));
    // The header claims 40 bytes, the text has 28 and the element is never closed.
    chunks.emplace_back ("unterminated text", stateChunk (0x21324356, 40, "<MYPLUGINSETTINGS gain=\"0.1\""));
    chunks.emplace_back ("invalid UTF-8", stateChunk (0x21324356, 28, "<MYPLUGINSETTINGS patch=\"\xff\xfe\"/>"));
    chunks.emplace_back ("bare text", juce::MemoryBlock ("MYPLUGINSETTINGS", 16));

    {
        // The length is true (100000 x 18 bytes), but no tag is closed: a parser that calls itself
        // per level would be driven 100000 calls deep.
        std::string deep;
        for (int i = 0; i < 100000; ++i) deep += "<MYPLUGINSETTINGS>";
        chunks.emplace_back ("deep nesting", stateChunk (0x21324356, (juce::uint32) deep.size(), deep));
    }

    {
        // The fixed seed gives the same noise on each run, so a failing "noise" number can be
        // reproduced.
        std::mt19937 random (9);
        for (int i = 0; i < 64; ++i)
        {
            juce::MemoryBlock noise ((size_t) (random() % 4096));
            for (size_t b = 0; b < noise.getSize(); ++b)
                noise[b] = (char) random();

            // Half of them with our magic in front, so the length and text checks are reached.
            if (i % 2 == 0 && noise.getSize() >= 8)
            {
                const juce::uint32 magic = 0x21324356;
                // Overwrites bytes 0 to 3 only; the length in bytes 4 to 7 stays random, which is
                // why the block must hold at least 8.
                noise.copyFrom (&magic, 0, 4);
            }

            chunks.emplace_back ("noise " + std::to_string (i), noise);
        }
    }

    for (const auto& [name, chunk] : chunks)
    {
        SCOPED_TRACE (name);
        instance().setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (stateOf (instance()), before);
    }

    // A null pointer with a size, as a careless host might hand over.
    instance().setStateInformation (nullptr, 100);
    EXPECT_EQ (stateOf (instance()), before);
    EXPECT_EQ (target->reports.errors.size(), 0u);
}

TEST_F (StateRestore, EveryTruncationOfAValidStateIsIgnoredAndTheWholeOneApplies)
{
    const auto saved = otherState();
    const auto before = stateOf (instance());

    // The text ends with the element's closing "/>" and a zero byte; every shorter cut loses
    // part of the element.
    for (size_t length = 0; length + 1 < saved.getSize(); ++length)
    {
        // The longest cut is two bytes short of the whole: losing only the zero byte would leave
        // the element complete, so that cut is not tried.
        instance().setStateInformation (saved.getData(), (int) length);

        if (stateOf (instance()) != before)
        {
            ADD_FAILURE() << "a state cut to " << length << " of " << saved.getSize() << " bytes was applied";
            // Once a cut has been applied, later comparisons with the old state would fail as well
            // and say nothing new.
            break;
        }
    }

    // The loop left the instance on its own state, so what follows is the work of this one call.
    // Saving again must give the same bytes, not just the same program.
    instance().setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (instance().getCurrentProgram(), 1);
    EXPECT_EQ (stateOf (instance()), saved);
    EXPECT_EQ (target->reports.errors.size(), 0u);
}

TEST_F (StateRestore, OutOfRangeAndMalformedValuesKeepParametersFinite)
{
    // Bad in different ways: 1e999 is more than a double can hold, nan and inf are words, 12x has
    // a letter behind the number, and the last two are plain finite numbers.
    const auto chunk = xmlBlock ("<MYPLUGINSETTINGS gain=\"1e999\" pan=\"-1e999\" tune=\"nan\""
                                 " releaseT=\"inf\" veloSens=\"12x\" attackT=\"-5\" decayT=\"5\"/>");
    instance().setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (auto* p : instance().getParameters())
    {
        const auto v = p->getValue();
        // getValue is normalised, so 0 to 1 is the full range whatever the parameter's own unit.
        // Which value was kept is left open.
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (64) << " = " << v;
    }
}
