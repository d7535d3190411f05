/*
 * Tests whether the sounds of the active patch can be heard, by playing a note for each and
 * measuring the peak. run() prepares the processor, gets a key from keyFor() and drives the blocks
 * through render(), first for the held note and then for its release. One audio block and one MIDI
 * buffer serve all calls; render() empties the MIDI buffer after delivery, so events are added
 * just before the call that plays them.
 */
#include "PatchAudition.h"

#include "processor/PluginProcessor.h"

namespace zp
{

namespace
{
/** A key on which the sound plays, outside the key-switch range, or -1. */
int keyFor (const PatchConfig& patch, const SoundConfig& sound)
{
    const auto from = juce::jmax (0, sound.noteRangeFrom), to = juce::jmin (127, sound.noteRangeTo);
    auto isSwitch = [&] (int k) { return k >= patch.keyswitchRangeFromKey && k <= patch.keyswitchRangeToKey; };

    if (sound.centerNote >= from && sound.centerNote <= to && ! isSwitch (sound.centerNote))
        return sound.centerNote;

    // Searches outward from the middle: 60 to 64 is tried as 62, 61, 63, 60, 64. For 60 to 63 it
    // starts at 61 and reaches 63 only at step 4, hence the extra step.
    for (int k = (from + to) / 2, step = 0; step <= to - from + 1; ++step)
    {
        const auto candidate = step % 2 == 0 ? k + step / 2 : k - (step + 1) / 2;

        if (candidate >= from && candidate <= to && ! isSwitch (candidate))
            return candidate;
    }

    return -1;
}

// Runs whole blocks, so the length is rounded up to a multiple of the block size. Blocks that end
// by measureFrom are played but not measured.
float render (SimpleSamplerComponentAudioProcessor& p, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi,
              int numSamples, int measureFrom = 0)
{
    float peak = 0.0f;

    for (int done = 0; done < numSamples; done += block.getNumSamples())
    {
        block.clear();
        p.processBlock (block, midi);
        midi.clear();

        if (done + block.getNumSamples() > measureFrom)
            for (int c = 0; c < block.getNumChannels(); ++c)
                peak = juce::jmax (peak, block.getMagnitude (c, 0, block.getNumSamples()));
    }

    return peak;
}
} // namespace

PatchAudition::Result PatchAudition::run (SimpleSamplerComponentAudioProcessor& processor, double sampleRate, int blockSize)
{
    Result result;
    const auto* patch = processor.getCurrentPatch();

    if (patch == nullptr)
        return result;

    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    auto& params = processor.getPluginParameters();
    const auto rate = (int) sampleRate;

    // A streamed note is held until well into its streamed part; others need only their attack.
    const auto streamedFrames = patch->dfd ? juce::jmax (1024, patch->preloadFrames) + 3 * juce::jmax (1024, patch->loadFrames) : 0;
    const auto hold = juce::jmax (rate * 3 / 10, streamedFrames + rate / 5);
    // With 4096 frames for both preload and load at 44100 Hz, the streamed part is taken as 16384
    // frames, the hold is 25204 and measuring starts at 16384.
    const auto measureFrom = patch->dfd ? hold - rate / 5 : 0;

    for (const auto& sound : patch->sounds)
    {
        const auto key = keyFor (*patch, sound);

        if (key < 0)
        {
            result.silentSounds.add (juce::String (sound.name) + " (no playable key)");
            continue;
        }

        // Set before the note-on, so the note starts in the sound's own set.
        if (params.soundSet != nullptr)
            *params.soundSet = sound.soundSet;

        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        const auto peak = render (processor, block, midi, hold, measureFrom);
        midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

        // Let the release end so the next sound is heard on its own.
        for (int i = 0; i < 20 * rate / blockSize; ++i)
            if (render (processor, block, midi, blockSize) < audibleLevel * 0.01f && i > 2)
                break;

        ++result.soundsPlayed;
        result.peak = juce::jmax (result.peak, peak);

        if (peak < audibleLevel)
            result.silentSounds.add (juce::String (sound.name) + " (key " + juce::String (key) + ")");
    }

    processor.releaseResources();
    return result;
}

} // namespace zp
