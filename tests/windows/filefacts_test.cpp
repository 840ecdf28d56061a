// What the system tells of a file, as its report lines show it: the byte-size text of the shell,
// the version record of a built program, the last-write time of a file whose time the test sets;
// and the user's separators loaded from the locale. Each test restores the process-wide format
// settings it changes.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FileBlock.h"
#include "FileFacts.h"
#include "UserLocale.h"
#include "Texts.h"
#include "VeskarVersion.h"
#include "support/TempDir.h"
#include "support/windows/FileLines.h"

namespace {

class ReportLines : public testing::Test {
protected:
    void SetUp() override { saved_ = FormatSettings(); }
    void TearDown() override { FormatSettings() = saved_; }

    static void UseSeparators(const wchar_t* Thousand, const wchar_t* Decimal, const wchar_t* Time) {
        FormatSettings().ThousandSeparator = Thousand;
        FormatSettings().DecimalSeparator = Decimal;
        FormatSettings().TimeSeparator = Time;
    }

private:
    TFormatSettings saved_;
};

// ---- size line ------------------------------------------------------------------------------

std::wstring ShellShortSize(int64_t Size) {
    wchar_t buffer[260] = {};
    EXPECT_NE(StrFormatByteSizeW(Size, buffer, 260), nullptr);
    return buffer;
}

struct SizeCase {
    int64_t Size;
    const wchar_t* Comma;
    const wchar_t* Dot;
};

TEST_F(ReportLines, SizeLineJoinsTheShellShortSizeAndTheGroupedByteCount) {
    const std::vector<SizeCase> cases = {
        {0, L"0", L"0"},
        {999, L"999", L"999"},
        {1000, L"1,000", L"1.000"},
        {1234567890, L"1,234,567,890", L"1.234.567.890"},
        // Beyond 4 GB: cut to 32 bits this would be 705,032,704, whose short text differs.
        {5000000000, L"5,000,000,000", L"5.000.000.000"},
    };
    ASSERT_NE(ShellShortSize(5000000000), ShellShortSize(705032704));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        const std::wstring shortSize = ShellShortSize(c.Size);
        ASSERT_FALSE(shortSize.empty());
        UseSeparators(L",", L".", L":");
        EXPECT_EQ(GetFileSizeLine(c.Size), Texts::FileSizeLabel + Texts::FileSizeText(shortSize, c.Comma) + L"\r\n");
        UseSeparators(L".", L",", L":");
        EXPECT_EQ(GetFileSizeLine(c.Size), Texts::FileSizeLabel + Texts::FileSizeText(shortSize, c.Dot) + L"\r\n");
    }
}

// ---- version line ---------------------------------------------------------------------------

std::wstring BuiltProgram() {
    wchar_t value[MAX_PATH * 2] = {};
    const DWORD length = GetEnvironmentVariableW(L"VESKAR_EXE", value, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2)
        return {};
    // Under Wine the variable holds the host's path; made full it lands on the drive that
    // maps the host's root.
    wchar_t full[MAX_PATH * 2] = {};
    const DWORD fullLength = GetFullPathNameW(value, MAX_PATH * 2, full, nullptr);
    return fullLength == 0 || fullLength >= MAX_PATH * 2 ? std::wstring(value) : std::wstring(full);
}

// A VS_VERSIONINFO block with no children: its fixed record, or none when FixedRecord is false.
std::vector<BYTE> VersionBlock(DWORD FileMS, DWORD FileLS, DWORD ProductMS, DWORD ProductLS, bool FixedRecord) {
    const wchar_t key[] = L"VS_VERSION_INFO";
    const size_t keyEnd = 3 * sizeof(WORD) + sizeof(key);             // header and key with its zero
    const size_t valueStart = (keyEnd + 3) & ~static_cast<size_t>(3); // value aligned to 32 bits
    VS_FIXEDFILEINFO fixed = {};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileVersionMS = FileMS;
    fixed.dwFileVersionLS = FileLS;
    fixed.dwProductVersionMS = ProductMS;
    fixed.dwProductVersionLS = ProductLS;
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_APP;

    std::vector<BYTE> block(valueStart + (FixedRecord ? sizeof(fixed) : 0));
    const WORD header[3] = {static_cast<WORD>(block.size()), static_cast<WORD>(FixedRecord ? sizeof(fixed) : 0), 0};
    std::memcpy(block.data(), header, sizeof(header));
    std::memcpy(block.data() + sizeof(header), key, sizeof(key));
    if (FixedRecord)
        std::memcpy(block.data() + valueStart, &fixed, sizeof(fixed));
    return block;
}

