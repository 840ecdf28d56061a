// Writing a whole file so that what it replaces is never lost: the bytes go to a new file beside
// the target, which takes the target's place in one step once it is complete and on the disk.
#pragma once

#include <windows.h>

#include <string>

// The platform calls of a whole-file write: the real ones unless a test swapped them (a disk that
// fills up half-way through cannot be brought about at will).
struct TWholeFileIo {
    decltype(&::CreateFileW) CreateFileW = &::CreateFileW;
    decltype(&::WriteFile) WriteFile = &::WriteFile;
    decltype(&::FlushFileBuffers) FlushFileBuffers = &::FlushFileBuffers;
    decltype(&::MoveFileExW) MoveFileExW = &::MoveFileExW;
};

// Makes the file at Path hold exactly Bytes, creating it when it does not exist. The bytes are
// written to a new file in Path's folder and flushed to the disk; that file then replaces Path in
// one step (MoveFileExW, which works alike on Windows and under Wine). On any failure Path is left
// exactly as it was, no new file stays behind, and EPlatformError names Path with the system's
// text: "无法创建文件" when an existing Path cannot be replaced (another program holds it, it is
// read-only) or nothing can be created beside it, "无法写入文件" when writing, flushing or the
// replacing fails.
void WriteWholeFile(const std::wstring& Path, const std::string& Bytes, const TWholeFileIo& Io = {});
