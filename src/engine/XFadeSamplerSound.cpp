/*
 * Turns one configured sound into layers that voices can play. The constructor resolves each
 * sample name through the container and keeps pointers to the entries it finds, with any loops
 * held in a parallel list. A new note then asks each layer for a sample, and the round-robin
 * position lives in the layer, so successive notes advance it together.
 */
#include "XFadeSamplerSound.h"

#include "EngineSettings.h"
#include "RoundRobinRandom.h"
#include "SampleLoop.h"

#include "samplebin/SampleBin.h"

#include <cmath>

SampleEntry* SoundLayer::pickSample() noexcept
{
    const auto n = (int) sampleEntries.size();

    if (n == 0)
        return nullptr;

    switch (roundRobinType)
    {
        case zp::RoundRobinMode::off:
            return sampleEntries.front();

        // With three samples and lastIndex starting at -1, successive notes get 0, 1, 2, then 0
        // again.
        case zp::RoundRobinMode::cycle:
            // lastIndex may come from an earlier, longer list only in theory; the bound keeps
            // the index inside this one.
            lastIndex = (lastIndex + 1 >= n || lastIndex + 1 < 0) ? 0 : lastIndex + 1;
            return sampleEntries[(size_t) lastIndex];

        case zp::RoundRobinMode::random:
            lastIndex = zp::RoundRobinRandom::nextBelow (n);
            return sampleEntries[(size_t) lastIndex];

        default:
            return nullptr;
    }
}

XFadeSamplerSound::XFadeSamplerSound (const SoundConfig* soundConfig, SampleBin& sampleBin, std::string& missingSamples,
                                      zp::SampleLoops* loops)
    : config (soundConfig)
{
    jassert (config != nullptr);

    layers.reserve (config->elements.size());

    for (const auto& element : config->elements)
    {
        SoundLayer layer;
        layer.roundRobinType = element.roundRobinType;
        // Points into the configuration's own list, which must stay unchanged while the sound
        // lives.
        layer.element = &element;
        layer.sampleEntries.reserve (element.samples.size());

        for (const auto& name : element.samples)
        {
            if (auto* entry = sampleBin.findSample (name))
            {
                auto loop = loops != nullptr ? loops->load (*entry, sampleBin) : nullptr;

                if (loops == nullptr)
                    sampleBin.loadSample (*entry);

                // loopOf() pairs both lists by index, so earlier samples without a loop need null
                // slots. If the third sample is the first to loop, two nulls go in and its loop
                // lands at index 2.
                if (loop != nullptr)
                    layer.loops.resize (layer.sampleEntries.size());

                layer.sampleEntries.push_back (entry);

                if (loop != nullptr || ! layer.loops.empty())
                    layer.loops.push_back (std::move (loop));
            }
            else
            {
                // One missing name marks the whole sound, yet the layer keeps the samples that
                // were found.
                samplesFound = false;
                missingSamples += name;
                missingSamples += "\n";
            }
        }

        layers.push_back (std::move (layer));
    }

    // The layer value comes unchecked from a downloaded file; only the four layer-gain
    // parameters exist, so any other value must never become an index on the audio thread.
    if (juce::isPositiveAndBelow (config->layer, zp::EngineSettings::numLayers))
        layerGainIndex = config->layer;

    gain = gainOf (config->gainDb);
}

float XFadeSamplerSound::gainOf (float decibels) noexcept
{
    // 800 dB would be 10^40, beyond a float's range, so it becomes silence.
    const auto g = juce::Decibels::decibelsToGain (decibels);
    return std::isfinite (g) ? g : 0.0f;
}

XFadeSamplerSound::~XFadeSamplerSound() = default;

bool XFadeSamplerSound::appliesToNote (int midiNoteNumber)
{
    return config->noteRangeFrom <= midiNoteNumber && midiNoteNumber <= config->noteRangeTo;
}

bool XFadeSamplerSound::appliesToChannel (int)
{
    return true;
}
