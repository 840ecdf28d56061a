#include "ChecksumParser.h"

#include <utility>
#include <vector>

#include "ChecksumPath.h"
#include "TextCodec.h"

namespace {

// Tags of BSD lines: the report's names and the hyphenated ones some tools write.
const std::vector<std::pair<std::wstring_view, TChecksumAlgorithm>>& TagNames() {
    static const auto tags = [] {
        std::vector<std::pair<std::wstring_view, TChecksumAlgorithm>> all;
        for (const auto& info : DigestTable)
            for (const wchar_t* tag : {info.BsdTag, info.BsdTagAlt})
                if (tag)
                    all.emplace_back(tag, info.Algorithm);
        return all;
    }();
    return tags;
}

bool IsBlank(wchar_t C) {
    return C == L' ' || C == L'\t';
}

bool IsHex(wchar_t C) {
    return (C >= L'0' && C <= L'9') || (C >= L'a' && C <= L'f') || (C >= L'A' && C <= L'F');
}

std::size_t HexRun(std::wstring_view Text, std::size_t From) {
    std::size_t i = From;
    while (i < Text.size() && IsHex(Text[i]))
        ++i;
    return i - From;
}

bool AllHex(std::wstring_view Text) {
    return !Text.empty() && HexRun(Text, 0) == Text.size();
}

std::wstring_view TrimBlanks(std::wstring_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// sha256sum's escapes: "\\", "\n" and "\r"; anything else after a backslash is no valid name.
std::optional<std::wstring> Unescape(std::wstring_view Name) {
    std::wstring out;
    for (std::size_t i = 0; i < Name.size(); ++i) {
        if (Name[i] != L'\\') {
            out.push_back(Name[i]);
            continue;
        }
        if (++i == Name.size())
            return std::nullopt;
        switch (Name[i]) {
        case L'\\':
            out.push_back(L'\\');
            break;
        case L'n':
            out.push_back(L'\n');
            break;
        case L'r':
            out.push_back(L'\r');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

struct TLineEntry {
    std::optional<TChecksumAlgorithm> Tag;
    std::wstring Name;
    std::wstring Hex;
};

// The entry of a line, its name unescaped when the line was marked as escaped; none when such a
// name holds an invalid escape.
std::optional<TLineEntry> MakeEntry(std::optional<TChecksumAlgorithm> Tag, std::wstring_view Name,
                                    std::wstring_view Hex, bool Escaped) {
    TLineEntry entry{Tag, std::wstring(Name), std::wstring(Hex)};
    if (Escaped) {
        auto unescaped = Unescape(entry.Name);
        if (!unescaped)
            return std::nullopt;
        entry.Name = std::move(*unescaped);
    }
    return entry;
}

// "TAG (name) = hex"; the name runs to the last ") =", so it may hold parentheses.
std::optional<TLineEntry> ParseBsdLine(std::wstring_view Line, bool Escaped) {
    for (const auto& [tag, algorithm] : TagNames()) {
        const std::wstring_view name(tag);
        if (Line.size() <= name.size() || !SameName(Line.substr(0, name.size()), name))
            continue;
        std::wstring_view rest = Line.substr(name.size());
        while (!rest.empty() && IsBlank(rest.front()))
            rest.remove_prefix(1);
        if (rest.empty() || rest.front() != L'(')
            continue;
        rest.remove_prefix(1);
        const std::size_t close = rest.rfind(L')');
        if (close == std::wstring_view::npos)
            return std::nullopt;
        std::wstring_view after = TrimBlanks(rest.substr(close + 1));
        if (after.empty() || after.front() != L'=')
            return std::nullopt;
        const std::wstring_view hex = TrimBlanks(after.substr(1));
        if (!AllHex(hex) || close == 0)
            return std::nullopt;
        return MakeEntry(algorithm, rest.substr(0, close), hex, Escaped);
    }
    return std::nullopt;
}

// "hex  name", "hex *name", and "hex name" as BSD tools write it reversed.
std::optional<TLineEntry> ParseGnuLine(std::wstring_view Line, bool Escaped) {
    const std::size_t hexLength = HexRun(Line, 0);
    if (hexLength == 0 || hexLength + 1 >= Line.size() || !IsBlank(Line[hexLength]))
        return std::nullopt;
    std::size_t nameStart = hexLength + 1;
    if (Line[nameStart] == L' ' || Line[nameStart] == L'*')
        ++nameStart;
    std::wstring_view name = Line.substr(nameStart);
    if (name.empty())
        return std::nullopt;
    return MakeEntry(std::nullopt, name, Line.substr(0, hexLength), Escaped);
}

// "name CRC32": the digest is the last word, eight digits.
std::optional<TLineEntry> ParseSfvLine(std::wstring_view Line) {
    const std::wstring_view trimmed = TrimBlanks(Line);
    std::size_t split = trimmed.size();
    while (split > 0 && !IsBlank(trimmed[split - 1]))
        --split;
    const std::wstring_view hex = trimmed.substr(split);
    const std::wstring_view name = TrimBlanks(trimmed.substr(0, split));
    if (split == 0 || name.empty() || hex.size() != 8 || !AllHex(hex))
        return std::nullopt;
    return TLineEntry{std::nullopt, std::wstring(name), std::wstring(hex)};
}

// A line read in one form gives an entry only when its digest has the length of its algorithm:
// the tag's, else the file's, else the ones that length belongs to (ByLength when several do).
std::optional<TChecksumEntry> EntryOf(const std::optional<TLineEntry>& Parsed,
                                      std::optional<TChecksumAlgorithm> FileAlgorithm) {
    if (!Parsed || Parsed->Name.find(L'\0') != std::wstring::npos)
        return std::nullopt;
    std::optional<TChecksumAlgorithm> algorithm = Parsed->Tag ? Parsed->Tag : FileAlgorithm;
    bool byLength = false;
    if (!algorithm) {
        const std::vector<TChecksumAlgorithm> candidates = AlgorithmsOfHexLength(Parsed->Hex.size());
        if (!candidates.empty())
            algorithm = candidates.front();
        byLength = candidates.size() > 1;
    }
    if (!algorithm || AlgorithmInfo(*algorithm).HexLength != Parsed->Hex.size())
        return std::nullopt;
    TChecksumEntry entry;
    entry.Name = Parsed->Name;
    entry.Algorithm = *algorithm;
    entry.ByLength = byLength;
    entry.Expected = Parsed->Hex;
    return entry;
}

// The forms in turn, SFV first in a file whose name says SFV.
std::optional<TChecksumEntry> ParseLine(std::wstring_view Line, std::optional<TChecksumAlgorithm> FileAlgorithm) {
    const bool escaped = !Line.empty() && Line.front() == L'\\';
    const std::wstring_view body = escaped ? Line.substr(1) : Line;
    if (auto bsd = EntryOf(ParseBsdLine(body, escaped), FileAlgorithm))
        return bsd;
    const bool sfvFirst = FileAlgorithm && AlgorithmInfo(*FileAlgorithm).Style == TChecksumStyle::Sfv;
    if (sfvFirst && !escaped)
        if (auto sfv = EntryOf(ParseSfvLine(Line), FileAlgorithm))
            return sfv;
    if (auto gnu = EntryOf(ParseGnuLine(body, escaped), FileAlgorithm))
        return gnu;
    if (!sfvFirst && !escaped)
        return EntryOf(ParseSfvLine(Line), FileAlgorithm);
    return std::nullopt;
}

std::wstring DecodeLatin1(std::string_view Bytes) {
    std::wstring out;
    for (char c : Bytes)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::optional<TChecksumAlgorithm> AlgorithmOfChecksumName(std::wstring_view ChecksumPath) {
    const std::size_t slash = ChecksumPath.find_last_of(L"\\/");
    const std::wstring_view name = slash == std::wstring_view::npos ? ChecksumPath : ChecksumPath.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    const std::wstring_view extension = dot == std::wstring_view::npos ? std::wstring_view() : name.substr(dot + 1);
    const std::wstring_view stem = name.substr(0, name.find(L'.'));
    for (TChecksumAlgorithm algorithm : ChecksumFileOrder()) {
        // Its extension (".sfv"), or its sum tool's name alone or with an "s" ("sha256sum",
        // "SHA256SUMS", "b2sums.txt"), as the extension or as the name before the first dot.
        // Longer digests are tried first: "SHA256SUMS.md5" is taken for SHA256.
        const TDigestInfo& info = AlgorithmInfo(algorithm);
        std::vector<std::wstring> names = {info.Extension};
        if (info.SumTool)
            names.insert(names.end(), {info.SumTool, std::wstring(info.SumTool) + L"s"});
        for (const std::wstring& known : names)
            if (SameName(extension, known) || SameName(stem, known))
                return algorithm;
    }
    return std::nullopt;
}

std::wstring DecodeChecksumText(std::string_view Bytes, TAnsiDecoder DecodeAnsi, TChecksumEncoding* Encoding) {
    if (!DecodeAnsi)
        DecodeAnsi = DecodeLatin1;
    auto report = [&](TChecksumEncoding e) {
        if (Encoding)
            *Encoding = e;
    };
    if (Bytes.substr(0, 2) == "\xFF\xFE" || Bytes.substr(0, 2) == "\xFE\xFF") {
        const bool bigEndian = Bytes[0] == '\xFE';
        report(bigEndian ? TChecksumEncoding::Utf16BeBom : TChecksumEncoding::Utf16LeBom);
        return FromUtf16(Bytes.substr(2), bigEndian);
    }
    const bool bom = Bytes.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom)
        Bytes.remove_prefix(3);
    if (auto text = FromUtf8(Bytes)) {
        report(bom ? TChecksumEncoding::Utf8Bom : TChecksumEncoding::Utf8);
        return *text;
    }
    // Line by line: a line feed byte is a line feed in UTF-8 and in every ANSI code page, also
    // inside the double-byte ones, whose trailing bytes are never below 0x40.
    std::wstring text;
    text.reserve(Bytes.size());
    bool anyAnsi = false;
    std::size_t start = 0;
    while (start < Bytes.size()) {
        std::size_t end = Bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = Bytes.size();
        const std::string_view line = Bytes.substr(start, end - start);
        if (auto decoded = FromUtf8(line)) {
            text += *decoded;
        } else {
            text += DecodeAnsi(line);
            anyAnsi = true;
        }
        if (end < Bytes.size())
            text.push_back(L'\n');
        start = end + 1;
    }
    report(bom ? TChecksumEncoding::Utf8Bom : anyAnsi ? TChecksumEncoding::Ansi : TChecksumEncoding::Utf8);
    return text;
}

namespace {

constexpr std::wstring_view SignedMessageBegin = L"-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::wstring_view SignatureBegin = L"-----BEGIN PGP SIGNATURE-----";
constexpr std::wstring_view SignatureEnd = L"-----END PGP SIGNATURE-----";
// The one armor header a clear-signed message's header holds (RFC 4880 and RFC 9580, section 7).
constexpr std::wstring_view HashHeader = L"Hash:";

// Where a line stands in an OpenPGP clear-signed file (RFC 4880 and RFC 9580, section 7): outside
// any frame, in the header's "Hash" armor headers that end at the first empty line, in the
// signed text, in the signature.
enum class TSignedPart { Outside, Headers, Text, Signature };

// The frame of the lines read so far.
struct TSignedFrame {
    TSignedPart Part = TSignedPart::Outside;
    bool MessageBegun = false;    // a signed message whose signature has not begun yet
    bool MessageUnsigned = false; // a signed message ended without its signature
};

// False when the line belongs to the frame of a clear-signed message; otherwise Line is the line
// to read, its dash escape undone. The frame moves on with the frame's lines; a complete
// signature block sets Signed.
bool ReadThroughSignature(std::wstring_view& Line, TSignedFrame& Frame, bool& Signed) {
    const std::wstring_view trimmed = TrimBlanks(Line);
    switch (Frame.Part) {
    case TSignedPart::Headers:
        if (trimmed.empty()) {
            Frame.Part = TSignedPart::Text;
            return false;
        }
        if (Line.substr(0, HashHeader.size()) == HashHeader)
            return false;
        // Not a header: the header ended without its empty line, and this line is the text's.
        Frame.Part = TSignedPart::Text;
        break;
    case TSignedPart::Signature:
        if (trimmed == SignatureEnd) {
            Frame.Part = TSignedPart::Outside;
            Signed = true;
        }
        return false;
    case TSignedPart::Outside:
    case TSignedPart::Text:
        break;
    }
    if (Frame.Part == TSignedPart::Outside && trimmed == SignedMessageBegin) {
        if (Frame.MessageBegun)
            Frame.MessageUnsigned = true;
        Frame.Part = TSignedPart::Headers;
        Frame.MessageBegun = true;
        return false;
    }
    if (trimmed == SignatureBegin) {
        Frame.Part = TSignedPart::Signature;
        Frame.MessageBegun = false;
        return false;
    }
    if (Frame.Part == TSignedPart::Text && Line.substr(0, 2) == L"- ")
        Line.remove_prefix(2);
    return true;
}

// The file's lines one after the other, each decoded as DecodeChecksumText decodes the file:
// UTF-16 by its byte order mark, else each line as UTF-8 when it is UTF-8 and in the ANSI code
// page when not. Only one line is decoded at a time, and a line far beyond the length limit is
// not decoded at all.
class TLineReader {
public:
    TLineReader(std::string_view Bytes, TAnsiDecoder DecodeAnsi) : decodeAnsi_(DecodeAnsi ? DecodeAnsi : DecodeLatin1) {
        if (Bytes.substr(0, 2) == "\xFF\xFE" || Bytes.substr(0, 2) == "\xFE\xFF") {
            bigEndian_ = Bytes[0] == '\xFE';
            encoding_ = bigEndian_ ? TChecksumEncoding::Utf16BeBom : TChecksumEncoding::Utf16LeBom;
            utf16_ = true;
            Bytes.remove_prefix(2);
        } else if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            encoding_ = TChecksumEncoding::Utf8Bom;
            Bytes.remove_prefix(3);
        }
        bytes_ = Bytes;
    }

    // Where the next line starts, for reading again from there.
    std::size_t Position() const { return at_; }
    void Seek(std::size_t Position) { at_ = Position; }
    TChecksumEncoding Encoding() const { return encoding_; }

    // The next line without its line feed (a carriage return before it is kept) into Line;
    // false at the end. Longer than MaxLength: Line is left empty and TooLong is true.
    bool Next(std::wstring& Line, std::size_t MaxLength, bool& TooLong) {
        // A last odd byte of UTF-16 is dropped, as FromUtf16 drops it.
        if (at_ >= bytes_.size() || (utf16_ && bytes_.size() - at_ < 2))
            return false;
        std::size_t end = at_;
        if (utf16_) {
            const std::size_t low = bigEndian_ ? 1 : 0;
            while (end + 1 < bytes_.size() && !(bytes_[end + low] == '\n' && bytes_[end + 1 - low] == 0))
                end += 2;
            if (end + 1 >= bytes_.size())
                end = bytes_.size();
        } else {
            end = bytes_.find('\n', at_);
            if (end == std::string_view::npos)
                end = bytes_.size();
        }
        const std::string_view line = bytes_.substr(at_, end - at_);
        const std::size_t feed = utf16_ ? 2 : 1;
        at_ = end < bytes_.size() ? end + feed : end;
        // Every character takes at most four bytes in any of the encodings; a carriage return
        // may follow the longest line allowed.
        TooLong = line.size() / 4 > MaxLength + 1;
        Line.clear();
        if (TooLong)
            return true;
        if (utf16_) {
            Line = FromUtf16(line, bigEndian_);
        } else if (auto decoded = FromUtf8(line)) {
            Line = std::move(*decoded);
        } else {
            Line = decodeAnsi_(line);
            if (encoding_ == TChecksumEncoding::Utf8)
                encoding_ = TChecksumEncoding::Ansi;
        }
        return true;
    }

private:
    std::string_view bytes_;
    TAnsiDecoder decodeAnsi_;
    TChecksumEncoding encoding_ = TChecksumEncoding::Utf8;
    bool utf16_ = false;
    bool bigEndian_ = false;
    std::size_t at_ = 0;
};

} // namespace

// TLineReader refuses a line of more bytes than four a character allows (TooLong).
TLongLineWatch::TLongLineWatch(std::size_t LineLength) : refusedBytes_(4 * (LineLength + 2)) {}

bool TLongLineWatch::Seen(std::string_view Bytes) {
    if (seen_)
        return true;
    if (!started_) {
        // The byte order mark decides what a line feed is, as TLineReader reads it.
        if (Bytes.size() < 3)
            return false;
        started_ = true;
        if (Bytes.substr(0, 2) == "\xFF\xFE" || Bytes.substr(0, 2) == "\xFE\xFF") {
            utf16_ = true;
            bigEndian_ = Bytes[0] == '\xFE';
            scanned_ = lineStart_ = 2;
        } else if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            scanned_ = lineStart_ = 3;
        }
    }
    if (utf16_) {
        const std::size_t low = bigEndian_ ? 1 : 0;
        for (; scanned_ + 1 < Bytes.size() && !seen_; scanned_ += 2)
            if (Bytes[scanned_ + low] == '\n' && Bytes[scanned_ + 1 - low] == 0) {
                seen_ = scanned_ - lineStart_ >= refusedBytes_;
                lineStart_ = scanned_ + 2;
            }
    } else {
        for (std::size_t feed; !seen_ && (feed = Bytes.find('\n', scanned_)) != std::string_view::npos;) {
            seen_ = feed - lineStart_ >= refusedBytes_;
            scanned_ = lineStart_ = feed + 1;
        }
        if (!seen_)
            scanned_ = Bytes.size();
    }
    // The line that the bytes end in counts as far as it has come: it can only grow.
    seen_ = seen_ || scanned_ - lineStart_ >= refusedBytes_;
    return seen_;
}

TChecksumFile ParseChecksumFile(std::string_view Bytes, const std::wstring& ChecksumPath, TAnsiDecoder DecodeAnsi,
                                const TChecksumLimits& Limits) {
    TChecksumFile file;
    const std::optional<TChecksumAlgorithm> fileAlgorithm = AlgorithmOfChecksumName(ChecksumPath);
    const std::wstring folder = FolderOf(ChecksumPath);
    file.Entries = TChecksumEntries(folder);
    auto refuse = [&file](TChecksumLimit Limit, int Line) {
        file.Entries.clear();
        file.BadLines.clear();
        file.Exceeded = Limit;
        file.ExceededLine = Line;
    };

    TLineReader reader(Bytes, DecodeAnsi);
    TSignedFrame frame;
    // Where the lines after a signature's start begin, should that signature have no end; once
    // they are read again from there, no line is a frame's any more.
    std::size_t signatureRest = 0;
    int signatureLine = 0;
    bool frameRead = true;
    std::wstring decoded;
    int number = 0;
    for (;;) {
        bool tooLong = false;
        if (!reader.Next(decoded, Limits.LineLength, tooLong)) {
            if (frameRead && frame.Part == TSignedPart::Signature) {
                // A signature without its end: what follows its start is read as the file's own
                // lines, and the summary names the start.
                file.UnendedSignatureLine = signatureLine;
                reader.Seek(signatureRest);
                number = signatureLine;
                frameRead = false;
                continue;
            }
            break;
        }
        ++number;
        std::wstring_view line(decoded);
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        if (tooLong || line.size() > Limits.LineLength) {
            refuse(TChecksumLimit::LineLength, number);
            return file;
        }

        if (!TrimBlanks(line).empty())
            file.OnlyBlankLines = false;
        if (frameRead) {
            const TSignedPart before = frame.Part;
            if (!ReadThroughSignature(line, frame, file.Signed)) {
                if (before != TSignedPart::Signature && frame.Part == TSignedPart::Signature) {
                    signatureRest = reader.Position();
                    signatureLine = number;
                }
                continue;
            }
        }
        const std::wstring_view trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == L';' || trimmed.front() == L'#')
            continue;

        // GNU tools allow blanks before the digest; names keep theirs.
        std::wstring_view content = line;
        while (!content.empty() && IsBlank(content.front()))
            content.remove_prefix(1);
        auto entry = ParseLine(content, fileAlgorithm);
        if (!entry) {
            file.BadLines.push_back(number);
            continue;
        }
        if (file.Entries.size() == Limits.Entries) {
            refuse(TChecksumLimit::Entries, number);
            return file;
        }
        entry->Line = number;
        entry->Path = ResolveChecksumName(entry->Name, folder);
        entry->OutsideFolder = !LiesBelow(entry->Path, folder);
        file.Entries.push_back(*entry);
    }
    file.Encoding = reader.Encoding();
    file.MessageWithoutSignature = frame.MessageUnsigned || (frame.MessageBegun && file.UnendedSignatureLine == 0);
    return file;
}
