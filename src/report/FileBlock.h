// The report block of one file, rendered from its record and the job's options alone: the record
// is the one source of the view's text and of checksum files. Nothing here asks the platform;
// the one text the platform must give (the shell's short form of a size) is passed in.
#pragma once

#include <cstdint>
#include <string>

#include "ChecksumTypes.h"
#include "LocaleFormat.h"

// The end of every line of a report block and of the result view (CR LF).
constexpr wchar_t LineBreak[] = L"\r\n";

// The option check boxes as a job takes them at its start: one per digest, and the six lines
// options of each block.
struct THashOptions {
    TDigestChoice Digests = DesignedDigests();
    bool Path = true, Size = true, Ver = true, Time = true, CalcTime = false, Upcase = false;
};

// The short form of a size as the system's shell writes it ("6.25 MB"); empty when it has none.
using TShortSizeText = std::wstring (*)(int64_t Size);

// "文件名称: ..." with the whole path, or only its last part when ShowPath is false; control
// characters written out (VisibleName).
std::wstring GetFileNameLine(const std::wstring& Path, bool ShowPath);
// "文件大小: <short size> (<grouped bytes> 字节)".
std::wstring FileSizeLine(int64_t Size, const std::wstring& ShortSize);
// "文件版本: a.b.c.d".
std::wstring FileVersionLine(const TFileVersion& Version);
// "修改时间: yyyy年mm月dd日，HH:MM:ss".
std::wstring FileTimeLine(const TLocalTime& Time);
// " (x.xx MB/s)" for files that took more than a second, else empty text.
std::wstring GetSpeedText(int64_t Size, int64_t ElapsedMs);

// The block of Record as Options ask for it, each line ending in LineBreak. A file read to its
// end: the name line, then the size, version and time lines, the digest lines in the order of
// DigestTable (upper case when Options.Upcase), the time the digests took and a
// verification's result. A failed file: its error block, the step that failed and the reason.
std::wstring FileBlock(const TFileRecord& Record, const THashOptions& Options, TShortSizeText ShortSize);
