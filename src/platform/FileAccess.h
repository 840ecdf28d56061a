// Paths as the file system is asked about them, and the open of a file for hashing.
//
// FileList and the report keep every path as the user knows it; only the calls that reach the
// file system see its extended-length form ("\\?\C:\...", "\\?\UNC\server\share\..."). That form
// lifts the MAX_PATH limit and is taken by the system exactly as written, so the names that the
// folder walk found (a trailing dot or blank included) still name the same entries.
#pragma once

#include <windows.h>

#include <string>

#include "PathText.h" // JoinPath, and the algebra of roots, names, "." and ".." used here

// The extended-length form of Path. Forward slashes become backslashes, "." and ".." are
// resolved as SplitPath resolves them (never above the drive or the share), empty names between
// separators and a separator at the end are dropped; every other name is kept exactly, trailing
// dots and blanks included.
// A path already in the extended or the device form ("\\?\", "\\.\") is returned unchanged, and
// so is an empty one, which names nothing.
// A relative path hangs on Base, an absolute folder: "x" and ".\x" below it, "\x" below its
// root; for a drive-relative path ("D:x") Base is that drive's current folder. Base is not used
// for an absolute path.
std::wstring ExtendedLengthPath(const std::wstring& Path, const std::wstring& Base);

// The same with Base the process's current folder (that drive's, for "D:x"), as the platform
// resolves it.
std::wstring ExtendedLengthPath(const std::wstring& Path);

// The full path the user knows for Path, from Extended, its extended-length form: the prefix
// taken off, so that every name stays as ExtendedLengthPath kept it, a trailing dot or blank
// included (GetFullPathNameW would cut them and so name another file). A path given in the
// extended or the device form is returned as it was given.
std::wstring FullPath(const std::wstring& Path, const std::wstring& Extended);
// The same with Extended made from Path against the process's current folder.
std::wstring FullPath(const std::wstring& Path);

// The full path of the program's own file; empty when the system cannot give it.
std::wstring ProgramFilePath();

// True when Path names something that exists and is not a folder.
bool IsExistingFile(const std::wstring& Path);

// What the hash job reports for a path that names something other than a file on a disk (a
// device, a pipe, a folder): it would read forever, as endless or as empty data, or not at all.
constexpr DWORD ErrorNotADiskFile = ERROR_UNSUPPORTED_TYPE;

// True when the last name of Path is one that Windows keeps for a device, in any folder and
// with any extension: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (with the superscript digits
// 1-3 too), CONIN$ and CONOUT$, in any case, blanks before the extension or a colon ignored
// ("nul.txt", "Com1 .log", "con:").
bool IsDeviceName(const std::wstring& Path);

// ErrorNotADiskFile when Path, by its name alone, leads somewhere else than to a file on a
// disk: a device name (see IsDeviceName), the device or object namespace ("\\.\",
// "\\?\GLOBALROOT", "\??\", any extended form other than a drive, a share or a volume) or
// a share that is a server's pipes or mailslots ("\\server\pipe\..."); ERROR_SUCCESS
// otherwise. Nothing is opened or asked of the file system.
DWORD CheckPathNamesAFile(const std::wstring& Path);

// Opens the file at ExtendedPath for reading from start to end, for overlapped reads (each read
// gives its offset), sharing it with other readers only. Returns the handle, which the caller
// closes; or INVALID_HANDLE_VALUE with the reason in Error. Before anything is opened, a path
// that CheckPathNamesAFile refuses, and a folder, get ErrorNotADiskFile; a path that names
// nothing gets the look-up's ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND; then the system's code
// when the open fails, and ErrorNotADiskFile again when what opened is no disk file after all
// (it is closed again).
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
