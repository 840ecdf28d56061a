#include "FileFacts.h"

#include <shlwapi.h>

#include <vector>

#include "ScopedHandle.h"

namespace {

// StrFormatByteSizeW writes at most this many UTF-16 units, the terminating zero included.
constexpr UINT ShortSizeCapacity = 260;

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
    return IsExecutableImageHead(head, got);
}

} // namespace

bool IsExecutableImageHead(const void* Head, size_t Size) {
    // An executable image begins with "MZ".
    const char* head = static_cast<const char*>(Head);
    return Size >= 2 && head[0] == 'M' && head[1] == 'Z';
}

std::wstring ShortSizeText(int64_t Size) {
    wchar_t shortSize[ShortSizeCapacity] = {};
    // On failure the buffer stays empty; the line still carries the exact byte count.
    StrFormatByteSizeW(Size, shortSize, ShortSizeCapacity);
    return shortSize;
}

bool GetFileVersion(const std::wstring& Path, TFileVersion& Version) {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(Path.c_str(), &unused);
    if (size == 0)
        return false;

    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(Path.c_str(), 0, size, info.data()))
        return false;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) || fixed == nullptr ||
        fixedLength < sizeof(VS_FIXEDFILEINFO))
        return false;

    // The file version, not the product version.
    Version = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
               LOWORD(fixed->dwFileVersionLS)};
    return true;
}

bool GetFileVersion(const std::wstring& Path, HANDLE FileHandle, TFileVersion& Version) {
    return MayBeExecutableImage(FileHandle) && GetFileVersion(Path, Version);
}

bool GetFileVersion(const std::wstring& Path, const void* Head, size_t HeadSize, TFileVersion& Version) {
    return IsExecutableImageHead(Head, HeadSize) && GetFileVersion(Path, Version);
}

bool GetFileModified(HANDLE FileHandle, TLocalTime& Time) {
    FILETIME creation, lastAccess, lastWrite, localWrite;
    SYSTEMTIME fields;
    if (!GetFileTime(FileHandle, &creation, &lastAccess, &lastWrite) ||
        !FileTimeToLocalFileTime(&lastWrite, &localWrite) || !FileTimeToSystemTime(&localWrite, &fields))
        return false;
    Time = {fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond};
    return true;
}
