/*
 * Turns an instrument into a running processor and records what it plays. The container is written
 * to disk before the processor is built on its folder, and preparation comes last in the
 * constructor. Key, wheel and controller calls only queue MIDI; nothing sounds until a wait
 * renders, and that render takes the whole queue.
 */
#include "PlayingHarness.h"
#include "Rendering.h"

const juce::File& PlayingHarness::writeContainer (const TempFolder& folder, const zp::SampleBinWriter& container,
                                                  const std::string& xml)
{
    // The setup text goes into a copy, so a test can reuse its own writer for further harnesses.
    auto withSetup = container;
    withSetup.addEntry ("setup.xml", xml);
    const auto written = withSetup.writeTo (folder.getChildFile ("Zantor_Perkal.bin"));
    jassert (written);
    juce::ignoreUnused (written);
    return folder.getFolder();
}

PlayingHarness::PlayingHarness (const zp::SampleBinWriter& container, const std::string& instrumentXml,
                                double sampleRate, int blockSizeToUse, int numOutputChannels)
    : proc (writeContainer (temp, container, instrumentXml)),
      rate (sampleRate),
      blockSize (blockSizeToUse),
      recorded (numOutputChannels, 0)
{
    // The layout is set before prepareToPlay, so the processor is prepared for the one channel
    // that recorded holds.
    if (numOutputChannels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        proc->setBusesLayout (mono);
    }

    proc->setRateAndBufferSizeDetails (rate, blockSize);
    proc->prepareToPlay (rate, blockSize);
}

PlayingHarness::~PlayingHarness()
{
    proc->releaseResources();
}

PlayingHarness& PlayingHarness::message (const juce::MidiMessage& m)
{
    pending.addEvent (m, 0);
    return *this;
}

PlayingHarness& PlayingHarness::press (int key, int velocity, int channel)
{
    return message (juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity));
}

PlayingHarness& PlayingHarness::release (int key, int channel)
{
    return message (juce::MidiMessage::noteOff (channel, key));
}

PlayingHarness& PlayingHarness::wheel (int value, int channel)
{
    return message (juce::MidiMessage::pitchWheel (channel, value));
}

PlayingHarness& PlayingHarness::controller (int number, int value, int channel)
{
    return message (juce::MidiMessage::controllerEvent (channel, number, value));
}

PlayingHarness& PlayingHarness::wait (double seconds)
{
    return waitSamples ((int) std::lround (seconds * rate));
}

PlayingHarness& PlayingHarness::waitSamples (int numSamples)
{
    // Growing keeps the audio so far and clears the new part.
    recorded.setSize (recorded.getNumChannels(), recordedSamples + numSamples, true, true);

    // Swapping with an empty buffer leaves pending empty, so no event is sent twice by the next
    // wait.
    juce::MidiBuffer midi;
    midi.swapWith (pending);
    testsupport::render (*proc, recorded, recordedSamples, numSamples, blockSize, std::move (midi));

    recordedSamples += numSamples;
    return *this;
}
