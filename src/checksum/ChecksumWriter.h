// Writing the records of finished files as a checksum file that other tools check: one format
// per digest of DigestTable, GNU lines ("<hex>  <path>", as sha256sum writes them) or SFV for
// CRC32.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "FileRecords.h"

// A checksum file's format is named by the one digest it holds; DigestTable gives its extension,
// its name in the Save dialog and its style.
using TChecksumFormat = TChecksumAlgorithm;

// The formats for which at least one record holds a digest, in the dialog's order
// (ChecksumFileOrder).
std::vector<TChecksumFormat> AvailableChecksumFormats(const TFileRecords& Records);

// The save dialog's filter list: "文本文件" first, then one filter per format given, then
// "所有文件"; pairs of NUL-terminated texts closed by one more NUL, as the dialog takes them.
std::wstring SaveDialogFilter(const std::vector<TChecksumFormat>& Formats);

// What the dialog's 1-based filter index chose: a format, or nullopt for the text of the view
// (the first filter, "文本文件"; the last, "所有文件"; or an index out of range).
std::optional<TChecksumFormat> FormatOfFilterIndex(const std::vector<TChecksumFormat>& Formats,
                                                   unsigned long FilterIndex);

// The comment line that opens an SFV file, without its line end.
std::wstring SfvCommentLine();

struct TChecksumText {
    std::string Bytes;     // UTF-8 without a byte order mark, lines ending in LF
    std::size_t Files = 0; // lines of files written; 0 means there is nothing to save
};

// The checksum file of Format for the records that hold its digest, in their order; error
// records and records without that digest are left out. Paths of files below the folder of
// ChecksumPath are written relative to it, other paths whole; names are separated by "/", which
// every reader takes, on Windows and elsewhere. A path that no plain line can hold (a line break
// or a backslash in a name) takes the escaped GNU form, and is left out of the files whose readers
// have none (SFV, xxhsum's). A relative path that a reader would misread is written after "./": one that starts with a
// blank (some readers trim it), and in an SFV file one that starts with ";" or "#" (a comment).
TChecksumText WriteChecksumText(const TFileRecords& Records, TChecksumFormat Format, const std::wstring& ChecksumPath);
