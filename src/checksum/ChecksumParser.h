// Reading checksum files that other tools write: GNU lines ("<hex>  name", "<hex> *name" and
// the escaped form that starts with a backslash), BSD tags ("SHA256 (name) = <hex>"), SFV lines
// ("name <CRC32>") with ";" comments, any of them inside an OpenPGP clear-signed message. Pure:
// the caller reads the bytes and opens the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChecksumTypes.h"

// Decodes bytes of the system's active ANSI code page. Windows passes MultiByteToWideChar with
// CP_ACP; other builds and tests pass a stand-in. Without one, bytes are taken as Latin-1.
using TAnsiDecoder = std::wstring (*)(std::string_view Bytes);

// How the file's text was read. Ansi: no byte order mark, and at least one line that is not
// UTF-8 (the others are still read as UTF-8).
enum class TChecksumEncoding { Utf8Bom, Utf8, Utf16LeBom, Utf16BeBom, Ansi };

// What one checksum file may hold at most; a file beyond any of them is refused whole, before
// anything is verified. The size is checked by whoever reads the file, before reading it.
constexpr uint64_t MaxChecksumFileSize = 256ull * 1024 * 1024;
// Characters of one line: the longest Windows path (32,767 characters), every character escaped,
// with the digest and a tag, fits twice over.
constexpr std::size_t MaxChecksumLineLength = 128 * 1024;
constexpr std::size_t MaxChecksumEntries = 1000000;

// The limits a parse applies; a benchmark may raise them to time longer lines.
struct TChecksumLimits {
    std::size_t LineLength = MaxChecksumLineLength;
    std::size_t Entries = MaxChecksumEntries;
};

enum class TChecksumLimit { None, LineLength, Entries };

struct TChecksumEntry {
    int Line = 0;      // 1-based line number in the file
    std::wstring Name; // the name as the file gives it, escapes undone
    TChecksumAlgorithm Algorithm{};
    // Neither a tag nor the file's name named the algorithm, and other digests share the length
    // of this one (SHA256, SHA3-256 and BLAKE3 all have 64 digits): Algorithm is the first of them
    // in DigestTable, and the verification decides among them (AlgorithmsOfHexLength) by the
    // first listed file that is there.
    bool ByLength = false;
    std::wstring Expected;      // the digest as written, case kept
    std::wstring Path;          // the file to open: Name resolved against the file's folder
    bool OutsideFolder = false; // Path does not lie below the checksum file's folder
};

struct TChecksumFile {
    TChecksumEncoding Encoding = TChecksumEncoding::Utf8;
    std::vector<TChecksumEntry> Entries;
    std::vector<int> BadLines;  // numbers of the lines that are neither entries, comments nor blank
    bool OnlyBlankLines = true; // no line holds anything but blanks: the file is empty
    bool Signed = false;        // an OpenPGP signature block, whole; never checked here
    // A clear-signed message whose signature never comes.
    bool MessageWithoutSignature = false;
    // The number of the line that starts a signature block without its end, or 0; the lines after
    // it are read as the file's own lines.
    int UnendedSignatureLine = 0;
    // A limit the file goes beyond; then Entries and BadLines are empty and ExceededLine is the
    // number of the line that went beyond it.
    TChecksumLimit Exceeded = TChecksumLimit::None;
    int ExceededLine = 0;
};

// The algorithm that a checksum file's name announces: its extension (.sha512, .b3, .sfv …) or a
// name such as SHA256SUMS, B3SUMS or b2sums.txt; nullopt when the name tells nothing.
std::optional<TChecksumAlgorithm> AlgorithmOfChecksumName(std::wstring_view ChecksumPath);

// The file's text: UTF-16 in the order its byte order mark gives; otherwise each line as UTF-8
// when it is valid UTF-8, else in the ANSI code page, so that one stray byte costs only its own
// line. A UTF-8 byte order mark is dropped.
std::wstring DecodeChecksumText(std::string_view Bytes, TAnsiDecoder DecodeAnsi, TChecksumEncoding* Encoding = nullptr);

// Every line of the file in order. A line's algorithm comes from its tag, else from the file's
// name, else from its digest's length (see TChecksumEntry::ByLength); a digest whose length does not fit that algorithm makes
// the line bad. The frame of an OpenPGP clear-signed message (its header, its signature) is no
// line of the file, and its dash-escaped lines are read without the "- ". Only one line is
// decoded at a time: the file's text is never held whole, and a line far beyond the length limit
// is refused without being decoded.
TChecksumFile ParseChecksumFile(std::string_view Bytes, const std::wstring& ChecksumPath, TAnsiDecoder DecodeAnsi,
                                const TChecksumLimits& Limits = {});
