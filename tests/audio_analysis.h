#pragma once
// Measuring sound in tests: the note a signal repeats at.
#include <algorithm>
#include <vector>

namespace audio_analysis {

// The repetition rate of a signal in Hz at `rate` samples a second: the lag of the highest
// autocorrelation between the shortest and longest period allowed (the note a listener hears
// in a buzzing engine). Short lags are slightly preferred, since a period's multiples
// correlate as well.
inline float fundamental(const std::vector<float>& v, float lowHz, float highHz, float rate) {
    int minLag = static_cast<int>(rate / highHz), maxLag = static_cast<int>(rate / lowHz);
    int n = static_cast<int>(v.size()) - maxLag;
    double best = -1e30;
    int bestLag = minLag;
    for (int lag = minLag; lag <= maxLag && n > 0; ++lag) {
        double c = 0;
        for (int i = 0; i < n; ++i) c += static_cast<double>(v[static_cast<size_t>(i)]) * v[static_cast<size_t>(i + lag)];
        c *= 1.0 - 0.15 * (lag - minLag) / std::max(maxLag - minLag, 1);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    return rate / static_cast<float>(bestLag);
}

}  // namespace audio_analysis
