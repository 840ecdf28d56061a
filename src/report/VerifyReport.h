// The texts of a verification against a checksum file and the tally behind its summary. Every
// line ends with CR LF, like the lines of report blocks; every name in them is shown through
// VisibleName, so that a checksum file cannot add lines of its own.
//
// Errors in report: none; these are texts made from values. The Windows side (win/Utils.h) gives
// empty text for whatever it cannot obtain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ChecksumParser.h"

// Missing: the listed file does not exist; Unreadable: it exists (or cannot be told apart from
// one that does) and could not be read.
enum class TVerifyOutcome { Equal, Different, Unreadable, Missing };

// What the taskbar button shows once a verification has ended. Fault: a file differs or cannot be
// read, the checksum file is of no use, or not one listed file exists. MissingOnly: every file
// found is equal, some listed ones are missing. Unverified: no file failed, but the publisher's
// signature could not be verified.
enum class TVerifyVerdict { Clean, MissingOnly, Unverified, Fault };

// Files verified so far, by outcome.
struct TVerifyTally {
    int64_t Equal = 0;
    int64_t Different = 0;
    int64_t Unreadable = 0;
    int64_t Missing = 0;

    void Add(TVerifyOutcome Outcome);
    int64_t Total() const { return Equal + Different + Unreadable + Missing; }
    bool NoneExists() const { return Missing != 0 && Missing == Total(); }
    TVerifyVerdict Verdict() const;
};

// Everything the summary block tells besides the checksum file's path.
struct TVerifySummary {
    TVerifyTally Tally;
    std::vector<int> BadLines;
    int64_t OutsideFolder = 0; // entries whose file does not lie below the checksum file's folder
    bool Signed = false;
    bool MessageWithoutSignature = false;
    int UnendedSignatureLine = 0; // see TChecksumFile
    TDigestChoice Digests;     // the digests the files found were checked with
    // The publisher's signature, right under the checksum file's line (ChecksumSignature.h);
    // empty when the file has none.
    std::wstring SignatureLines;
};

// Shown at most, of the lines that could not be understood, by number.
constexpr std::size_t BadLineNumbersShown = 10;

// "校验结果: 一致" or "校验结果: 不一致（校验文件中为 <expected>）", the expected digest exactly as
// the checksum file writes it, whatever case the report's digest lines use.
std::wstring VerifyResultLine(bool Equal, const std::wstring& Expected);

// "无法识别的行: K 行（第 3、7 行）"; the first ten numbers, then "等" when there are more.
// Empty when every line was understood.
std::wstring BadLinesLine(const std::vector<int>& BadLines);

// The one block of the listed files that do not exist, after the blocks of the files verified:
// "未找到的文件 (N 个):" and one path a line. Empty when none is missing.
std::wstring MissingFilesBlock(const std::vector<std::wstring>& Paths);

// The characters of one part of that block at most, a path longer than that alone excepted.
constexpr std::size_t MissingFilesPartChars = 64 * 1024;

// The same block in parts of whole lines, in order, for a list too long to hand over at once:
// every part but the last ends without its last line's break, so that each part appended to
// the view as lines continues the one before, and the view shows the block MissingFilesBlock
// gives. Part returns false to stop. Nothing when no path is missing.
void ForEachMissingFilesPart(const std::vector<std::wstring>& Paths,
                             const std::function<bool(const std::wstring& Part)>& Part);
// The same for Count paths that PathAt(0..Count-1) gives, so that a caller keeping its paths
// elsewhere (a verification: the checksum file's entries) need not copy them into a list.
void ForEachMissingFilesPart(std::size_t Count, const std::function<std::wstring(std::size_t)>& PathAt,
                             const std::function<bool(const std::wstring& Part)>& Part);

// The block that closes a verification: the checksum file, the counts, the digests used
// ("摘要算法: BLAKE3", when a file was checked), whether any file was found, the entries outside
// the checksum file's folder, the bad lines and the signature.
std::wstring VerifySummaryBlock(const std::wstring& ChecksumPath, const TVerifySummary& Summary);

// Why a checksum file gives nothing to verify, when it could be read. Empty: no line holds
// anything; NoChecksumLine: only comments (or a signature's frame); NoUsableLine: lines, none
// understood; the others: beyond one of the limits in ChecksumParser.h.
enum class TChecksumFileProblem { None, Empty, NoChecksumLine, NoUsableLine, TooLarge, LineTooLong, TooManyEntries };

// The problem of a parsed checksum file; None when it has entries to verify.
TChecksumFileProblem ProblemOf(const TChecksumFile& File);

// The one error block for a checksum file that gives nothing to verify: the file, the reason
// and what File tells more (the lines not understood, the line beyond the limit, the signature).
std::wstring ChecksumFileProblemBlock(const std::wstring& ChecksumPath, TChecksumFileProblem Problem,
                                      const TChecksumFile& File = {});
