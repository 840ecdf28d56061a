#include "Utils.h"

#include <shlwapi.h>

#include <vector>

#include "PlatformError.h"
#include "Texts.h"
#include "VisibleName.h"
#include "ScopedHandle.h"

namespace {

// StrFormatByteSizeW writes at most this many UTF-16 units, the terminating zero included.
constexpr UINT ShortSizeCapacity = 260;

// Replaces Target with the user's value of one locale item; keeps it when the item is missing.
void ReadLocaleItem(LCTYPE Item, std::wstring& Target) {
    wchar_t buffer[16] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, Item, buffer, 16);
    if (length > 0)
        Target.assign(buffer, static_cast<size_t>(length - 1));
}

// False only when the file surely is no executable image: it is shorter than the signature or
// begins with something else. A head that cannot be read leaves the question to the version
// service.
bool MayBeExecutableImage(HANDLE File) {
    LARGE_INTEGER position{};
    const LARGE_INTEGER noMove{};
    if (!SetFilePointerEx(File, noMove, &position, FILE_CURRENT))
        return true;
    char head[2] = {};
    DWORD got = 0;
    OVERLAPPED fromStart{}; // offset 0, whatever the file's position
    // Waited for here also when File was opened for overlapped reads: the read writes into
    // this frame.
    TEventHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    fromStart.hEvent = done.Get();
    const BOOL read = (ReadFile(File, head, sizeof head, nullptr, &fromStart) || GetLastError() == ERROR_IO_PENDING) &&
                      GetOverlappedResult(File, &fromStart, &got, TRUE);
    SetFilePointerEx(File, position, nullptr, FILE_BEGIN);
    if (!read)
        return true;
    return got == sizeof head && head[0] == 'M' && head[1] == 'Z';
}

} // namespace

std::wstring GetFileNameLine(const std::wstring& Path, bool ShowPath) {
    std::wstring name = Path;
    if (!ShowPath) {
        // "C:a.txt" names a file relative to drive C's current folder: the colon ends the drive.
        const size_t last = Path.find_last_of(L"\\:");
        if (last != std::wstring::npos)
            name = Path.substr(last + 1);
    }
    return Texts::FileNameLabel + VisibleName(name) + LineBreak;
}

std::wstring GetFileSizeLine(int64_t Size) {
    wchar_t shortSize[ShortSizeCapacity] = {};
    // On failure the buffer stays empty; the line still carries the exact byte count.
    StrFormatByteSizeW(Size, shortSize, ShortSizeCapacity);
    return Texts::FileSizeLabel + Texts::FileSizeText(shortSize, FormatGrouped(Size)) + LineBreak;
}

std::wstring GetFileVersionLine(const std::wstring& Path) {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(Path.c_str(), &unused);
    if (size == 0)
        return {};

    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(Path.c_str(), 0, size, info.data()))
        return {};

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) || fixed == nullptr ||
        fixedLength < sizeof(VS_FIXEDFILEINFO))
        return {};

    // The file version, not the product version; each part is an unsigned 16-bit number.
    return Texts::FileVersionLabel + std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." + std::to_wstring(HIWORD(fixed->dwFileVersionLS)) +
           L"." + std::to_wstring(LOWORD(fixed->dwFileVersionLS)) + LineBreak;
}

std::wstring GetFileVersionLine(const std::wstring& Path, HANDLE FileHandle) {
    if (!MayBeExecutableImage(FileHandle))
        return {};
    return GetFileVersionLine(Path);
}

std::wstring GetFileTimeLine(HANDLE FileHandle) {
    FILETIME creation, lastAccess, lastWrite, localWrite;
    SYSTEMTIME fields;
    if (!GetFileTime(FileHandle, &creation, &lastAccess, &lastWrite) ||
        !FileTimeToLocalFileTime(&lastWrite, &localWrite) || !FileTimeToSystemTime(&localWrite, &fields))
        return {};
    return Texts::FileTimeLabel +
           FormatReportDateTime(fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute,
                                fields.wSecond) +
           LineBreak;
}

std::wstring GetSpeedText(int64_t Size, int64_t ElapsedMs) {
    // A file done within a second gets no throughput.
    if (ElapsedMs <= 1000)
        return {};
    const double megabytesPerSecond = static_cast<double>(Size) / static_cast<double>(ElapsedMs) / 1000.0;
    return Texts::SpeedText(FormatFixed2(megabytesPerSecond));
}

void LoadFormatSettings() {
    TFormatSettings& settings = FormatSettings();
    ReadLocaleItem(LOCALE_STHOUSAND, settings.ThousandSeparator);
    ReadLocaleItem(LOCALE_SDECIMAL, settings.DecimalSeparator);
    ReadLocaleItem(LOCALE_STIME, settings.TimeSeparator);
}

std::wstring SysErrorMessage(DWORD Code) {
    std::wstring text = SystemErrorText(Code);
    // Control characters and the closing full stop go too: the text is quoted inside a report
    // line.
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
        text.pop_back();
    return text;
}
