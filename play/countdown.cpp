/*
 * Turns a time in seconds into display text, narrowing it to an int first.
 */
#include "play/countdown.h"

#include <climits>
#include <cmath>

#include <fmt/format.h>

int wholeSeconds(float seconds) {
    if (std::isnan(seconds)) return 0;
    // Casting a float beyond int's range is undefined, so both ends are caught before the cast.
    if (seconds >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (seconds <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(seconds);
}

std::string countdownText(float seconds) {
    int s = wholeSeconds(seconds);
    if (seconds < 60.0f) return fmt::format("{}Sec", s);
    return fmt::format("{0}:{1:02}", s / 60, s % 60);
}
