#pragma once
// Counters and the bank come from the store, where anything may have been written by hand:
// adding to one at the top of the int range stays there instead of wrapping.
#include <limits>

namespace counters {

inline int addSaturated(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

}  // namespace counters
