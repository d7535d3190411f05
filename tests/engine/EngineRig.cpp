/*
 * Puts together an instrument in memory and plays it through the sampler. Samples and sounds are
 * added first, build() turns them into sampler sounds and voices, and render() then plays on from
 * wherever the last call stopped. The sampler's sounds are made from pointers and references into
 * the patch and the bin, so both vectors get their full capacity up front and must not grow past
 * it.
 */
#include "EngineRig.h"

#include "engine/SampleLoop.h"

EngineRig::EngineRig()
{
    parameterOwners = params.create();
    bin.getSamples().reserve (64);
    patch.numVoices = 8;
    patch.sounds.reserve (32);
}

EngineRig::~EngineRig()
{
    // Voices go before the sounds they may be playing, under the sampler's lock.
    const juce::ScopedLock sl (sampler.getLock());
    sampler.clearVoices();
    sampler.clearSounds();
}

void EngineRig::addSample (const std::string& name, const std::vector<float>& frames, int sampleRate)
{
    // A push beyond the 64 reserved entries would move them all and leave earlier pointers
    // dangling.
    jassert (bin.getSamples().size() < bin.getSamples().capacity());

    SampleEntry entry;
    entry.name = name;
    entry.sampleRate = sampleRate;
    entry.bitsPerSample = 32;
    entry.lengthInFrames = (int) frames.size();
    entry.buffer = std::make_unique<zp::SampleFrames> (zp::SampleFrames::Format::float32, 1, (int) frames.size());
    std::copy (frames.begin(), frames.end(), entry.buffer->channel<float> (0));

    bin.getSamples().push_back (std::move (entry));
}

SoundElementConfig EngineRig::layer (std::vector<std::string> samples, float from, float to, float xfTo,
                                     zp::RoundRobinMode roundRobin, float gainDb)
{
    SoundElementConfig e;
    e.samples = std::move (samples);
    e.velocityRangeFrom = from;
    e.velocityRangeTo = to;
    e.xFadeVelocityTo = xfTo;
    e.roundRobinType = roundRobin;
    e.gainDb = gainDb;
    return e;
}

KeyGroupConfig EngineRig::keyGroup (int from, int to, bool mono)
{
    KeyGroupConfig g;
    g.rangeFromKey = from;
    g.rangeToKey = to;
    g.mono = mono;
    return g;
}

// The returned reference stays valid while no more than 32 sounds are added, so a test can go on
// to set fields such as xFade before build().
SoundConfig& EngineRig::addSound (int from, int to, int centre, std::vector<SoundElementConfig> layers)
{
    jassert (patch.sounds.size() < patch.sounds.capacity());

    SoundConfig s;
    s.name = "sound" + std::to_string (patch.sounds.size());
    s.noteRangeFrom = from;
    s.noteRangeTo = to;
    s.centerNote = centre;
    s.elements = std::move (layers);
    patch.sounds.push_back (s);
    return patch.sounds.back();
}

// Can be called again: the old sounds and voices are cleared before new ones are added.
void EngineRig::build (int numVoices, double sampleRate)
{
    const juce::ScopedLock sl (sampler.getLock());
    sampler.clearSounds();

    // One object serves all sounds, so its problems are read only after the last sound is built.
    zp::SampleLoops built (loops);

    for (const auto& soundConfig : patch.sounds)
        sampler.addSound (new XFadeSamplerSound (&soundConfig, bin, missingSamples, &built));

    loopProblems = built.getProblems();

    sampler.setPatch (&patch);
    sampler.clearVoices();

    for (int i = 0; i < numVoices; ++i)
    {
        auto* v = new XFadeSamplerVoice (sampler.getSettings(), &streaming, loader);
        v->reserveLayerStates (8);
        sampler.addVoice (v);
    }

    // The 8 matches the layer states reserved per voice; 8 voices give a capacity of 128.
    if (loader != nullptr)
        loader->setCapacity (numVoices * 8 * 2);

    sampler.setCurrentPlaybackSampleRate (sampleRate);
}

juce::AudioBuffer<float> EngineRig::render (int numSamples, const juce::MidiBuffer& midi, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Voices add to the buffer, so it has to start silent.
    buffer.clear();
    sampler.renderNextBlock (buffer, midi, 0, numSamples);
    return buffer;
}

XFadeSamplerVoice& EngineRig::voice (int index)
{
    // The cast is unchecked: it holds because build() adds no other voice type. The index must be
    // below getNumVoices().
    return *static_cast<XFadeSamplerVoice*> (sampler.getVoice (index));
}

std::vector<XFadeSamplerVoice*> EngineRig::activeVoices()
{
    std::vector<XFadeSamplerVoice*> result;

    for (int i = 0; i < sampler.getNumVoices(); ++i)
        if (voice (i).isVoiceActive())
            result.push_back (&voice (i));

    return result;
}
