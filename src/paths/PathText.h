// Windows paths worked out as text, so that any build can check them: both separators, drive and
// UNC roots, the extended-length prefix, "." and "..", and names compared without regard to case
// as the file system does. Checksum files (ChecksumPath) and the platform's extended-length form
// (FileAccess) both work with this one algebra.
//
// Errors: none; every routine gives text for any text, and nothing here asks the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// '\' and '/', which Windows takes alike.
bool IsSeparator(wchar_t C);
bool IsDriveLetter(wchar_t C);

// Case-insensitive comparison of names as Windows makes it for the letters of the Latin,
// Greek and Cyrillic alphabets and their full-width forms; other characters compare as they are.
// No other character folds to an ASCII letter, so a name compared with an ASCII one ("CON")
// matches exactly its ASCII spellings in any case.
bool SameName(std::wstring_view A, std::wstring_view B);
// True when Text starts with Prefix, compared as SameName compares.
bool StartsWithName(std::wstring_view Text, std::wstring_view Prefix);

// A path cut into its root and its names. Root is "C:" for a drive, "\\server\share" for a
// share (backslashes, prefix "\\?\" and "\\?\UNC\" removed), "\" for a path from the root of
// the current drive, "C:" with DriveRelative for "C:name", empty for a relative path. Names
// have no empty entries and no "."; ".." takes the name before it away, is kept at the start of
// a relative path and is dropped at the root of any other: a path never climbs above its root.
struct TPathParts {
    std::wstring Root;
    bool DriveRelative = false;
    std::vector<std::wstring> Names;

    bool IsAbsolute() const { return !Root.empty() && Root != L"\\" && !DriveRelative; }
};

TPathParts SplitPath(std::wstring_view Path);

// Path's names applied to Base in turn, as they would be written after it: a rooted Path ("\x")
// starts again from Base's root, a relative or drive-relative one continues below Base's names.
// Path's own root is not looked at otherwise; a caller keeps an absolute Path as it is.
TPathParts ResolveBelow(TPathParts Base, const TPathParts& Path);

// Root and names joined with Separator ('\\' or '/'); a share root takes it too. "." for a
// relative path without names.
std::wstring JoinParts(const TPathParts& Parts, wchar_t Separator);

// Folder and Name joined by one backslash, also when Folder is a root that ends in one.
std::wstring JoinPath(const std::wstring& Folder, const std::wstring& Name);

// The folder that holds Path: everything before its last separator, empty when there is none.
// A folder that is a root keeps its separator ("C:\", "\", "\\?\C:\"), since without it "C:"
// would name the drive's current folder and "" the current folder.
std::wstring FolderOf(std::wstring_view Path);

// Path with every '/' turned into '\'.
std::wstring BackslashesOnly(std::wstring Path);
