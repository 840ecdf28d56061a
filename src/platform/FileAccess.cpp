#include "FileAccess.h"

#include <initializer_list>
#include <string_view>
#include <vector>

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

bool IsDriveLetter(wchar_t C) {
    return (C >= L'A' && C <= L'Z') || (C >= L'a' && C <= L'z');
}

wchar_t AsciiUpper(wchar_t C) {
    return (C >= L'a' && C <= L'z') ? wchar_t(C - L'a' + L'A') : C;
}

// Case-insensitive for ASCII letters, which is all the names compared here hold.
bool SameName(std::wstring_view A, std::wstring_view B) {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (AsciiUpper(A[i]) != AsciiUpper(B[i]))
            return false;
    return true;
}

bool StartsWithName(std::wstring_view Text, std::wstring_view Prefix) {
    return Text.size() >= Prefix.size() && SameName(Text.substr(0, Prefix.size()), Prefix);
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

// Splits Rest at backslashes into Names, resolving "." and ".." and dropping empty names. A ".."
// at the top stays at the top: the caller's root is never left.
void AppendNames(const std::wstring& Rest, std::vector<std::wstring>& Names) {
    size_t start = 0;
    while (start <= Rest.size()) {
        size_t end = Rest.find(L'\\', start);
        if (end == std::wstring::npos)
            end = Rest.size();
        const std::wstring name = Rest.substr(start, end - start);
        if (name == L"..") {
            if (!Names.empty())
                Names.pop_back();
        } else if (!name.empty() && name != L".") {
            Names.push_back(name);
        }
        start = end + 1;
    }
}

// A drive ("C:") or a share ("\\server\share") path with backslashes only: its root in the
// extended form and what follows the root. False for a path that is not absolute.
bool SplitAbsolute(const std::wstring& Path, std::wstring& Root, std::wstring& Rest) {
    if (Path.size() >= 3 && IsDriveLetter(Path[0]) && Path[1] == L':' && Path[2] == L'\\') {
        Root = ExtendedPrefix + Path.substr(0, 2);
        Rest = Path.substr(3);
        return true;
    }
    if (StartsWith(Path, L"\\\\")) {
        // The server and the share name form the root; ".." never climbs above them.
        size_t server = Path.find(L'\\', 2);
        size_t share = server == std::wstring::npos ? std::wstring::npos : Path.find(L'\\', server + 1);
        Root = ExtendedUncPrefix + Path.substr(2, share == std::wstring::npos ? std::wstring::npos : share - 2);
        Rest = share == std::wstring::npos ? std::wstring() : Path.substr(share + 1);
        return true;
    }
    return false;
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

std::wstring JoinPath(const std::wstring& Path, const std::wstring& Name) {
    if (!Path.empty() && Path.back() == L'\\')
        return Path + Name;
    return Path + L"\\" + Name;
}

std::wstring ExtendedLengthPath(const std::wstring& Path, const std::wstring& Base) {
    if (Path.empty() || StartsWith(Path, ExtendedPrefix) || StartsWith(Path, DevicePrefix))
        return Path;
    std::wstring path = Path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    if (StartsWith(path, ExtendedPrefix) || StartsWith(path, DevicePrefix))
        return path;

    std::wstring root, rest;
    if (!SplitAbsolute(path, root, rest)) {
        std::wstring baseRest;
        if (!SplitAbsolute(Base, root, baseRest))
            return path; // nothing to hang it on: left for the system to refuse
        if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':')
            rest = baseRest + L"\\" + path.substr(2); // drive-relative: Base is that drive's folder
        else if (!path.empty() && path[0] == L'\\')
            rest = path; // below the root of Base
        else
            rest = baseRest + L"\\" + path;
    }
    std::vector<std::wstring> names;
    AppendNames(rest, names);
    std::wstring result = root;
    for (const std::wstring& name : names)
        result += L"\\" + name;
    if (names.empty() && result.size() == 6) // "\\?\C:" alone names the drive, not its root
        result += L"\\";
    return result;
}

std::wstring ExtendedLengthPath(const std::wstring& Path) {
    std::wstring root, rest;
    std::wstring slashed = Path;
    for (wchar_t& c : slashed)
        if (c == L'/')
            c = L'\\';
    if (StartsWith(slashed, ExtendedPrefix) || StartsWith(slashed, DevicePrefix) || SplitAbsolute(slashed, root, rest))
        return ExtendedLengthPath(Path, std::wstring());
    const bool driveRelative = Path.size() >= 2 && IsDriveLetter(Path[0]) && Path[1] == L':';
    return ExtendedLengthPath(Path, FullPathName(driveRelative ? Path.substr(0, 2).c_str() : L"."));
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
    std::wstring path = Path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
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
    // Attributes that cannot be read leave the question to the open.
    const DWORD attributes = GetFileAttributesW(ExtendedPath.c_str());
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
