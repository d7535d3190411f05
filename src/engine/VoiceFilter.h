#pragma once

#include <juce_core/juce_core.h>

namespace zp
{

/** A voice's mono filter: low-pass, high-pass, band-pass or notch, with 2 poles or 4 (two 2-pole
    stages in series).

    Each stage is a state-variable filter in zero-delay-feedback (topology-preserving) form: the
    trapezoidal integrators keep their state as the integrators' own outputs, so moving the cutoff
    or the resonance changes the response without rescaling what is stored. That is why it stays
    stable and does not click when both move every few samples, where a direct-form biquad would.

    Coefficients are worked out at control rate by setParameters(); per sample only the few
    multiplies and adds of the stages remain.

    Resonance. resonanceDb is the level the 2-pole low-pass (or high-pass) gives at its cutoff above
    the Butterworth -3 dB:
        2 poles:  Q = 10^(resonanceDb / 20) / sqrt (2)
        4 poles:  Q1 = 0.5412 (fixed),  Q2 = 1.3066 * 10^(resonanceDb / 20)
    At 0 dB the 4-pole is the 4th-order Butterworth (Q 0.5412 and 1.3066), so both pole counts are
    -3.01 dB at the cutoff, and resonance r dB puts either at r - 3.01 dB there: the bilinear
    transform, pre-warped at the cutoff, keeps the analogue level at that one frequency exactly.
    resonanceDb is clamped to 0 .. maxResonanceDb.

    Band-pass stages are scaled to unity gain at the centre (the peak is 0 dB at the cutoff, the
    resonance narrows it); the notch is the stage's low-pass plus high-pass, zero at the cutoff.
*/
class VoiceFilter
{
public:
    enum class Type { lowPass, highPass, bandPass, notch };

    /** Upper end of the resonance range: Q of 22.4 for 2 poles, 41 in the 4-pole's second stage. */
    static constexpr float maxResonanceDb = 30.0f;

    /** The cutoff is kept between these: at 0.49 of the rate the pre-warped coefficient is about
        32, still well-conditioned in 32-bit floats. */
    static constexpr float minCutoffHz = 5.0f;
    static constexpr float maxCutoffRatio = 0.49f;

    VoiceFilter() noexcept;

    /** Sets the rate and works the coefficients out again for it. */
    void prepare (double sampleRate) noexcept;
    void setType (Type newType) noexcept { type = newType; }
    /** 2 or 4: a count above 2 means 4. */
    void setPoles (int numPoles) noexcept
    {
        if (fourPoles != (numPoles > 2))
        {
            fourPoles = numPoles > 2;
            setParameters (cutoff, resonance);
        }
    }

    /** Control-rate update: cutoff (clamped to minCutoffHz .. maxCutoffRatio * rate) and resonance.
        No allocation, no library trigonometry; state is untouched. */
    void setParameters (float cutoffHz, float resonanceDb) noexcept;

    /** Clears the stages' integrators (a new note). */
    void reset() noexcept;

    /** Filters samples in place. */
    void process (float* samples, int numSamples) noexcept;

    /** One sample, the same arithmetic as process(). */
    float processSample (float x) noexcept
    {
        switch (type)
        {
            case Type::lowPass:  return fourPoles ? tick<Type::lowPass, true> (x)  : tick<Type::lowPass, false> (x);
            case Type::highPass: return fourPoles ? tick<Type::highPass, true> (x) : tick<Type::highPass, false> (x);
            case Type::bandPass: return fourPoles ? tick<Type::bandPass, true> (x) : tick<Type::bandPass, false> (x);
            case Type::notch:    return fourPoles ? tick<Type::notch, true> (x)    : tick<Type::notch, false> (x);
        }

        return x;
    }

    /** cutoffHz * 2^(cents / 1200), for modulation in cents, without std::pow: a polynomial for
        the fraction of an octave (relative error below 2e-7, a few float roundings on top) and the octaves put in the exponent.
        cents are clamped to +-24000 (20 octaves). */
    static float modulatedCutoff (float cutoffHz, float cents) noexcept;

    /** 2^octaves, octaves clamped to +-20, as used by modulatedCutoff(). */
    static float powerOfTwo (float octaves) noexcept;

    /** Pre-warped cutoff coefficient tan (x) for 0 <= x < pi/2, by its [5/4] Pade approximant
        (relative error below 1e-6 up to 0.49 pi); exposed for the tests. */
    static float prewarp (float x) noexcept;

    Type getType() const noexcept { return type; }
    int getPoles() const noexcept { return fourPoles ? 4 : 2; }
    float getCutoff() const noexcept { return cutoff; }
    float getResonanceDb() const noexcept { return resonance; }
    /** The clamped cutoff at the current rate. */
    float clampCutoff (float cutoffHz) const noexcept;

private:
    struct Coefficients
    {
        float damping = 1.414f;        // k = 1 / Q
        float gPlusDamping = 1.414f;   // g + k
        float normaliser = 1.0f;       // 1 / (1 + g (g + k)): the zero-delay loop solved
        float gNormalised = 0.0f;      // g / (1 + g (g + k))
    };

    /** One trapezoidal state-variable stage; s1 and s2 are its integrators' states. The high-pass
        is not formed unless it is the output: the band-pass integrator takes g times it, folded
        into one coefficient. */
    template <Type kind>
    static float stage (float x, float g, const Coefficients& c, float& s1, float& s2) noexcept
    {
        const auto feedback = x - c.gPlusDamping * s1 - s2;
        const auto v1 = c.gNormalised * feedback;
        const auto bp = v1 + s1;
        s1 = bp + v1;
        const auto v2 = g * bp;
        const auto lp = v2 + s2;
        s2 = lp + v2;

        if constexpr (kind == Type::lowPass)  return lp;
        if constexpr (kind == Type::highPass) return c.normaliser * feedback;
        if constexpr (kind == Type::bandPass) return c.damping * bp;
        if constexpr (kind == Type::notch)    return x - c.damping * bp;
    }

    template <Type kind, bool cascade>
    float tick (float x) noexcept
    {
        const auto y = stage<kind> (x, g, first, states[0], states[1]);

        if constexpr (cascade)
            return stage<kind> (y, g, second, states[2], states[3]);
        else
            return y;
    }

    template <Type kind, bool cascade>
    void processRun (float* samples, int numSamples) noexcept;

    double rate = 44100.0;
    float inversePiRate = 0.0f;   // pi / rate
    Type type = Type::lowPass;
    bool fourPoles = false;
    float cutoff = 1000.0f, resonance = 0.0f;

    float g = 0.0f;
    Coefficients first, second;
    float dampingsResonance = -1.0f;   // what the dampings were worked out for
    bool dampingsFourPoles = false;
    float states[4] {};   // the first stage's two integrators, then the second's

    JUCE_LEAK_DETECTOR (VoiceFilter)
};

} // namespace zp
