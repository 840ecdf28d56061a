// Paths in the form the file system is asked about them, and the open of a file for hashing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "FileAccess.h"
#include "ScopedHandle.h"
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

// Paths from a stranger (a checksum file's entries): what leads elsewhere than to a file on a
// disk is known by its name alone.
TEST(CheckPathNamesAFile, DevicesNamespacesAndPipesAreKnownByName) {
    const wchar_t* const refused[] = {
        // Device names, in any folder, with any extension, in any case.
        L"C:\\d\\CON", L"C:\\d\\con.txt", L"\\\\?\\C:\\d\\nul", L"C:\\d\\Aux.tar.gz", L"C:\\d\\PRN", L"C:\\d\\com1",
        L"C:\\d\\COM9.log", L"C:\\d\\com0", L"C:\\d\\LPT1", L"C:\\d\\lpt9.x", L"C:\\d\\COM\u00B9",
        L"C:\\d\\LPT\u00B3.txt", L"C:\\d\\CONIN$", L"C:\\d\\conout$.txt", L"d/nul", L"nul", L"C:nul",
        // Blanks before the extension or at the end, a colon: the same device.
        L"C:\\d\\nul .txt", L"C:\\d\\CON ", L"C:\\d\\con:", L"C:\\d\\aux:stream",
        // The device and object namespaces.
        L"\\\\.\\NUL", L"\\\\.\\C:\\x.txt", L"\\\\.\\pipe\\x", L"//./pipe/x", L"\\\\?\\GLOBALROOT\\Device\\Null",
        L"\\\\?\\globalroot\\x", L"\\??\\C:\\x", L"\\\\?\\pipe\\x",
        // A server's pipes and mailslots.
        L"\\\\server\\pipe\\x", L"\\\\?\\UNC\\server\\PIPE\\x", L"\\\\server\\mailslot\\x", L"\\\\server\\pipe",
        L"//localhost/pipe/x"};
    const wchar_t* const accepted[] = {
        L"C:\\d\\console.txt", L"C:\\d\\nul1", L"C:\\d\\com10", L"C:\\d\\com", L"C:\\d\\lpt", L"C:\\d\\auxiliary",
        L"C:\\d\\xnul", L"C:\\d\\.nul", L"C:\\d\\com1x",
        // A device name as a folder: the last name decides.
        L"C:\\CON\\file.txt", L"\\\\?\\C:\\d\\a.txt", L"\\\\?\\UNC\\server\\share\\pipe", L"\\\\server\\share\\pipe\\x",
        L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x", L"relative.txt", L""};
    for (const wchar_t* path : refused) {
        SCOPED_TRACE(Narrow(path));
        EXPECT_EQ(CheckPathNamesAFile(path), ErrorNotADiskFile);
    }
    for (const wchar_t* path : accepted) {
        SCOPED_TRACE(Narrow(path));
        EXPECT_EQ(CheckPathNamesAFile(path), DWORD(ERROR_SUCCESS));
    }
}

// What the job opens: disk files only, names exactly as they are on the disk.
TEST(OpenFileForHashing, DiskFilesOpenOtherKindsAreRefused) {
    TempDir dir;
    TUnixTreeRemoval removal(dir.Path().wstring());
    const std::wstring folder = ExtendedLengthPath(dir.Path().wstring());
    // Made through the extended form: the plain form would cut the trailing dot and blank, and
    // would reach the device NUL.
    for (const wchar_t* name : {L"trailingdot.txt.", L"endspace.txt ", L"nul.txt"}) {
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
    dir.MakeDir(L"folder");
    std::vector<TCase> cases = {{L"trailingdot.txt.", ERROR_SUCCESS},
                                {L"endspace.txt ", ERROR_SUCCESS},
                                {L"plain.txt", ERROR_SUCCESS},
                                {L"missing.txt", ERROR_FILE_NOT_FOUND},
                                {L"folder", ErrorNotADiskFile},
                                // A file of that name all the same: such names are never opened.
                                {L"nul.txt", ErrorNotADiskFile}};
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
    // The file is opened for overlapped reads.
    DWORD error = ERROR_SUCCESS;
    TFileHandle plain(OpenFileForHashing(JoinPath(folder, L"plain.txt"), error));
    ASSERT_TRUE(plain.Valid());
    OVERLAPPED at1{};
    at1.Offset = 1;
    at1.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    char bytes[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(plain.Get(), bytes, sizeof bytes, nullptr, &at1) || GetLastError() == ERROR_IO_PENDING);
    EXPECT_TRUE(GetOverlappedResult(plain.Get(), &at1, &got, TRUE));
    EXPECT_EQ(std::string(bytes, got), "bc");
    CloseHandle(at1.hEvent);
    // The reason is the system's text, which the error block quotes.
    wchar_t text[256] = {};
    EXPECT_NE(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ErrorNotADiskFile, 0,
                             text, 256, nullptr),
              0u);
}

// A pipe is refused before it is opened: its one instance is still free for the next client.
TEST(OpenFileForHashing, APipeIsNotOpened) {
    const std::wstring name = L"\\\\.\\pipe\\veskar-fileaccess-" + std::to_wstring(GetCurrentProcessId());
    TFileHandle server(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr));
    ASSERT_TRUE(server.Valid());
    DWORD error = ERROR_SUCCESS;
    for (const std::wstring& path :
         {name, L"\\\\localhost\\pipe\\veskar-fileaccess-" + std::to_wstring(GetCurrentProcessId())}) {
        SCOPED_TRACE(Narrow(path));
        EXPECT_EQ(OpenFileForHashing(ExtendedLengthPath(path), error), INVALID_HANDLE_VALUE);
        EXPECT_EQ(error, ErrorNotADiskFile);
    }
    TFileHandle client(CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(client.Valid()) << "the pipe's instance was taken: " << GetLastError();
}

} // namespace
