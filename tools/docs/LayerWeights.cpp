/*
 * Measures the engine's velocity behaviour by playing notes on it instead of repeating its
 * formulas. OneSoundPlayer assembles a one-patch instrument from generated XML and silent samples,
 * with a single voice. Each function creates its own player, sets the sensitivity once, then plays
 * one note per velocity and reads the voice's state straight after the note-on, without rendering
 * any audio.
 */
#include "DocFigures.h"

#include "config/InstrumentConfig.h"
#include "engine/Sampler.h"
#include "engine/XFadeSamplerSound.h"
#include "engine/XFadeSamplerVoice.h"
#include "samplebin/SampleBin.h"

namespace
{
    /** A sound of even layers on every key, played by one voice, as patch activation builds it. */
    struct OneSoundPlayer
    {
        OneSoundPlayer (int numLayers, bool crossFade)
        {
            std::string layers;

            for (int i = 0; i < numLayers; ++i)
            {
                const auto name = "layer" + std::to_string (i);
                // The element refers to its sample by name, so the entry added to the bin below
                // carries the same one.
                layers += "<SoundElement sample='" + name + "'/>";

                SampleEntry entry;
                entry.name = name;
                entry.sampleRate = 44100;
                entry.bitsPerSample = 32;
                entry.lengthInFrames = 44100;
                // Silence will do, as the weights and gains are read and not the sound.
                entry.buffer = std::make_unique<zp::SampleFrames> (zp::SampleFrames::Format::float32, 1, 44100);
                entry.buffer->clear();
                bin.getSamples().push_back (std::move (entry));
            }

            // The sound covers notes 0 to 127, so the note 60 used in play falls within its range.
            config.parse ("<Instrument><Sounds><Sound name='S' xFade='" + std::string (crossFade ? "1" : "0")
                          + "' velLayers='" + std::to_string (numLayers) + "'>" + layers + "</Sound></Sounds>"
                          "<Patches><Patch name='P'><Setup numVoices='1'/><Sounds>"
                          "<Sound name='S' noteRangeFrom='0' noteRangeTo='127' centerNote='60'/>"
                          "</Sounds></Patch></Patches></Instrument>");

            auto& patch = config.patches.front();
            std::string missing;
            // The sound and the sampler receive pointers into config, so the patch list must not
            // change after this.
            sampler.addSound (new XFadeSamplerSound (&patch.sounds.front(), bin, missing));
            sampler.setPatch (&patch);

            auto* voice = new XFadeSamplerVoice (sampler.getSettings(), nullptr, nullptr);
            voice->reserveLayerStates (numLayers);
            sampler.addVoice (voice);
            sampler.setCurrentPlaybackSampleRate (44100.0);
        }

        // Voices go first, then the sounds they may still be playing, while bin and config still
        // exist.
        ~OneSoundPlayer()
        {
            sampler.clearVoices();
            sampler.clearSounds();
        }

        void setVelocitySensitivity (float veloSens)
        {
            // Changes a copy of the current settings and sets it as a whole, so the other values
            // stay as they were.
            auto settings = sampler.getSettings();
            settings.veloSens = veloSens;
            sampler.setSettings (settings);
        }

        /** The voice after a note at this velocity. */
        const XFadeSamplerVoice& play (float velocity)
        {
            // Frees the only voice for the next note. The returned reference is to that same voice
            // each time, so read it before calling play again.
            sampler.stopAllVoices();
            sampler.noteOn (1, 60, velocity);
            return *static_cast<XFadeSamplerVoice*> (sampler.getVoice (0));
        }

        // The order matters: members are destroyed in reverse, so the sampler goes before the
        // configuration and samples its sounds were built from.
        SampleBin bin;
        InstrumentConfig config;
        Sampler sampler;
    };
}

DocFigures::WeightCurves DocFigures::layerWeights (int numLayers, bool crossFade, int steps)
{
    OneSoundPlayer player (numLayers, crossFade);
    player.setVelocitySensitivity (0.0f);

    WeightCurves curves;
    curves.layers.resize ((size_t) numLayers);

    // Starts at 1, which leaves out velocity 0, and ends at exactly 1.0.
    for (int i = 1; i <= steps; ++i)
    {
        const auto velocity = (float) i / (float) steps;
        const auto& states = player.play (velocity).getLayerStates();
        curves.velocities.push_back (velocity);

        // A layer without a state counts as weight 0, so every curve gets one value per velocity.
        for (size_t layer = 0; layer < curves.layers.size(); ++layer)
            curves.layers[layer].push_back (layer < states.size() ? states[layer].weight : 0.0f);
    }

    return curves;
}

std::vector<float> DocFigures::velocityCurve (float veloSens, const std::vector<float>& velocities)
{
    // One layer is enough here, since the gain is read from the voice and not from its layers.
    OneSoundPlayer player (1, false);
    player.setVelocitySensitivity (veloSens);

    std::vector<float> levels;

    for (const auto v : velocities)
        levels.push_back (player.play (v).getVelocityGain());

    return levels;
}
