// The texts of a verification against a checksum file and the tally behind its summary. Every
// line ends with CR LF, like the lines of report blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TVerifyOutcome { Equal, Different, Unreadable };

// Files verified so far, by outcome.
struct TVerifyTally {
    int64_t Equal = 0;
    int64_t Different = 0;
    int64_t Unreadable = 0;

    void Add(TVerifyOutcome Outcome);
    int64_t Total() const { return Equal + Different + Unreadable; }
    // A mismatch or an unreadable file: the taskbar button shows its error state.
    bool AnyFault() const { return Different != 0 || Unreadable != 0; }
};

// Shown at most, of the lines that could not be understood, by number.
constexpr std::size_t BadLineNumbersShown = 10;

// "校验结果: 一致" or "校验结果: 不一致（校验文件中为 <expected>）", the expected digest exactly as
// the checksum file writes it, whatever case the report's digest lines use.
std::wstring VerifyResultLine(bool Equal, const std::wstring& Expected);

// "无法识别的行: K 行（第 3、7 行）"; the first ten numbers, then "等" when there are more.
// Empty when every line was understood.
std::wstring BadLinesLine(const std::vector<int>& BadLines);

// The block that closes a verification: the checksum file, the counts and the bad lines.
std::wstring VerifySummaryBlock(const std::wstring& ChecksumPath, const TVerifyTally& Tally,
                                const std::vector<int>& BadLines);

// Why a checksum file gives nothing to verify, when it could be read.
enum class TChecksumFileProblem { Empty, NoUsableLine, TooLarge };

// Larger checksum files are refused rather than read into memory.
constexpr uint64_t MaxChecksumFileSize = 256ull * 1024 * 1024;

// The one error block for a checksum file that gives nothing to verify: the file, the reason
// and, when it has lines, which could not be understood.
std::wstring ChecksumFileProblemBlock(const std::wstring& ChecksumPath, TChecksumFileProblem Problem,
                                      const std::vector<int>& BadLines);
