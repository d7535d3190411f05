/*
 * Checks how the processor looks to a host when its folder holds no instrument: its fixed
 * properties, the bus layouts it accepts, silent blocks, program queries and the module folder.
 * Each test gets a fresh temporary folder and a processor built on it, so nothing carries over
 * between tests. Tests that render call prepareToPlay before processBlock, as a host does.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
class ProcessorShell : public ::testing::Test
{
protected:
    // The folder is declared first because the processor is constructed from it; members are
    // destroyed in reverse, so the folder also outlives the processor.
    TempFolder folder;
    TestProcessor processor { folder.getFolder() };
};

// Samples must be exactly zero, with no tolerance. A buffer without channels counts as silent.
bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (buffer.getMagnitude (ch, 0, buffer.getNumSamples()) != 0.0f)
            return false;

    return true;
}
} // namespace

TEST_F (ProcessorShell, HostVisibleProperties)
{
    EXPECT_EQ (processor->getName(), "Zantor_Perkal");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_FALSE (processor->supportsDoublePrecisionProcessing());
}

TEST_F (ProcessorShell, AcceptsMonoAndStereoOutputsOnly)
{
    struct Case { juce::AudioChannelSet set; bool accepted; };
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted) << c.set.getDescription();
    }
}

TEST_F (ProcessorShell, ABlockWithMidiAndNoPatchIsSilent)
{
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // The wheel's centre is 8192, so 12000 is a real bend that has to be handled without a patch.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 10);

    processor->processBlock (buffer, midi);
    EXPECT_TRUE (isSilent (buffer));

    // The processor reports no double precision support, yet a call to that overload must still
    // leave a cleared buffer silent.
    juce::AudioBuffer<double> doubles (2, 512);
    doubles.clear();
    processor->processBlock (doubles, midi);
    EXPECT_EQ (doubles.getMagnitude (0, 0, 512), 0.0);
}

TEST_F (ProcessorShell, AKeyPressedOnTheSharedKeyboardArrivesInTheNextBlocksMidi)
{
    processor->prepareToPlay (44100.0, 256);
    processor->getKeyboardState().noteOn (1, 64, 0.8f);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    // The MIDI buffer went in empty, so a note found here can only come from the keyboard state.
    // Counting instead of searching also catches a key that is delivered twice.
    int notesOn = 0;
    for (const auto metadata : midi)
    {
        const auto m = metadata.getMessage();
        if (m.isNoteOn() && m.getNoteNumber() == 64)
            ++notesOn;
    }
    EXPECT_EQ (notesOn, 1);
}

TEST_F (ProcessorShell, WithoutPatchesTheHostStillGetsAProgramIndexAndEmptyNames)
{
    // With zero programs the current index is still 0, not -1, and names asked for on either side
    // of the range come back empty.
    EXPECT_EQ (processor->getNumPrograms(), 0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (-1), juce::String());
    EXPECT_EQ (processor->getProgramName (5), juce::String());
}

TEST_F (ProcessorShell, ModuleFolderIsTheFolderOfTheRunningBinary)
{
    const auto folder = SimpleSamplerComponentAudioProcessor::getModuleFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::currentExecutableFile).isAChildOf (folder));
}