// A copy of the built program whose only resource is the given version block.
std::wstring ProgramWithVersionBlock(const TempDir& Dir, const std::wstring& Name, const std::vector<BYTE>& Block) {
    const std::wstring program = BuiltProgram();
    const std::wstring copy = (Dir.Path() / Name).wstring();
    if (program.empty() || !CopyFileW(program.c_str(), copy.c_str(), FALSE))
        return {};
    HANDLE update = BeginUpdateResourceW(copy.c_str(), TRUE);
    if (update == nullptr)
        return {};
    const BOOL added = UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                                       MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<BYTE*>(Block.data()),
                                       static_cast<DWORD>(Block.size()));
    if (!EndUpdateResourceW(update, !added) || !added)
        return {};
    return copy;
}

TEST_F(ReportLines, VersionLineOfTheBuiltProgram) {
    const std::wstring program = BuiltProgram();
    ASSERT_FALSE(program.empty()) << "VESKAR_EXE is not set";
    ASSERT_NE(GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileVersionLine(program), Texts::FileVersionLabel + std::wstring(VESKAR_VERSION_TEXT_W) + L"\r\n");
}

TEST_F(ReportLines, VersionLineTakesTheFileVersionAsFourUnsignedParts) {
    TempDir dir;
    // File version 65535.1.300.40000: every part in its place, the high halves not taken as
    // signed. The product version differs, so taking it would show.
    const std::wstring path = ProgramWithVersionBlock(
        dir, L"versioned.exe", VersionBlock(0xFFFF0001, (300u << 16) | 40000u, 0x00090008, 0x00070006, true));
    ASSERT_FALSE(path.empty()) << "cannot prepare the versioned program";
    EXPECT_EQ(GetFileVersionLine(path), Texts::FileVersionLabel + std::wstring(L"65535.1.300.40000\r\n"));
}

TEST_F(ReportLines, VersionLineIsEmptyWithoutAFixedVersionRecord) {
    TempDir dir;
    const std::wstring textFile = dir.WriteFile(L"notes.txt", "plain text, no version\r\n").wstring();
    EXPECT_EQ(GetFileVersionLine(textFile), L"");
    EXPECT_EQ(GetFileVersionLine((dir.Path() / L"missing.exe").wstring()), L"");

    // A version block that lacks its fixed record must not be read past its end.
    const std::wstring bare = ProgramWithVersionBlock(dir, L"bare.exe", VersionBlock(0, 0, 0, 0, false));
    ASSERT_FALSE(bare.empty()) << "cannot prepare the program without a fixed record";
    DWORD unused = 0;
    ASSERT_NE(GetFileVersionInfoSizeW(bare.c_str(), &unused), 0u) << "the version block should still be there";
    EXPECT_EQ(GetFileVersionLine(bare), L"");
}

