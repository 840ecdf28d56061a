/*
 * Gets a file's size, version or modification time as raw values and hands them to the block's own
 * line formatters, so expected and reported text share one layout; a failed lookup gives an empty
 * string.
 */
#include "FileLines.h"

#include "FileBlock.h"
#include "FileFacts.h"

std::wstring GetFileSizeLine(int64_t Size) {
    return FileSizeLine(Size, ShortSizeText(Size));
}

std::wstring GetFileVersionLine(const std::wstring& Path) {
    TFileVersion version{};
    return GetFileVersion(Path, version) ? FileVersionLine(version) : std::wstring();
}

std::wstring GetFileVersionLine(const std::wstring& Path, HANDLE FileHandle) {
    TFileVersion version{};
    return GetFileVersion(Path, FileHandle, version) ? FileVersionLine(version) : std::wstring();
}

std::wstring GetFileTimeLine(HANDLE FileHandle) {
    TLocalTime time;
    return GetFileModified(FileHandle, time) ? FileTimeLine(time) : std::wstring();
}
