// What the checksum files deal in: the four algorithms with their names and digest lengths, the
// record a finished file leaves for saving, and one entry read from a checksum file.
//
// Errors in checksum: none are raised. The parser takes any bytes: what it cannot understand
// becomes a bad line or a limit in TChecksumFile, never an exception; the codecs replace what
// they cannot decode; the writer leaves out what no line can hold. What to show is the
// report's (VerifyReport.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TChecksumAlgorithm { MD5, SHA1, SHA256, CRC32 };

constexpr std::size_t ChecksumAlgorithmCount = 4;

struct TChecksumAlgorithmInfo {
    TChecksumAlgorithm Algorithm;
    const wchar_t* Name;   // as in the report's digest lines and in BSD tags: "SHA256"
    std::size_t HexLength; // digits of the digest in hexadecimal
};

// Indexed by the enum's value.
extern const std::array<TChecksumAlgorithmInfo, ChecksumAlgorithmCount> ChecksumAlgorithms;

inline const TChecksumAlgorithmInfo& AlgorithmInfo(TChecksumAlgorithm Algorithm) {
    return ChecksumAlgorithms[static_cast<std::size_t>(Algorithm)];
}

// The algorithm whose digest has that many hexadecimal digits.
std::optional<TChecksumAlgorithm> AlgorithmOfHexLength(std::size_t Length);

// One finished file as the job leaves it beside the view's text. Digests hold lower-case
// hexadecimal text, empty for an algorithm that was not computed. A file that could not be
// opened or sized has Failed set and the system's message in Error, and no digests.
struct TFileRecord {
    std::wstring Path; // full path, as the job opened it
    std::array<std::wstring, ChecksumAlgorithmCount> Digests;
    bool Failed = false;
    std::wstring Error;

    const std::wstring& Digest(TChecksumAlgorithm Algorithm) const {
        return Digests[static_cast<std::size_t>(Algorithm)];
    }
};

using TFileRecords = std::vector<TFileRecord>;

// Hexadecimal text with its letters in lower case, as records and GNU checksum lines hold digests.
std::wstring LowerHex(std::wstring Hex);

// True when two hexadecimal digests are the same number of the same digits, ignoring case.
bool SameDigest(std::wstring_view A, std::wstring_view B);
