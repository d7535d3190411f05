#include "ModulationParsing.h"

#include "ConfigNames.h"
#include "XmlAttributeReader.h"

#include <limits>

namespace zp
{
namespace
{
using R = XmlAttributeReader;
using M = ModulationConfig;
using B = ModulationConfig::Bounds;
namespace tag = configxml::tag;
namespace attr = configxml::attr;

constexpr const char* filterWords[] { "lowpass", "highpass", "bandpass", "notch" };
constexpr const char* shapeWords[] { "sine", "triangle", "square", "sawUp", "sawDown", "random" };

std::optional<float> number (const juce::XmlElement& e, const char* name, float low, float high)
{
    return M::bounded (R::readFloat (e, name, std::numeric_limits<float>::quiet_NaN()), low, high);
}

std::optional<float> time (const juce::XmlElement& e, const char* name)
{
    return number (e, name, 0.0f, B::maxTime);
}

std::optional<float> cents (const juce::XmlElement& e, const char* name)
{
    return number (e, name, -B::maxCents, B::maxCents);
}

template <typename Enum, size_t N>
std::optional<Enum> word (const juce::XmlElement& e, const char* name, const char* const (&words)[N])
{
    const auto text = juce::String (R::readString (e, name));

    for (size_t i = 0; i < N; ++i)
        if (text.equalsIgnoreCase (words[i]))
            return (Enum) i;

    return std::nullopt;
}

M::Filter readFilter (const juce::XmlElement& e)
{
    M::Filter f;
    f.type = word<M::FilterType> (e, attr::type, filterWords);

    if (const auto poles = number (e, attr::poles, 2.0f, 4.0f))
        f.poles = *poles > 2.0f ? 4 : 2;

    f.cutoff = number (e, attr::cutoff, B::minCutoff, B::maxCutoff);
    f.resonanceDb = number (e, attr::resonanceDb, 0.0f, B::maxResonanceDb);
    f.keyTrack = number (e, attr::keyTrack, -B::maxCentsPerKey, B::maxCentsPerKey);
    f.keyCenter = number (e, attr::keyCenter, 0.0f, 127.0f);
    f.velocityTrack = cents (e, attr::velocityTrack);
    return f;
}

M::ModEnvelope readModEnvelope (const juce::XmlElement& e)
{
    M::ModEnvelope m;
    m.delayTime = time (e, attr::delayTime);
    m.attackTime = time (e, attr::attackTime);
    m.holdTime = time (e, attr::holdTime);
    m.decayTime = time (e, attr::decayTime);
    m.sustain = number (e, attr::sustain, 0.0f, 1.0f);
    m.releaseTime = time (e, attr::releaseTime);
    m.toPitch = cents (e, attr::toPitch);
    m.toCutoff = cents (e, attr::toCutoff);
    return m;
}

M::Lfo readLfo (const juce::XmlElement& e)
{
    M::Lfo l;
    l.shape = word<M::LfoShape> (e, attr::shape, shapeWords);
    l.rate = number (e, attr::rate, 0.0f, B::maxRate);
    l.beats = number (e, attr::beats, B::minBeats, B::maxBeats);
    l.delayTime = time (e, attr::delayTime);
    l.fadeTime = time (e, attr::fadeTime);
    l.toPitch = cents (e, attr::toPitch);
    l.toGainDb = number (e, attr::toGainDb, -B::maxGainDb, B::maxGainDb);
    l.toCutoff = cents (e, attr::toCutoff);
    l.toPan = number (e, attr::toPan, -1.0f, 1.0f);

    const auto retrigger = juce::String (R::readString (e, attr::retrigger));

    if (retrigger.equalsIgnoreCase ("yes"))
        l.retrigger = true;
    else if (retrigger.equalsIgnoreCase ("no"))
        l.retrigger = false;

    return l;
}
} // namespace

ModulationConfig readModulation (const juce::XmlElement& parent)
{
    ModulationConfig m;

    if (const auto* e = R::firstChild (parent, tag::filter))
        m.filter = readFilter (*e);

    if (const auto* e = R::firstChild (parent, tag::modEnvelope))
        m.modEnvelope = readModEnvelope (*e);

    for (const auto* child : parent.getChildIterator())
    {
        if (! R::hasName (*child, tag::lfo))
            continue;

        const auto index = R::readInt (*child, attr::index, 0);
        const auto lfo = readLfo (*child);

        if (index >= 1 && index <= M::numLfos && ! m.lfos[(size_t) index - 1])
            m.lfos[(size_t) index - 1] = lfo;
    }

    return m;
}

const char* wordOf (ModulationConfig::FilterType type) noexcept
{
    return filterWords[(size_t) type];
}

const char* wordOf (ModulationConfig::LfoShape shape) noexcept
{
    return shapeWords[(size_t) shape];
}

} // namespace zp
