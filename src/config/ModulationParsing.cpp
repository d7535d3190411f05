/*
 * Turns the filter, modulation envelope, LFO and route children of a configuration element into a
 * ModulationConfig, and turns its enum values back into the words they are written with.
 * readModulation walks the children and hands each to a reader of its kind, which fetches
 * attributes through number, time, cents and word. Those helpers give an empty optional for
 * anything they can't use, which lets ModulationConfig::merged tell a given value from one left
 * out. The word tables serve both directions and are indexed by enum value, so table and enum have
 * to change together.
 */
#include "ModulationParsing.h"

#include "ConfigNames.h"
#include "XmlAttributeReader.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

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

// NaN is the fallback passed to readFloat because bounded maps it to an empty optional; a fallback
// such as 0 would look like a given value and replace the patch's in a merge.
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

// The index of the matching word becomes the enum value, case ignored: "HighPass" matches
// filterWords[1] and gives FilterType::highPass. N comes from the array itself, so the loop fits
// whichever table is passed.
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

    // Only 2 or 4 poles are stored. The number is first clamped to 2..4, then anything above 2
    // counts as 4: 1 gives 2, 3 gives 4, 12 gives 4.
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

    // A word other than yes or no leaves retrigger empty, so a placed sound then keeps the patch's
    // setting.
    const auto retrigger = juce::String (R::readString (e, attr::retrigger));

    if (retrigger.equalsIgnoreCase ("yes"))
        l.retrigger = true;
    else if (retrigger.equalsIgnoreCase ("no"))
        l.retrigger = false;

    return l;
}

using Route = M::Route;
constexpr const char* curveWords[] { "linear", "convex", "concave", "switch" };
// Indexed by Route::Source. The controller and lfo slots are placeholders, since those two sources
// carry a number and are handled apart.
constexpr const char* plainSourceWords[] { "velocity", "key", "", "pitchWheel", "channelPressure", "polyPressure", "", "modEnvelope" };
// Covers the first five Route::Target values only. lfoDepth and lfoRate must stay behind them in
// the enum, and must be dealt with before this table is indexed.
constexpr const char* plainTargetWords[] { "gainDb", "pan", "pitch", "cutoff", "resonanceDb" };

/** The number after prefix in text ("cc:" 7 -> 7) when it is whole and in 0..high, else -1. */
int routeIndexAfter (const juce::String& text, const char* prefix, const char* suffix, int high)
{
    if (! text.startsWithIgnoreCase (prefix) || ! text.endsWithIgnoreCase (suffix))
        return -1;

    // Where prefix and suffix overlap, as in "lfo:depth" with "lfo:" and ":depth", the end falls
    // before the start (3 against 4) and substring gives an empty string, rejected below.
    const auto digits = text.substring ((int) std::strlen (prefix), text.length() - (int) std::strlen (suffix));

    // At most three digits keeps getIntValue far from overflow, and digits alone rules out signs
    // and spaces. "cc:007" passes as 7, while "cc:128" fails the check against high.
    if (digits.isEmpty() || digits.length() > 3 || ! digits.containsOnly ("0123456789"))
        return -1;

    const auto n = digits.getIntValue();
    return n <= high ? n : -1;
}

bool readRouteSource (const juce::String& text, Route& r)
{
    for (size_t i = 0; i < std::size (plainSourceWords); ++i)
        if (*plainSourceWords[i] != 0 && text.equalsIgnoreCase (plainSourceWords[i]))
        {
            r.source = (Route::Source) i;
            return true;
        }

    if (const auto cc = routeIndexAfter (text, "cc:", "", 127); cc >= 0)
    {
        r.source = Route::Source::controller;
        r.sourceIndex = cc;
        return true;
    }

    // routeIndexAfter accepts 0, but LFOs are numbered from 1 in the text, hence n >= 1. "lfo:4"
    // is stored as index 3.
    if (const auto n = routeIndexAfter (text, "lfo:", "", M::numLfos); n >= 1)
    {
        r.source = Route::Source::lfo;
        r.sourceIndex = n - 1;
        return true;
    }

    return false;
}

