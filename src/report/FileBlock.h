// The report block of one file, rendered from its record and the job's options alone: the record
// is the one source of the view's text and of checksum files. Nothing here asks the platform;
// the one text the platform must give (the shell's short form of a size) is passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// What a line of the view is. A file's block is typed line by line where it is written, so that
// the view knows which of its lines are which (and how to colour them) without reading them back;
// a line of any other block is Plain, Fault or Match by its colour alone.
enum class TLineKind : uint8_t {
    Plain,
    Fault, // red: a fault that no file's line reports (a summary's count of mismatches)
    Match, // green
    Name,
    Size,
    Version,
    Time,
    CalcTime,
    CheckMatch,    // "校验结果: 一致", green
    CheckMismatch, // "校验结果: 不一致…", red
    ErrorHead,     // an error block's first line, naming the file
    ErrorReason,   // "错误原因：…", red
    Digest,        // Digest + an algorithm's index: that digest's line; the kinds end here
};

constexpr TLineKind DigestLineKind(TChecksumAlgorithm Algorithm) {
    return static_cast<TLineKind>(static_cast<uint8_t>(TLineKind::Digest) + static_cast<uint8_t>(Algorithm));
}
// The digest whose line Kind is, if it is one.
std::optional<TChecksumAlgorithm> DigestOfLine(TLineKind Kind);

// The kinds of the lines of Record's block as Options ask for it, in the block's order: the
// plan that FileBlock writes.
std::vector<TLineKind> FileBlockKinds(const TFileRecord& Record, const THashOptions& Options);

// The block of Record as Options ask for it, each line ending in LineBreak. A file read to its
// end: the name line, then the size, version and time lines, the digest lines in the order of
// DigestTable (upper case when Options.Upcase), the time the digests took and a
// verification's result. A failed file: its error block, the step that failed and the reason.
std::wstring FileBlock(const TFileRecord& Record, const THashOptions& Options, TShortSizeText ShortSize);
