/*
 * Turns a file's index and bytes read into a rounded percentage of the whole list, clamped to int.
 */
#include "Progress.h"

#include <climits>
#include <cmath>

int RoundProgress(double Value) {
    // nearbyint rounds in the current mode, which nobody here changes from to-nearest-even.
    const double rounded = std::nearbyint(Value);
    // With a FileCount of 0, index 0 gives infinity times 0, a NaN, which would pass both range
    // tests below.
    if (std::isnan(rounded))
        return 0;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

int ErrorProgress(int FileCount, int iCount) {
    return RoundProgress(100.0 / FileCount * (iCount + 1));
}

int BlockProgress(int FileCount, int iCount, std::int64_t nFileSize, std::int64_t nProgressPos) {
    if (nFileSize <= 0)
        return 100;
    // Index 1 of 4, half read: 25 + 12.5 = 37.5, rounded to the even 38.
    return RoundProgress(100.0 / FileCount * iCount +
                         100.0 / static_cast<double>(nFileSize) * static_cast<double>(nProgressPos) / FileCount);
}
