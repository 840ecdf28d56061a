// The texts that the table puts together from values. Those that reach the result view, the saved
// text and the checksum files are a contract: users' scripts and other programs read these lines,
// and the other tests take them from the table, so their bytes are written out here, as a reader
// outside the program sees them. Every text made from a value, those of message boxes too, holds
// the value as given, on one line.
#include <gtest/gtest.h>

#include <string>

#include "Texts.h"

namespace {

TEST(Texts, LinesThatReachTheViewAndTheFilesKeepTheirBytes) {
    struct TCase {
        const char* Name;
        std::wstring Made;
        const wchar_t* Expected;
    } const cases[] = {
        {"size line", Texts::FileSizeText(L"1.5 KB", L"1,536"), L"1.5 KB (1,536 字节)"},
        {"seconds", Texts::SecondsText(L"0.25"), L"0.25s"},
        {"speed", Texts::SpeedText(L"512.00"), L" (512.00 MB/s)"},
        {"mismatch", Texts::MismatchExpectedText(L"ab01"), L"校验结果: 不一致（校验文件中为 ab01）"},
        {"counts", Texts::CountsText(7, 3, 1, 1, 2),
         L"共 7 个文件：一致 3 个，不一致 1 个，无法读取 1 个，未找到 2 个"},
        {"outside the folder", Texts::OutsideFolderText(2), L"2 个条目位于校验文件所在文件夹之外"},
        {"bad lines", Texts::BadLinesText(2, L"3、9", false), L"无法识别的行: 2 行（第 3、9 行）"},
        {"bad lines, more", Texts::BadLinesText(40, L"1", true), L"无法识别的行: 40 行（第 1 行等）"},
        {"missing files", Texts::MissingFilesText(3), L"未找到的文件 (3 个):"},
        {"too large", Texts::ChecksumFileTooLargeText(64), L"校验文件过大（超过 64 MB）"},
        {"line too long", Texts::ChecksumLineTooLongText(5, 1024), L"校验文件第 5 行过长（超过 1024 个字符）"},
        {"too many lines", Texts::TooManyChecksumLinesText(100), L"校验文件的校验行过多（超过 100 行）"},
        {"switch", Texts::SwitchErrorText(L"/verify"), L"参数错误：/verify"},
        {"unhandled argument", Texts::UnhandledArgumentText(L"C:\\x"), L"未处理的参数：C:\\x"},
        {"one checksum file", Texts::OneChecksumFileReason(L"/verify"),
         L"验证校验文件时只接受 /verify 之后的一个校验文件"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Made, c.Expected);
    }
}

TEST(Texts, EveryTextMadeFromAValueHoldsItAsGivenOnOneLine) {
    // A value with blanks, quotes and a backslash, as paths and names bring them.
    const std::wstring value = L"C:\\My \"odd\" 名称.txt";
    struct TCase {
        const char* Name;
        std::wstring Made;
    } const cases[] = {
        {"window caption", Texts::WindowCaption(value)},
        {"size line", Texts::FileSizeText(value, L"1")},
        {"seconds", Texts::SecondsText(value)},
        {"speed", Texts::SpeedText(value)},
        {"mismatch", Texts::MismatchExpectedText(value)},
        {"bad lines", Texts::BadLinesText(1, value, false)},
        {"switch", Texts::SwitchErrorText(value)},
        {"unhandled argument", Texts::UnhandledArgumentText(value)},
        {"one checksum file", Texts::OneChecksumFileReason(value)},
        {"verify filter", Texts::ChecksumFilesFilterName(value)},
        {"nothing to save", Texts::NothingToSaveText(value)},
        {"no control", Texts::NoControlText(value)},
        {"file dialog", Texts::FileDialogFailedText(value)},
        {"create file", Texts::CreateFileFailedText(value)},
        {"write file", Texts::WriteFileFailedText(value)},
        {"write INI file", Texts::WriteIniFailedText(value)},
        {"no open key", Texts::NoOpenRegistryKeyText(value)},
        {"registry read", Texts::RegistryReadFailedText(value)},
        {"registry type", Texts::RegistryWrongTypeText(value)},
        {"registry write", Texts::RegistryWriteFailedText(value)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t at = c.Made.find(value);
        ASSERT_NE(at, std::wstring::npos);
        EXPECT_EQ(c.Made.find(value, at + 1), std::wstring::npos);
        EXPECT_GT(c.Made.size(), value.size()); // the value comes with words of its own
        EXPECT_EQ(c.Made.find_first_of(L"\r\n"), std::wstring::npos);
    }
}

} // namespace
