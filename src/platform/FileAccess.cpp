#include "FileAccess.h"

#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

#include "PathText.h"
#include "ScopedHandle.h"

namespace {

constexpr wchar_t ExtendedPrefix[] = L"\\\\?\\";
constexpr wchar_t ExtendedUncPrefix[] = L"\\\\?\\UNC\\";
constexpr wchar_t DevicePrefix[] = L"\\\\.\\";

// The file is read once from start to end, by overlapped reads that a cancel can end.
constexpr DWORD HashOpenFlags = FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL;
constexpr wchar_t NtPrefix[] = L"\\??\\";

bool StartsWith(const std::wstring& Text, const wchar_t* Prefix) {
    return Text.rfind(Prefix, 0) == 0;
}

// The port digits of COM and LPT: 0-9 and the superscripts 1, 2 and 3.
bool IsPortDigit(wchar_t C) {
    return (C >= L'0' && C <= L'9') || C == L'\u00B9' || C == L'\u00B2' || C == L'\u00B3';
}

// "\\server\share\..." with backslashes only: true with the share name, also for a path
// that ends after it.
bool UncShare(std::wstring_view Unc, std::wstring_view& Share) {
    const size_t server = Unc.find(L'\\');
    if (server == std::wstring_view::npos)
        return false;
    Share = Unc.substr(server + 1);
    Share = Share.substr(0, Share.find(L'\\'));
    return true;
}

// Already in the extended or the device form: the system takes such a path as it is.
bool IsExtendedOrDevice(const std::wstring& Path) {
    return StartsWith(Path, ExtendedPrefix) || StartsWith(Path, DevicePrefix);
}

// An absolute path's root in the extended form: "\\?\C:", "\\?\UNC\server\share".
std::wstring ExtendedRoot(const TPathParts& Parts) {
    if (StartsWith(Parts.Root, L"\\\\"))
        return ExtendedUncPrefix + Parts.Root.substr(2);
    return ExtendedPrefix + Parts.Root;
}

std::wstring FullPathName(const wchar_t* Path) {
    DWORD size = GetFullPathNameW(Path, 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    if (size == 0)
        return full;
    size = GetFullPathNameW(Path, size, full.data(), nullptr);
    full.resize(size < full.size() ? size : 0);
    return full;
}

} // namespace

std::wstring ExtendedLengthPath(const std::wstring& Path, const std::wstring& Base) {
    if (Path.empty() || IsExtendedOrDevice(Path))
        return Path;
    const std::wstring path = BackslashesOnly(Path);
    if (IsExtendedOrDevice(path))
        return path;

    TPathParts parts = SplitPath(path);
    if (!parts.IsAbsolute()) {
        const TPathParts base = SplitPath(Base);
        if (!base.IsAbsolute())
            return path; // nothing to hang it on: left for the system to refuse
        // A drive-relative path hangs on Base as that drive's folder, "\x" on Base's root.
        parts = ResolveBelow(base, parts);
    }
    std::wstring result = ExtendedRoot(parts);
    for (const std::wstring& name : parts.Names)
        result += L"\\" + name;
    if (parts.Names.empty() && result.size() == 6) // "\\?\C:" alone names the drive, not its root
        result += L"\\";
    return result;
}

std::wstring ExtendedLengthPath(const std::wstring& Path) {
    const std::wstring slashed = BackslashesOnly(Path);
    if (IsExtendedOrDevice(slashed) || SplitPath(slashed).IsAbsolute())
        return ExtendedLengthPath(Path, std::wstring());
    const bool driveRelative = Path.size() >= 2 && IsDriveLetter(Path[0]) && Path[1] == L':';
    return ExtendedLengthPath(Path, FullPathName(driveRelative ? Path.substr(0, 2).c_str() : L"."));
}

std::wstring FullPath(const std::wstring& Path, const std::wstring& Extended) {
    if (StartsWith(Path, ExtendedPrefix))
        return Path;
    if (StartsWith(Extended, ExtendedUncPrefix))
        return L"\\\\" + Extended.substr(std::size(ExtendedUncPrefix) - 1);
    if (StartsWith(Extended, ExtendedPrefix))
        return Extended.substr(std::size(ExtendedPrefix) - 1);
    return Path;
}

std::wstring FullPath(const std::wstring& Path) {
    return FullPath(Path, ExtendedLengthPath(Path));
}

bool IsDeviceName(const std::wstring& Path) {
    std::wstring_view name(Path);
    const size_t last = name.find_last_of(L"\\/");
    if (last != std::wstring_view::npos)
        name.remove_prefix(last + 1);
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == L':')
        name.remove_prefix(2); // "C:nul"
    // The system looks at the name before its extension or a colon, blanks at its end dropped.
    name = name.substr(0, name.find_first_of(L".:"));
    while (!name.empty() && name.back() == L' ')
        name.remove_suffix(1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (SameName(name, device))
            return true;
    return name.size() == 4 && (StartsWithName(name, L"COM") || StartsWithName(name, L"LPT")) && IsPortDigit(name[3]);
}

DWORD CheckPathNamesAFile(const std::wstring& Path) {
    const std::wstring path = BackslashesOnly(Path);
    if (IsDeviceName(path) || StartsWith(path, NtPrefix) || StartsWith(path, DevicePrefix))
        return ErrorNotADiskFile;
    std::wstring_view unc;
    if (StartsWith(path, ExtendedPrefix)) {
        const std::wstring_view rest = std::wstring_view(path).substr(4);
        if (StartsWithName(rest, L"UNC\\"))
            unc = rest.substr(4);
        else if (!(rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == L':') && !StartsWithName(rest, L"Volume{"))
            return ErrorNotADiskFile; // GLOBALROOT and the rest of the object namespace
    } else if (StartsWith(path, L"\\\\")) {
        unc = std::wstring_view(path).substr(2);
    }
    std::wstring_view share;
    if (!unc.empty() && UncShare(unc, share) && (SameName(share, L"pipe") || SameName(share, L"mailslot")))
        return ErrorNotADiskFile;
    return ERROR_SUCCESS;
}

bool IsExistingFile(const std::wstring& Path) {
    const DWORD attributes = GetFileAttributesW(Path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

HANDLE OpenFileForHashing(const std::wstring& ExtendedPath, DWORD& Error) {
    // Whatever a path names, it is looked at before it is opened: opening a device or a pipe
    // may already wait, and reading one may never end.
    Error = CheckPathNamesAFile(ExtendedPath);
    if (Error != ERROR_SUCCESS)
        return INVALID_HANDLE_VALUE;
    // Attributes that cannot be read leave the question to the open, unless nothing is there:
    // a path that names nothing is not asked for twice.
    const DWORD attributes = GetFileAttributesW(ExtendedPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            Error = error;
            return INVALID_HANDLE_VALUE;
        }
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Error = ErrorNotADiskFile;
        return INVALID_HANDLE_VALUE;
    }
    TFileHandle file(CreateFileW(ExtendedPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 HashOpenFlags, nullptr));
    if (!file.Valid()) {
        Error = GetLastError();
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    const DWORD type = GetFileType(file.Get());
    if (type == FILE_TYPE_DISK)
        return file.Release();
    Error = type == FILE_TYPE_UNKNOWN && GetLastError() != ERROR_SUCCESS ? GetLastError() : ErrorNotADiskFile;
    return INVALID_HANDLE_VALUE;
}

namespace {

// What the file system knows of the entry at ExtendedPath, links followed; a folder too.
bool GetFollowedInformation(const std::wstring& ExtendedPath, BY_HANDLE_FILE_INFORMATION& Info) {
    TFileHandle entry(CreateFileW(ExtendedPath.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return entry.Valid() && GetFileInformationByHandle(entry.Get(), &Info);
}

} // namespace

DWORD FollowedAttributes(const std::wstring& ExtendedPath) {
    const DWORD attributes = GetFileAttributesW(ExtendedPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return attributes;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFollowedInformation(ExtendedPath, info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool GetFolderId(const std::wstring& ExtendedPath, TFolderId& Id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFollowedInformation(ExtendedPath, info))
        return false;
    Id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

std::wstring ProgramFilePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}
