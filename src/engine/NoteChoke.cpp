// Choke groups: a note of a sound in group G fades out every sounding voice whose sound lists G
// among the groups that choke it, on any key and whatever key group either belongs to (an open
// hi-hat cut by the pedal and the closed hats, a cymbal grabbed by a choke note).

#include "Sampler.h"

#include "XFadeSamplerSound.h"
#include "XFadeSamplerVoice.h"

#include "config/InstrumentConfig.h"

std::uint64_t Sampler::chokeGroupsStarting (int midiChannel, int key, int soundSet, bool onRelease) const noexcept
{
    std::uint64_t groups = 0;

    if (! anyChokeGroup)
        return groups;

    for (int i = sounds.size(); --i >= 0;)
    {
        auto* sound = xfadeSound (i);

        if (sound == nullptr || ! soundPlaysOn (*sound, midiChannel, key, soundSet))
            continue;

        const auto& t = sound->getConfig().triggering;

        if (t.startsOnRelease() == onRelease)
            groups |= zp::SoundTriggering::bitOf (t.chokeGroup);
    }

    return groups;
}

int Sampler::chokeVoices (int midiChannel, std::uint64_t groups) noexcept
{
    if (groups == 0)
        return 0;

    auto count = 0;

    for (auto* v : voices)
    {
        auto* voice = static_cast<XFadeSamplerVoice*> (v);
        const auto* sound = voice->getSound();

        if (sound == nullptr || ! voice->isPlayingChannel (midiChannel)
            || (sound->getConfig().triggering.chokedBy & groups) == 0)
            continue;

        // The fade is a release of the choke's own time, for one-shots too. The time stays the
        // voice's release time, so that its key let go during the fade does not draw it out.
        const auto fade = sound->getConfig().triggering.chokeTime;
        voice->releaseOverride = fade;
        stopVoice (voice, 1.0f, true);
        voice->releaseOverride = fade;
        ++count;
    }

    return count;
}
