#include "ChecksumWriter.h"

#include <algorithm>

#include "ChecksumPath.h"
#include "TextCodec.h"
#include "Texts.h"
#include "VeskarVersion.h"

const std::vector<TChecksumFormatInfo> ChecksumFormats = {
    {TChecksumFormat::SHA256, TChecksumAlgorithm::SHA256, Texts::Sha256FilterName, L"sha256"},
    {TChecksumFormat::SHA1, TChecksumAlgorithm::SHA1, Texts::Sha1FilterName, L"sha1"},
    {TChecksumFormat::MD5, TChecksumAlgorithm::MD5, Texts::Md5FilterName, L"md5"},
    {TChecksumFormat::SFV, TChecksumAlgorithm::CRC32, Texts::SfvFilterName, L"sfv"},
};

const TChecksumFormatInfo& FormatInfo(TChecksumFormat Format) {
    return *std::find_if(ChecksumFormats.begin(), ChecksumFormats.end(),
                         [&](const TChecksumFormatInfo& info) { return info.Format == Format; });
}

namespace {

bool Holds(const TFileRecord& Record, TChecksumAlgorithm Algorithm) {
    return !Record.Failed && !Record.Digest(Algorithm).empty();
}

void AppendFilter(std::wstring& Filter, std::wstring_view Name, std::wstring_view Pattern) {
    Filter.append(Name);
    Filter.push_back(L'\0');
    Filter.append(Pattern);
    Filter.push_back(L'\0');
}

bool NeedsEscape(std::wstring_view Path) {
    return Path.find_first_of(L"\r\n\\") != std::wstring_view::npos;
}

// Names that a reader would take for something else when they came first on the line or after
// the digest's blanks.
bool NeedsDotPrefix(std::wstring_view Path, TChecksumFormat Format) {
    if (Path.front() == L' ' || Path.front() == L'\t')
        return true;
    return Format == TChecksumFormat::SFV && (Path.front() == L';' || Path.front() == L'#');
}

// sha256sum's own form for names with line breaks or backslashes: the line starts with a
// backslash, and the name's backslashes and line breaks are written as two-character escapes.
std::wstring EscapedName(std::wstring_view Path) {
    std::wstring out;
    for (wchar_t c : Path) {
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

std::wstring UpperHex(std::wstring Hex) {
    for (auto& c : Hex)
        if (c >= L'a' && c <= L'f')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return Hex;
}

} // namespace

std::vector<TChecksumFormat> AvailableChecksumFormats(const TFileRecords& Records) {
    std::vector<TChecksumFormat> formats;
    for (const auto& info : ChecksumFormats) {
        if (std::any_of(Records.begin(), Records.end(), [&](const TFileRecord& r) { return Holds(r, info.Algorithm); }))
            formats.push_back(info.Format);
    }
    return formats;
}

std::wstring SaveDialogFilter(const std::vector<TChecksumFormat>& Formats) {
    std::wstring filter;
    AppendFilter(filter, Texts::TextFilesFilterName, L"*.txt");
    for (TChecksumFormat format : Formats)
        AppendFilter(filter, FormatInfo(format).FilterName, std::wstring(L"*.") + FormatInfo(format).Extension);
    AppendFilter(filter, Texts::AllFilesFilterName, L"*.*");
    filter.push_back(L'\0');
    return filter;
}

std::optional<TChecksumFormat> FormatOfFilterIndex(const std::vector<TChecksumFormat>& Formats,
                                                   unsigned long FilterIndex) {
    if (FilterIndex >= 2 && FilterIndex - 2 < Formats.size())
        return Formats[FilterIndex - 2];
    return std::nullopt;
}

std::wstring SfvCommentLine() {
    return std::wstring(Texts::SfvGeneratedBy) + VESKAR_VERSION_SHORT_W;
}

TChecksumText WriteChecksumText(const TFileRecords& Records, TChecksumFormat Format, const std::wstring& ChecksumPath) {
    const TChecksumFormatInfo& info = FormatInfo(Format);
    const std::wstring folder = FolderOf(ChecksumPath);
    TChecksumText text;
    std::wstring lines;
    for (const auto& record : Records) {
        if (!Holds(record, info.Algorithm))
            continue;
        std::wstring path = PathForChecksumFile(record.Path, folder, L'/');
        if (NeedsDotPrefix(path, Format))
            path.insert(0, L"./");
        if (Format == TChecksumFormat::SFV) {
            if (NeedsEscape(path))
                continue;
            lines += path + L" " + UpperHex(record.Digest(info.Algorithm)) + L"\n";
        } else if (NeedsEscape(path)) {
            lines += L"\\" + LowerHex(record.Digest(info.Algorithm)) + L"  " + EscapedName(path) + L"\n";
        } else {
            lines += LowerHex(record.Digest(info.Algorithm)) + L"  " + path + L"\n";
        }
        ++text.Files;
    }
    if (text.Files == 0)
        return text;
    if (Format == TChecksumFormat::SFV)
        lines.insert(0, SfvCommentLine() + L"\n");
    text.Bytes = ToUtf8(lines);
    return text;
}
