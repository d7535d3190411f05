// A voice's pitch: the tuning of its note and the step each layer reads its frames with, set at
// the start and moved by the pitch wheel.

#include "XFadeSamplerVoice.h"

#include "PitchWheel.h"
#include "XFadeSamplerSound.h"

#include "samplebin/SampleEntry.h"

#include <cmath>

//==============================================================================
float XFadeSamplerVoice::totalTuning() const noexcept
{
    const auto& config = sound->getConfig();
    return config.tuneCt / 100.0f + (float) config.tuneSt + (float) settings.tuneSt
         + settings.tune + (float) context.keyGroup.tuneSt + context.keyGroup.tune;
}

float XFadeSamplerVoice::incrementFor (const SampleEntry& sample, float bend, float tuning) const noexcept
{
    // Key numbers come from the configuration unchecked: the difference is taken in float so
    // that no integer can overflow.
    const auto keys = (float) pitchKey - (float) sound->getConfig().centerNote;
    return std::pow (2.0f, (keys + bend + tuning) / 12.0f) * (float) sample.sampleRate / (float) getSampleRate();
}

void XFadeSamplerVoice::pitchWheelMoved (int value)
{
    if (sound == nullptr)
        return;

    const auto bend = zp::PitchWheel::normalised<float> (value) * (float) settings.pitchWheelRange;
    const auto tuning = totalTuning();

    for (auto& state : layerStates)
    {
        const auto increment = incrementFor (*state.sample, bend, tuning);

        if (increment > 0.0f)
        {
            state.baseIncrement = increment;
            state.increment = modulator.isOn() && modulator.movesPitch() ? increment * modulator.getPitchFactor() : increment;
            state.safeSamples = 0;
        }
    }
}

void XFadeSamplerVoice::applyPitchModulation() noexcept
{
    const auto factor = modulator.getPitchFactor();

    for (auto& state : layerStates)
    {
        const auto increment = state.baseIncrement * factor;

        if (increment != state.increment && increment > 0.0f)
        {
            // A smaller step reaches the last frame later: the cached bound still holds.
            if (increment > state.increment)
                state.safeSamples = 0;

            state.increment = increment;
        }
    }
}

