// What the checksum files deal in: the record a finished file leaves for saving, with a digest
// for each row of DigestTable, the case of digests and the comparison of two digests.
//
// Errors in checksum: none are raised. The parser takes any bytes: what it cannot understand
// becomes a bad line or a limit in TChecksumFile, never an exception; the codecs replace what
// they cannot decode; the writer leaves out what no line can hold. What to show is the
// report's (VerifyReport.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DigestTable.h"

// A file's version from its version resource: major, minor, build and revision.
using TFileVersion = std::array<std::uint16_t, 4>;

// A moment in local time, to the second, as the report writes it.
struct TLocalTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    bool operator==(const TLocalTime&) const = default;
};

// The step at which a file's processing failed: what its error block says first.
enum class TFileFailure { None, Open, Size, Read, Digest };

// How a file compared with its entry in a checksum file.
struct TDigestCheck {
    std::wstring Expected; // the entry's digest exactly as the checksum file writes it
    bool Matched = false;
    bool operator==(const TDigestCheck&) const = default;
};

// One file as the hash job leaves it: the one source of its report block and of its lines in
// checksum files. Digests hold lower-case hexadecimal text, empty for an algorithm that was not
// computed. A file that failed has no digests, and Error says why.
struct TFileRecord {
    std::wstring Path;                   // full path, as the job opened it: what checksum files name
    std::wstring ListedPath;             // as the list or the checksum file gave it: what the report shows
    std::int64_t Size = 0;               // the bytes read; the size the file had when no digest was asked for
    std::optional<TFileVersion> Version; // when asked for and the file has one
    std::optional<TLocalTime> Modified;  // the last write, when asked for and known
    std::array<std::wstring, ChecksumAlgorithmCount> Digests;
    std::optional<std::uint32_t> ElapsedMs; // how long the digests took; none when none ran
    std::optional<TDigestCheck> Check;      // in a verification
    TFileFailure Failure = TFileFailure::None;
    // The system's message; for a digest that failed, the digest's report label before it.
    std::wstring Error;

    bool Failed() const { return Failure != TFileFailure::None; }
    const std::wstring& Digest(TChecksumAlgorithm Algorithm) const {
        return Digests[static_cast<std::size_t>(Algorithm)];
    }
    bool operator==(const TFileRecord&) const = default;
};

// Hex in the case that every text of a digest is written in: upper case when Upper, else lower.
// Only the digits a-f change.
std::wstring DigestInCase(std::wstring_view Hex, bool Upper);

// True when two hexadecimal digests are the same number of the same digits, ignoring case.
bool SameDigest(std::wstring_view A, std::wstring_view B);
