// What the checksum files deal in: the record a finished file leaves for saving, with a digest
// for each row of DigestTable, and the comparison of two digests.
//
// Errors in checksum: none are raised. The parser takes any bytes: what it cannot understand
// becomes a bad line or a limit in TChecksumFile, never an exception; the codecs replace what
// they cannot decode; the writer leaves out what no line can hold. What to show is the
// report's (VerifyReport.h).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "DigestTable.h"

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
