/*
 * Turns the records of hashed files into the text of one checksum file, and offers the formats
 * those records can fill as save dialog filters. The dialog's filter and the reading of its chosen
 * index must be given the same format list, since the index is a position in it. Writing shortens
 * each path against the checksum file's folder, then prefixes or escapes it, and leaves out a file
 * whose name the format cannot hold.
 */
#include "ChecksumWriter.h"

#include <algorithm>

#include "ChecksumPath.h"
#include "TextCodec.h"
#include "Texts.h"
#include "VeskarVersion.h"

namespace {

void AppendFilter(std::wstring& Filter, std::wstring_view Name, std::wstring_view Pattern) {
    Filter.append(Name);
    Filter.push_back(L'\0');
    Filter.append(Pattern);
    Filter.push_back(L'\0');
}

bool NeedsEscape(std::wstring_view Path) {
    return Path.find_first_of(L"\r\n\\") != std::wstring_view::npos;
}

// Names that a reader would take for something else when they came first on the line (Sfv) or
// after the digest's blanks.
bool NeedsDotPrefix(std::wstring_view Path, bool Sfv) {
    if (Path.front() == L' ' || Path.front() == L'\t')
        return true;
    return Sfv && (Path.front() == L';' || Path.front() == L'#');
}

// sha256sum's own form for names with line breaks or backslashes: the line starts with a
// backslash, and the name's backslashes and line breaks are written as two-character escapes.
std::wstring EscapedName(std::wstring_view Path) {
    std::wstring out;
    for (wchar_t c : Path) {
        // Doubling the backslash keeps a name holding a backslash and the letter n distinct from
        // one holding a real line break.
        if (c == L'\\')
            out += L"\\\\";
        else if (c == L'\n')
            out += L"\\n";
        else if (c == L'\r')
            out += L"\\r";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

std::vector<TChecksumFormat> AvailableChecksumFormats(const TFileRecords& Records) {
    std::vector<TChecksumFormat> formats;
    for (TChecksumAlgorithm algorithm : ChecksumFileOrder()) {
        for (std::size_t i = 0; i < Records.size(); ++i) {
            if (Records.Holds(i, algorithm)) {
                formats.push_back(algorithm);
                break;
            }
        }
    }
    return formats;
}

std::wstring SaveDialogFilter(const std::vector<TChecksumFormat>& Formats) {
    std::wstring filter;
    AppendFilter(filter, Texts::TextFilesFilterName, L"*.txt");
    for (TChecksumFormat format : Formats)
        AppendFilter(filter, AlgorithmInfo(format).FilterName, std::wstring(L"*.") + AlgorithmInfo(format).Extension);
    AppendFilter(filter, Texts::AllFilesFilterName, L"*.*");
    // The last pattern already ends in a null; this second one ends the whole list.
    filter.push_back(L'\0');
    return filter;
}

std::optional<TChecksumFormat> FormatOfFilterIndex(const std::vector<TChecksumFormat>& Formats,
                                                   unsigned long FilterIndex) {
    // The index counts from 1, which is the text filter. With two formats, 2 and 3 give Formats[0]
    // and Formats[1], while 4, all files, gives nullopt. Testing for 2 first keeps the unsigned
    // subtraction from wrapping.
    if (FilterIndex >= 2 && FilterIndex - 2 < Formats.size())
        return Formats[FilterIndex - 2];
    return std::nullopt;
}

std::wstring SfvCommentLine() {
    return std::wstring(Texts::SfvGeneratedBy) + VESKAR_VERSION_SHORT_W;
}

TChecksumText WriteChecksumText(const TFileRecords& Records, TChecksumFormat Format, const std::wstring& ChecksumPath) {
    const bool sfv = AlgorithmInfo(Format).Style == TChecksumStyle::Sfv;
    const bool escapes = AlgorithmInfo(Format).Escapes;
    const std::wstring folder = FolderOf(ChecksumPath);
    TChecksumText text;
    std::wstring lines;
    for (std::size_t i = 0; i < Records.size(); ++i) {
        if (!Records.Holds(i, Format))
            continue;
        const TFileRecord record = Records[i];
        // Forward slashes as separators keep ordinary Windows paths from needing the escaped form.
        std::wstring path = PathForChecksumFile(record.Path, folder, L'/');
        if (NeedsDotPrefix(path, sfv))
            path.insert(0, L"./");
        // Without escapes, a line break in the name would split the entry in two, so the file is
        // skipped and not counted.
        if (NeedsEscape(path) && !escapes)
            continue;
        if (sfv) {
            lines += path + L" " + DigestInCase(record.Digest(Format), true) + L"\n";
        } else if (NeedsEscape(path)) {
            lines += L"\\" + DigestInCase(record.Digest(Format), false) + L"  " + EscapedName(path) + L"\n";
        } else {
            lines += DigestInCase(record.Digest(Format), false) + L"  " + path + L"\n";
        }
        ++text.Files;
    }
    // Bytes stays empty here, so an SFV comment is never written without entries.
    if (text.Files == 0)
        return text;
    if (sfv)
        lines.insert(0, SfvCommentLine() + L"\n");
    text.Bytes = ToUtf8(lines);
    return text;
}
