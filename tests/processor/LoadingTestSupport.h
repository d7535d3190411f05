/*
 * Renders a note through the processor and reads parameters and the active patch in a form that
 * tests can compare. The operators at the end let googletest compare and print lists of loading
 * errors.
 */
#pragma once

#include "support/AudioAnalysis.h"
#include "support/InstrumentFixture.h"
#include "support/PendingMessages.h"
#include "support/ProcessorFixture.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <ostream>

namespace loadingTest
{
/** Renders numSamples in blocks with a note-on of the key (if any) at the start of the first. */
inline juce::AudioBuffer<float> playNote (SimpleSamplerComponentAudioProcessor& processor, int key,
                                          int numSamples = 8192, int blockSize = 512)
{
    // Prepares the processor anew on each call, so a test need not do so before playing.
    processor.prepareToPlay (instrumentFixture::sampleRate, blockSize);
    juce::AudioBuffer<float> out (2, numSamples);
    out.clear();

    juce::MidiBuffer midi;

    // Key 0 is a valid MIDI note, so a negative key is what asks for a render without a note.
    if (key >= 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

    testsupport::render (processor, out, 0, numSamples, blockSize, std::move (midi));
    return out;
}

/** The normalised value of every parameter, in host order. */
inline std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());

    return values;
}

// An unknown id records a failure but does not stop the test, so the caller must check for null
// before using the result.
inline juce::AudioProcessorParameter* parameterById (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            if (withId->paramID == id)
                return p;

    ADD_FAILURE() << "no parameter " << id;
    return nullptr;
}

// Gives a missing patch a printable name, so callers can compare without a null check.
inline std::string activePatchName (SimpleSamplerComponentAudioProcessor& processor)
{
    const auto* patch = processor.getCurrentPatch();
    return patch != nullptr ? patch->name : std::string ("<none>");
}
} // namespace loadingTest

inline std::ostream& operator<< (std::ostream& os, const LoadingError& e)
{
    return os << "(\"" << e.title << "\", \"" << e.message << "\")";
}

// Comparing vectors of errors uses this for each pair, which makes the order of reports count too.
inline bool operator== (const LoadingError& a, const LoadingError& b)
{
    return a.title == b.title && a.message == b.message;
}
