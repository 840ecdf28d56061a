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

#include "ChecksumEntries.h"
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

struct TChecksumFile {
    TChecksumEncoding Encoding = TChecksumEncoding::Utf8;
    TChecksumEntries Entries;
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

// Watches a checksum file's bytes as they are read: true once they hold a line that
// ParseChecksumFile refuses as too long (LineLength as in its limits) whatever bytes follow, so
// that the reading can stop there. The parse of the bytes read up to then refuses the file with
// the same line as the parse of the whole file would: the lines before it are the same, and the
// parse never reads past a refusal.
class TLongLineWatch {
public:
    explicit TLongLineWatch(std::size_t LineLength = MaxChecksumLineLength);
    // Bytes: every byte read so far, the same ones as at the last call and those after them.
    bool Seen(std::string_view Bytes);

private:
    std::size_t refusedBytes_;
    bool started_ = false, utf16_ = false, bigEndian_ = false, seen_ = false;
    std::size_t scanned_ = 0;   // bytes looked at; for UTF-16 whole units only
    std::size_t lineStart_ = 0; // where the line being read began
};

// Every line of the file in order. A line's algorithm comes from its tag, else from the file's
// name, else from its digest's length (see TChecksumEntry::ByLength); a digest whose length does not fit that algorithm makes
// the line bad. The frame of an OpenPGP clear-signed message (its header, its signature) is no
// line of the file, and its dash-escaped lines are read without the "- ". Only one line is
// decoded at a time: the file's text is never held whole, and a line far beyond the length limit
// is refused without being decoded.
TChecksumFile ParseChecksumFile(std::string_view Bytes, const std::wstring& ChecksumPath, TAnsiDecoder DecodeAnsi,
                                const TChecksumLimits& Limits = {});
