// The scoped handles of GDI: a selected object goes back to the one it replaced when its scope
// ends, in the reverse order of the selections, once, also after a move.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

#include "ScopedHandle.h"

namespace {

TEST(ScopedHandle, ASelectedObjectGivesWayToTheOneItReplacedAtTheEndOfItsScope) {
    const TDcHandle dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc.Valid());
    auto font = [&dc] {
        return GetCurrentObject(dc.Get(), OBJ_FONT);
    };
    const HGDIOBJ initial = font();
    const HGDIOBJ first = GetStockObject(DEFAULT_GUI_FONT);
    const HGDIOBJ second = GetStockObject(ANSI_FIXED_FONT);
    ASSERT_NE(initial, first);
    ASSERT_NE(initial, second);
    {
        const TSelectedObject outer = SelectIntoDc(dc.Get(), first);
        EXPECT_EQ(font(), first);
        {
            TSelectedObject inner = SelectIntoDc(dc.Get(), second);
            const TSelectedObject moved = std::move(inner);
            EXPECT_FALSE(inner.Valid());
            EXPECT_EQ(font(), second);
        }
        EXPECT_EQ(font(), first);
    }
    EXPECT_EQ(font(), initial);
}

} // namespace
