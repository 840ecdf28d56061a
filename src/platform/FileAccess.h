// Paths as the file system is asked about them, and the open of a file for hashing.
//
// FileList and the report keep every path as the user knows it; only the calls that reach the
// file system see its extended-length form ("\\?\C:\...", "\\?\UNC\server\share\..."). That form
// lifts the MAX_PATH limit and is taken by the system exactly as written, so the names that the
// folder walk found (a trailing dot or blank included) still name the same entries.
#pragma once

#include <windows.h>

#include <string>

// The extended-length form of Path. Forward slashes become backslashes, "." and ".." are
// resolved (never above the drive or the share), empty names between separators and a separator
// at the end are dropped; every other name is kept exactly, trailing dots and blanks included.
// A path already in the extended or the device form ("\\?\", "\\.\") is returned unchanged, and
// so is an empty one, which names nothing.
// A relative path hangs on Base, an absolute folder: "x" and ".\x" below it, "\x" below its
// root; for a drive-relative path ("D:x") Base is that drive's current folder. Base is not used
// for an absolute path.
std::wstring ExtendedLengthPath(const std::wstring& Path, const std::wstring& Base);

// The same with Base the process's current folder (that drive's, for "D:x"), as the platform
// resolves it.
std::wstring ExtendedLengthPath(const std::wstring& Path);

// The full path of the program's own file; empty when the system cannot give it.
std::wstring ProgramFilePath();

// True when Path names something that exists and is not a folder.
bool IsExistingFile(const std::wstring& Path);

// Path and Name joined by one backslash, also when Path is a root that ends in one.
std::wstring JoinPath(const std::wstring& Path, const std::wstring& Name);

// What the hash job reports for a path that opens as something other than a file on a disk
// (a pipe, a character device): it would read forever or as empty data.
constexpr DWORD ErrorNotADiskFile = ERROR_UNSUPPORTED_TYPE;

// Opens the file at ExtendedPath for reading from start to end. Returns the handle, which the
// caller closes; or INVALID_HANDLE_VALUE with the reason in Error: the system's code when the
// open failed, ErrorNotADiskFile when what opened is not a disk file (it is closed again).
HANDLE OpenFileForHashing(const std::wstring& ExtendedPath, DWORD& Error);

// Attributes of what ExtendedPath names, links followed; INVALID_FILE_ATTRIBUTES when nothing is
// there (a dangling link included).
DWORD FollowedAttributes(const std::wstring& ExtendedPath);

// Identity of a folder on its volume: two paths with equal ids reach the same folder (through a
// link, for instance).
struct TFolderId {
    DWORD Volume = 0;
    DWORD IndexHigh = 0;
    DWORD IndexLow = 0;
    bool operator==(const TFolderId&) const = default;
};

// The id of the folder at ExtendedPath, links followed; false when it cannot be obtained.
bool GetFolderId(const std::wstring& ExtendedPath, TFolderId& Id);
