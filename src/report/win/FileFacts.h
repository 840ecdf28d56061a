// What the system tells of a file for its report block (its version, its modification time, the
// shell's short size). Each routine only reads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "FileBlock.h"

// The shell's short form of a size ("6.25 MB"), as the size line shows it (TShortSizeText).
std::wstring ShortSizeText(int64_t Size);
// The file version of the fixed version record of the file at Path; false when it has none.
bool GetFileVersion(const std::wstring& Path, TFileVersion& Version);
// True when a file beginning with the Size bytes at Head may be an executable image ("MZ"): only
// such a file can carry version information.
bool IsExecutableImageHead(const void* Head, size_t Size);
// The same for the file at Path, already open as FileHandle (with read access). Only an
// executable image (IsExecutableImageHead) can carry version information: any other file gives
// false without asking the version service, which is slow. The file's position is kept.
bool GetFileVersion(const std::wstring& Path, HANDLE FileHandle, TFileVersion& Version);
// The same when the file's first HeadSize bytes are at hand in Head (a small file read whole):
// nothing more is read to tell that a file is no executable image.
bool GetFileVersion(const std::wstring& Path, const void* Head, size_t HeadSize, TFileVersion& Version);
// The last-write time in local time; false when it cannot be read.
bool GetFileModified(HANDLE FileHandle, TLocalTime& Time);