bool readRouteTarget (const juce::String& text, Route& r)
{
    for (size_t i = 0; i < std::size (plainTargetWords); ++i)
        if (text.equalsIgnoreCase (plainTargetWords[i]))
        {
            r.target = (Route::Target) i;
            return true;
        }

    // "lfo:2:rate" fails the ":depth" pass, then the ":rate" pass extracts "2" and stores
    // targetIndex 1.
    for (const auto& [suffix, target] : { std::pair { ":depth", Route::Target::lfoDepth }, std::pair { ":rate", Route::Target::lfoRate } })
        if (const auto n = routeIndexAfter (text, "lfo:", suffix, M::numLfos); n >= 1)
        {
            r.target = target;
            r.targetIndex = n - 1;
            return true;
        }

    return false;
}

// The result bounds the amount in both directions, in the target's own unit; pitch and cutoff
// share the limit in cents.
float maxRouteAmount (Route::Target target) noexcept
{
    switch (target)
    {
        case Route::Target::gainDb:      return B::maxRouteGainDb;
        case Route::Target::pan:         return B::maxRoutePan;
        case Route::Target::resonanceDb: return B::maxRouteResonanceDb;
        case Route::Target::lfoDepth:    return B::maxRouteLfoDepth;
        case Route::Target::lfoRate:     return B::maxRouteLfoOctaves;
        case Route::Target::pitch:
        case Route::Target::cutoff:
        default:                         return B::maxCents;
    }
}

std::optional<Route> readRoute (const juce::XmlElement& e)
{
    // Every attribute is read, so that a reader of the vocabulary sees them all.
    Route r;
    const auto knownSource = readRouteSource (juce::String (R::readString (e, attr::source)).trim(), r);
    const auto knownTarget = readRouteTarget (juce::String (R::readString (e, attr::target)).trim(), r);
    // The limit depends on the target, so the target has to be read first. With an unknown one
    // r.target is still gainDb, which does no harm because the route is dropped below.
    const auto limit = maxRouteAmount (r.target);
    const auto amount = number (e, attr::amount, -limit, limit);
    r.curve = word<Route::Curve> (e, attr::curve, curveWords).value_or (Route::Curve::linear);

    // Source, target and amount are required, whereas an unknown or absent curve merely falls back
    // to linear.
    if (! knownSource || ! knownTarget || ! amount)
        return std::nullopt;

    r.amount = *amount;
    return r;
}
} // namespace

ModulationConfig readModulation (const juce::XmlElement& parent)
{
    ModulationConfig m;

    // Only the first filter element counts. Even one without a usable attribute sets m.filter, so
    // any() then returns true.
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

        // The first LFO with a given index wins and later duplicates are ignored. A missing index
        // reads as 0, which is outside 1..4, so that LFO is dropped too.
        if (index >= 1 && index <= M::numLfos && ! m.lfos[(size_t) index - 1])
            m.lfos[(size_t) index - 1] = lfo;
    }

    for (const auto* child : parent.getChildIterator())
    {
        // Counts accepted routes, so rejected ones don't use up the allowance. The cap holds per
        // place: merged can join 16 from the patch and 16 from a sound into 32.
        if ((int) m.routes.size() >= M::maxRoutesPerPlace)
            break;

        if (R::hasName (*child, tag::modulation))
            if (const auto route = readRoute (*child))
                m.routes.push_back (*route);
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

const char* wordOf (ModulationConfig::Route::Curve curve) noexcept
{
    return curveWords[(size_t) curve];
}

// Writes what readRouteSource reads back: controller 7 gives "cc:7", and LFO index 0 gives
// "lfo:1". Both cases must return before the table lookup, which has no usable word for them.
juce::String sourceWordOf (const ModulationConfig::Route& r)
{
    if (r.source == Route::Source::controller)
        return "cc:" + juce::String (r.sourceIndex);

    if (r.source == Route::Source::lfo)
        return "lfo:" + juce::String (r.sourceIndex + 1);

    return plainSourceWords[(size_t) r.source];
}

juce::String targetWordOf (const ModulationConfig::Route& r)
{
    // These two targets lie past the end of plainTargetWords, so they have to be caught here.
    // targetIndex 1 with lfoRate gives "lfo:2:rate".
    if (r.target == Route::Target::lfoDepth || r.target == Route::Target::lfoRate)
        return "lfo:" + juce::String (r.targetIndex + 1) + (r.target == Route::Target::lfoDepth ? ":depth" : ":rate");

    return plainTargetWords[(size_t) r.target];
}

} // namespace zp
