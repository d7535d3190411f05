#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

/** The fundamental of a steady periodic signal, in Hz, or 0 when none is found between minHz and
    maxHz: the first lag whose normalised autocorrelation comes within 10 % of the best one (so a
    tone is not taken an octave low), refined by a parabola through its neighbours. */
inline double estimatePitchHz (const std::vector<float>& signal, double sampleRate,
                               double minHz = 40.0, double maxHz = 4000.0)
{
    const auto minLag = (size_t) std::floor (sampleRate / maxHz);
    const auto maxLag = (size_t) std::ceil (sampleRate / minHz);

    if (minLag < 2 || signal.size() < 2 * maxLag)
        return 0.0;

    const auto window = signal.size() - maxLag;
    std::vector<double> correlation (maxLag + 2, 0.0);

    for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0, energyA = 0.0, energyB = 0.0;

        for (size_t i = 0; i < window; ++i)
        {
            const double a = signal[i], b = signal[i + lag];
            sum += a * b;
            energyA += a * a;
            energyB += b * b;
        }

        correlation[lag] = (energyA > 0.0 && energyB > 0.0) ? sum / std::sqrt (energyA * energyB) : 0.0;
    }

    double best = 0.0;

    for (size_t lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, correlation[lag]);

    if (best < 0.5)
        return 0.0;

    for (size_t lag = minLag; lag <= maxLag; ++lag)
    {
        const auto c = correlation[lag];

        if (c >= 0.9 * best && c >= correlation[lag - 1] && c >= correlation[lag + 1])
        {
            const auto left = correlation[lag - 1], right = correlation[lag + 1];
            const auto curvature = left - 2.0 * c + right;
            const auto shift = curvature != 0.0 ? 0.5 * (left - right) / curvature : 0.0;
            return sampleRate / ((double) lag + shift);
        }
    }

    return 0.0;
}
