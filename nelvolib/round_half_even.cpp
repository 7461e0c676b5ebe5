// Rounding to the nearest integer, halves to the even neighbour (7.5 gives 8,
// 6.5 gives 6). Values beyond the range of int give its nearest end; NaN
// gives 0.
#include <climits>
#include <cmath>

#include "nelvolib.h"

int RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    double below = std::floor(value);
    double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
    return static_cast<int>(rounded);
}
