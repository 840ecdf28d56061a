// The job's progress values.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "Progress.h"

namespace {

TEST(HashJobProgressTest, RoundsHalvesToEvenAfterLeftToRightDoubleArithmetic) {
    struct TCase {
        int FileCount, iCount;
        int64_t nFileSize, nProgressPos;
        int Block; // BlockProgress; ErrorProgress uses only the first two
        int Error;
    };
    const TCase cases[] = {
        {8, 0, 8, 1, 2, 12},                       // error: 100/8*1 = 12.5 -> the even 12; block 1.5625
        {8, 2, 8, 3, 30, 38},                      // error: 12.5*3 = 37.5 -> the even 38
        {8, 4, 8, 4, 56, 62},                      // error: 62.5 -> 62
        {1, 0, 8, 3, 38, 100},                     // block: 100/8*3/1 = 37.5 -> 38
        {2, 1, 4, 1, 62, 100},                     // block: 50 + 25*1/2 = 62.5 -> 62
        {24, 14, 24, 15, 61, 63},                  // error: 100/24*15 = 62.50000000000001 (100*15/24 would be 62.5)
        {1, 0, 24, 15, 63, 100},                   // block: the same left-to-right excess -> 63
        {3, 0, 3, 3, 33, 33},                      // 33.33...
        {1, 0, 0, 0, 100, 100},                    // nothing to read: exactly 100
        {1, 0, 1, int64_t(1) << 40, INT_MAX, 100}, // a file that grew without bound: held at int's end
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.FileCount << "/" << c.iCount << "/" << c.nFileSize << "/"
                                        << c.nProgressPos);
        EXPECT_EQ(c.Block, BlockProgress(c.FileCount, c.iCount, c.nFileSize, c.nProgressPos));
        EXPECT_EQ(c.Error, ErrorProgress(c.FileCount, c.iCount));
    }
    EXPECT_EQ(0, RoundProgress(0.5));
    EXPECT_EQ(2, RoundProgress(1.5));
    EXPECT_EQ(2, RoundProgress(2.5));
    EXPECT_EQ(3, RoundProgress(2.5000000000000004));
}

} // namespace
