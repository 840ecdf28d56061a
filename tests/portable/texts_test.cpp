// The texts that the table puts together from values, written out byte for byte: users' scripts
// and other programs read these lines, and the other tests take them from the table, so a change
// of their wording, order or separators shows here first.
#include <gtest/gtest.h>

#include <string>

#include "Texts.h"

namespace {

TEST(Texts, TextsPutTogetherFromValuesKeepTheirBytes) {
    struct TCase {
        const char* Name;
        std::wstring Made;
        const wchar_t* Expected;
    } const cases[] = {
        {"window caption", Texts::WindowCaption(L"1.4.2"), L"Hash校验工具 1.4.2"},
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
        {"verify filter", Texts::ChecksumFilesFilterName(L"*.md5;*.sfv"), L"校验文件 (*.md5;*.sfv)"},
        {"nothing to save", Texts::NothingToSaveText(L"MD5 校验文件"), L"结果中没有可保存为“MD5 校验文件”的校验值。"},
        {"no control", Texts::NoControlText(L"Btn_Save"), L"无法创建控件 Btn_Save"},
        {"create file", Texts::CreateFileFailedText(L"C:\\a.txt"), L"无法创建文件 \"C:\\a.txt\""},
        {"write file", Texts::WriteFileFailedText(L"C:\\a.txt"), L"无法写入文件 \"C:\\a.txt\""},
        {"write INI file", Texts::WriteIniFailedText(L"C:\\v.ini"), L"无法写入文件 C:\\v.ini"},
        {"no open key", Texts::NoOpenRegistryKeyText(L"Top"), L"没有打开的注册表项，无法访问值 \"Top\""},
        {"registry read", Texts::RegistryReadFailedText(L"Top"), L"无法读取注册表值 \"Top\""},
        {"registry type", Texts::RegistryWrongTypeText(L"Top"), L"注册表值 \"Top\" 的类型不正确"},
        {"registry write", Texts::RegistryWriteFailedText(L"Top"), L"无法写入注册表值 \"Top\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Made, c.Expected);
    }
}

} // namespace
