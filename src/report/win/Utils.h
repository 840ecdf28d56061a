// The lines that describe a file in its report block, and the throughput text. Each routine
// returns text and touches nothing else; what cannot be obtained gives empty text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "LocaleFormat.h"

// The end of every line of a report block and of the result view (CR LF).
constexpr wchar_t LineBreak[] = L"\r\n";

// "文件名称: ..." with the whole path, or only its last part when ShowPath is false; control
// characters written out (VisibleName).
std::wstring GetFileNameLine(const std::wstring& Path, bool ShowPath);
// "文件大小: <short size> (<grouped bytes> 字节)".
std::wstring GetFileSizeLine(int64_t Size);
// "文件版本: a.b.c.d" from the file version of the fixed version record, or empty text.
std::wstring GetFileVersionLine(const std::wstring& Path);
// The same line for the file at Path, already open as FileHandle (with read access). Only an
// executable image, which begins with "MZ", can carry version information: any other file gets
// empty text without asking the version service, which is slow. The file's position is kept.
std::wstring GetFileVersionLine(const std::wstring& Path, HANDLE FileHandle);
// "修改时间: ..." from the last-write time in local time, or empty text.
std::wstring GetFileTimeLine(HANDLE FileHandle);
// " (x.xx MB/s)" for files that took more than a second, else empty text.
std::wstring GetSpeedText(int64_t Size, int64_t ElapsedMs);

// Fills FormatSettings() from the user's regional settings; call once at start-up.
void LoadFormatSettings();

// The system's message text for an error code, without trailing line breaks.
std::wstring SysErrorMessage(DWORD Code);
