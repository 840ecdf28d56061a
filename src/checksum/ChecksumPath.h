// Paths as checksum files need them: where a file is written relative to the checksum file's
// folder, whether it lies below that folder, and which file a name read from one names. The
// algebra of paths itself (roots, names, "." and "..", case) is PathText's.
#pragma once

#include <string>
#include <string_view>

#include "PathText.h"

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
