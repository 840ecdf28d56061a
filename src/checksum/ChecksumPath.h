// Windows paths as checksum files need them, worked out as text so that any build can check
// them: both separators, drive and UNC roots, the extended-length prefix, "." and "..", and
// names compared without regard to case as the file system does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A path cut into its root and its names. Root is "C:" for a drive, "\\server\share" for a
// share (backslashes, prefix "\\?\" and "\\?\UNC\" removed), "\" for a path from the root of
// the current drive, "C:" with DriveRelative for "C:name", empty for a relative path. Names
// have no empty entries and no "."; ".." is applied where a name precedes it and kept at the
// start of a relative path.
struct TPathParts {
    std::wstring Root;
    bool DriveRelative = false;
    std::vector<std::wstring> Names;

    bool IsAbsolute() const { return !Root.empty() && Root != L"\\" && !DriveRelative; }
};

TPathParts SplitPath(std::wstring_view Path);

// Root and names joined with Separator ('\\' or '/'); a share root takes it too.
std::wstring JoinPath(const TPathParts& Parts, wchar_t Separator);

// Case-insensitive comparison of names as Windows makes it for the letters of the Latin,
// Greek and Cyrillic alphabets and their full-width forms; other characters compare as they are.
bool SameName(std::wstring_view A, std::wstring_view B);

// The folder that holds Path: everything before its last separator; empty when there is none.
std::wstring FolderOf(std::wstring_view Path);

// Path relative to Folder when the file lies below it (same root, Folder's names a prefix of
// the file's), else the whole path; either way with Separator between names.
std::wstring PathForChecksumFile(std::wstring_view Path, std::wstring_view Folder, wchar_t Separator);

// True when the file at Path lies below Folder: the same root and Folder's names followed by at
// least one more. Both are taken as SplitPath takes them.
bool LiesBelow(std::wstring_view Path, std::wstring_view Folder);

// The path to open for a name read from a checksum file in Folder: an absolute name as it is,
// a name from the root of the drive on Folder's drive, anything else below Folder; backslash
// separators, "." and ".." applied, no extended-length prefix (the opener adds it).
std::wstring ResolveChecksumName(std::wstring_view Name, std::wstring_view Folder);