TEST_F(ReportLines, VersionLineOfAnOpenFileIsTheSameAsByPathAndKeepsThePosition) {
    TempDir dir;
    const struct {
        const char* What;
        std::wstring Path;
    } cases[] = {
        {"the built program", BuiltProgram()},
        {"a program with a version block",
         ProgramWithVersionBlock(dir, L"versioned.exe", VersionBlock(0x00020003, 0x00040005, 0, 0, true))},
        {"a program without a fixed record",
         ProgramWithVersionBlock(dir, L"bare.exe", VersionBlock(0, 0, 0, 0, false))},
        {"a text file", dir.WriteFile(L"notes.txt", "plain text, no version\r\n").wstring()},
        {"a text file that begins like a program", dir.WriteFile(L"mz.txt", "MZ but nothing more").wstring()},
        {"a one-byte file", dir.WriteFile(L"m.txt", "M").wstring()},
        {"an empty file", dir.WriteFile(L"empty.txt", "").wstring()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_FALSE(c.Path.empty()) << "cannot prepare the file";
        HANDLE file = CreateFileW(c.Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // The caller may already have read part of the file; it reads on from there afterwards.
        char first = 0;
        DWORD got = 0;
        ASSERT_TRUE(ReadFile(file, &first, 1, &got, nullptr));
        EXPECT_EQ(GetFileVersionLine(c.Path, file), GetFileVersionLine(c.Path));
        LARGE_INTEGER position{};
        EXPECT_TRUE(SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT));
        EXPECT_EQ(position.QuadPart, static_cast<LONGLONG>(got));
        CloseHandle(file);
        // The hash job's handle reads overlapped: the look at the file's head waits for its read.
        file = CreateFileW(c.Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileVersionLine(c.Path, file), GetFileVersionLine(c.Path));
        CloseHandle(file);
        // A small file read whole: its head tells, without a read of its own.
        std::string head(16, '\0');
        file = CreateFileW(c.Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(ReadFile(file, head.data(), DWORD(head.size()), &got, nullptr));
        CloseHandle(file);
        TFileVersion version{};
        const bool found = GetFileVersion(c.Path, head.data(), got, version);
        EXPECT_EQ(found ? FileVersionLine(version) : L"", GetFileVersionLine(c.Path));
    }
}

// ---- time line ------------------------------------------------------------------------------

// Sets the file's last-write time to the given local time, then opens it for reading as the
// hash job does.
HANDLE FileLastWrittenAt(const std::wstring& Path, const SYSTEMTIME& Local) {
    FILETIME local, utc;
    if (!SystemTimeToFileTime(&Local, &local) || !LocalFileTimeToFileTime(&local, &utc))
        return INVALID_HANDLE_VALUE;
    HANDLE writer = CreateFileW(Path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writer == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    const BOOL set = SetFileTime(writer, nullptr, nullptr, &utc);
    CloseHandle(writer);
    if (!set)
        return INVALID_HANDLE_VALUE;
    return CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
}

struct TimeCase {
    WORD Year, Month, Day, Hour, Minute, Second, Milliseconds;
    const wchar_t* Colon;
    const wchar_t* Dot;
};

TEST_F(ReportLines, TimeLineShowsTheLastWriteTimeInLocalTime) {
    TempDir dir;
    const std::wstring path = dir.WriteFile(L"dated.bin", "x").wstring();
    const std::vector<TimeCase> cases = {
        {2024, 3, 7, 9, 5, 3, 0, L"2024年03月07日，09:05:03", L"2024年03月07日，09.05.03"},
        // Milliseconds are dropped, not rounded into the next second.
        {2024, 3, 7, 9, 5, 3, 999, L"2024年03月07日，09:05:03", L"2024年03月07日，09.05.03"},
        {2023, 12, 31, 23, 59, 59, 0, L"2023年12月31日，23:59:59", L"2023年12月31日，23.59.59"},
        {2000, 1, 1, 0, 0, 0, 0, L"2000年01月01日，00:00:00", L"2000年01月01日，00.00.00"},
        {2024, 10, 11, 13, 14, 15, 0, L"2024年10月11日，13:14:15", L"2024年10月11日，13.14.15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Colon)));
        SYSTEMTIME local = {};
        local.wYear = c.Year;
        local.wMonth = c.Month;
        local.wDay = c.Day;
        local.wHour = c.Hour;
        local.wMinute = c.Minute;
        local.wSecond = c.Second;
        local.wMilliseconds = c.Milliseconds;
        HANDLE file = FileLastWrittenAt(path, local);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot set the file's time, error " << GetLastError();
        UseSeparators(L",", L".", L":");
        EXPECT_EQ(GetFileTimeLine(file), Texts::FileTimeLabel + std::wstring(c.Colon) + L"\r\n");
        UseSeparators(L".", L",", L".");
        EXPECT_EQ(GetFileTimeLine(file), Texts::FileTimeLabel + std::wstring(c.Dot) + L"\r\n");
        CloseHandle(file);
    }
}

TEST_F(ReportLines, TimeLineIsEmptyWhenTheTimeCannotBeRead) {
    EXPECT_EQ(GetFileTimeLine(nullptr), L"");
    // A valid handle of something that is not a file.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(GetFileTimeLine(event), L"");
    CloseHandle(event);
}

// ---- locale texts --------------------------------------------------------------------------

std::wstring UserLocaleItem(LCTYPE Item) {
    wchar_t buffer[64] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, Item, buffer, 64);
    return length > 0 ? std::wstring(buffer, static_cast<size_t>(length - 1)) : std::wstring(L"?");
}

TEST_F(ReportLines, LoadFormatSettingsTakesTheUsersSeparators) {
    UseSeparators(L"#t", L"#d", L"#s");
    LoadFormatSettings();
    EXPECT_EQ(FormatSettings().ThousandSeparator, UserLocaleItem(LOCALE_STHOUSAND));
    EXPECT_EQ(FormatSettings().DecimalSeparator, UserLocaleItem(LOCALE_SDECIMAL));
    EXPECT_EQ(FormatSettings().TimeSeparator, UserLocaleItem(LOCALE_STIME));
    EXPECT_NE(FormatSettings().DecimalSeparator, L"#d");
    EXPECT_NE(FormatSettings().TimeSeparator, L"#s");
}

} // namespace
