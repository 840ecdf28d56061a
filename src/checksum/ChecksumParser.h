// Reading checksum files that other tools write: GNU lines ("<hex>  name", "<hex> *name" and
// the escaped form that starts with a backslash), BSD tags ("SHA256 (name) = <hex>"), SFV lines
// ("name <CRC32>") with ";" comments. Pure: the caller reads the bytes and opens the files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChecksumTypes.h"

// Decodes bytes of the system's active ANSI code page. Windows passes MultiByteToWideChar with
// CP_ACP; other builds and tests pass a stand-in. Without one, bytes are taken as Latin-1.
using TAnsiDecoder = std::wstring (*)(std::string_view Bytes);

enum class TChecksumEncoding { Utf8Bom, Utf8, Utf16LeBom, Ansi };

struct TChecksumEntry {
    int Line = 0;      // 1-based line number in the file
    std::wstring Name; // the name as the file gives it, escapes undone
    TChecksumAlgorithm Algorithm{};
    std::wstring Expected; // the digest as written, case kept
    std::wstring Path;     // the file to open: Name resolved against the file's folder
};

struct TChecksumFile {
    TChecksumEncoding Encoding = TChecksumEncoding::Utf8;
    std::vector<TChecksumEntry> Entries;
    std::vector<int> BadLines; // numbers of the lines that are neither entries, comments nor blank
};

// The algorithm that a checksum file's name announces: its extension (.sha512, .sha256, .sha1,
// .md5, .sfv) or a name such as SHA256SUMS or MD5SUMS; nullopt when the name tells nothing.
std::optional<TChecksumAlgorithm> AlgorithmOfChecksumName(std::wstring_view ChecksumPath);

// The file's text by its byte order mark, else UTF-8 when the bytes are valid UTF-8, else the
// ANSI code page.
std::wstring DecodeChecksumText(std::string_view Bytes, TAnsiDecoder DecodeAnsi, TChecksumEncoding* Encoding = nullptr);

// Every line of the file in order. A line's algorithm comes from its tag, else from the file's
// name, else from its digest's length; a digest whose length does not fit that algorithm makes
// the line bad.
TChecksumFile ParseChecksumFile(std::string_view Bytes, const std::wstring& ChecksumPath, TAnsiDecoder DecodeAnsi);
