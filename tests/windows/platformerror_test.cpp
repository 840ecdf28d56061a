// The system's text for an error code as a report line quotes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "PlatformError.h"

namespace {

TEST(PlatformError, SysErrorMessageKeepsTheSystemTextWithoutItsEnding) {
    for (const DWORD code : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_SHARING_VIOLATION}}) {
        SCOPED_TRACE(code);
        wchar_t raw[512] = {};
        const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                            0, raw, 512, nullptr);
        ASSERT_GT(length, 0u);
        const std::wstring text = SysErrorMessage(code);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.back(), L'.');
        EXPECT_GT(text.back(), L' ');
        // Only control characters, blanks and full stops were taken off the end.
        const std::wstring rawText(raw, length);
        EXPECT_EQ(rawText.substr(0, text.size()), text);
        for (size_t i = text.size(); i < rawText.size(); ++i)
            EXPECT_TRUE(rawText[i] <= L' ' || rawText[i] == L'.') << i;
    }
    EXPECT_EQ(SysErrorMessage(0x2FFFFFFF), L"");
}

} // namespace
