// Paths in the form the file system is asked about them, and the open of a file for hashing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "FileAccess.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/UnixSide.h"

namespace {

TEST(ExtendedLengthPath, TableOfPathKinds) {
    struct TCase {
        const wchar_t* Path;
        const wchar_t* Base;
        const wchar_t* Expected;
    } const cases[] = {
        // Absolute: Base is not looked at.
        {L"C:\\a\\b.txt", L"", L"\\\\?\\C:\\a\\b.txt"},
        {L"c:/a/b.txt", L"", L"\\\\?\\c:\\a\\b.txt"},
        {L"C:\\", L"", L"\\\\?\\C:\\"},
        {L"C:\\a\\", L"", L"\\\\?\\C:\\a"},
        {L"C:\\\\a", L"", L"\\\\?\\C:\\a"}, // a drive's root walked: two separators side by side
        {L"\\\\srv\\share\\a\\b", L"", L"\\\\?\\UNC\\srv\\share\\a\\b"},
        {L"//srv/share/a", L"", L"\\\\?\\UNC\\srv\\share\\a"},
        // "." and ".." resolved, never above the drive or the share.
        {L"C:\\a\\.\\b\\..\\c", L"", L"\\\\?\\C:\\a\\c"},
        {L"C:\\..\\..\\x", L"", L"\\\\?\\C:\\x"},
        {L"\\\\srv\\share\\..\\x", L"", L"\\\\?\\UNC\\srv\\share\\x"},
        // Names as found, which the plain form would cut.
        {L"C:\\a\\trailingdot.txt.", L"", L"\\\\?\\C:\\a\\trailingdot.txt."},
        {L"C:\\a\\endspace.txt ", L"", L"\\\\?\\C:\\a\\endspace.txt "},
        {L"C:\\a\\dots...\\x", L"", L"\\\\?\\C:\\a\\dots...\\x"},
        {L"C:\\a\\ lead. . ", L"", L"\\\\?\\C:\\a\\ lead. . "},
        // Relative to Base.
        {L"b.txt", L"C:\\work\\dir", L"\\\\?\\C:\\work\\dir\\b.txt"},
        {L".\\sub/./b.txt", L"C:\\work\\dir", L"\\\\?\\C:\\work\\dir\\sub\\b.txt"},
        {L"..\\b.txt", L"C:\\work\\dir", L"\\\\?\\C:\\work\\b.txt"},
        {L"\\top\\b.txt", L"C:\\work\\dir", L"\\\\?\\C:\\top\\b.txt"},
        {L"\\top", L"\\\\srv\\share\\dir", L"\\\\?\\UNC\\srv\\share\\top"},
        {L"D:rel\\x", L"D:\\cur", L"\\\\?\\D:\\cur\\rel\\x"},
        {L"b.txt.", L"C:\\work", L"\\\\?\\C:\\work\\b.txt."},
        // Already in the extended or the device form: unchanged.
        {L"\\\\?\\C:\\a\\..\\b.", L"", L"\\\\?\\C:\\a\\..\\b."},
        {L"\\\\?\\UNC\\srv\\share\\x", L"", L"\\\\?\\UNC\\srv\\share\\x"},
        {L"\\\\.\\pipe\\name", L"", L"\\\\.\\pipe\\name"},
        {L"", L"C:\\work", L""}, // names nothing, not the current folder
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Narrow(c.Path));
        EXPECT_EQ(ExtendedLengthPath(c.Path, c.Base), c.Expected);
    }
}

TEST(ExtendedLengthPath, RelativePathsHangOnTheCurrentFolder) {
    wchar_t current[MAX_PATH] = {};
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    const std::wstring expected = ExtendedLengthPath(current, L"");
    EXPECT_EQ(ExtendedLengthPath(L"x.txt."), JoinPath(expected, L"x.txt."));
    EXPECT_EQ(ExtendedLengthPath(L"."), expected);
    EXPECT_EQ(ExtendedLengthPath(std::wstring(current, 2) + L"y"), JoinPath(expected, L"y"));
}

// What the job opens: disk files only, names exactly as they are on the disk.
TEST(OpenFileForHashing, DiskFilesOpenOtherKindsAreRefused) {
    TempDir dir;
    TUnixTreeRemoval removal(dir.Path().wstring());
    const std::wstring folder = ExtendedLengthPath(dir.Path().wstring());
    // Made through the extended form: the plain form would cut the trailing dot and blank.
    for (const wchar_t* name : {L"trailingdot.txt.", L"endspace.txt "}) {
        HANDLE file = CreateFileW(JoinPath(folder, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    dir.WriteFile(L"plain.txt", "abc");

    struct TCase {
        const wchar_t* Name;
        DWORD Error; // ERROR_SUCCESS: opens
    };
    std::vector<TCase> cases = {{L"trailingdot.txt.", ERROR_SUCCESS},
                                {L"endspace.txt ", ERROR_SUCCESS},
                                {L"plain.txt", ERROR_SUCCESS},
                                {L"missing.txt", ERROR_FILE_NOT_FOUND}};
    if (UnderWine()) {
        const std::string unix = UnixPath(dir.Path().wstring());
        ASSERT_FALSE(unix.empty());
        ASSERT_TRUE(RunUnixScript("mkfifo '" + unix + "/fifo' && ln -s /dev/zero '" + unix + "/zero'"));
        cases.push_back({L"fifo", ErrorNotADiskFile});
        cases.push_back({L"zero", ErrorNotADiskFile});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(Narrow(c.Name));
        DWORD error = ERROR_SUCCESS;
        HANDLE file = OpenFileForHashing(JoinPath(folder, c.Name), error);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.Error == ERROR_SUCCESS);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        else
            EXPECT_EQ(error, c.Error);
    }
    // The reason is the system's text, which the error block quotes.
    wchar_t text[256] = {};
    EXPECT_NE(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ErrorNotADiskFile, 0,
                             text, 256, nullptr),
              0u);
}

} // namespace
