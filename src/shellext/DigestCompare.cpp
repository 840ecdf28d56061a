/*
 * Judges a digest given as text against the files hashed so far. The text is trimmed, its length
 * picks the candidate rows of the digest table, and each candidate that was computed is compared
 * with every record that did not fail. Nothing is kept between calls, so the caller can ask again
 * whenever the text or the records change.
 */
#include "DigestCompare.h"

#include "Texts.h"

namespace {

bool IsBlank(wchar_t C) {
    return C == L' ' || C == L'\t' || C == L'\r' || C == L'\n' || C == 0x3000;
}

bool IsHexText(const std::wstring& Text) {
    for (const wchar_t c : Text)
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')))
            return false;
    return !Text.empty();
}

std::wstring NameOf(const std::wstring& Path) {
    const size_t separator = Path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? Path : Path.substr(separator + 1);
}

// The pointers lead into DigestTable itself, so they stay good after the return. Several rows may
// share a length; an empty result means that no digest is this long.
std::vector<const TDigestInfo*> RowsOfLength(std::size_t Length) {
    std::vector<const TDigestInfo*> rows;
    for (const TDigestInfo& info : DigestTable)
        if (info.HexLength == Length)
            rows.push_back(&info);
    return rows;
}

} // namespace

// For " ab\r\n" begin stops at 1 and end at 3, which leaves "ab"; text of blanks alone gives an
// empty string. Blanks inside the text stay and later fail the hex test.
std::wstring TrimmedDigestText(const std::wstring& Text) {
    size_t begin = 0, end = Text.size();
    while (begin < end && IsBlank(Text[begin]))
        ++begin;
    while (end > begin && IsBlank(Text[end - 1]))
        --end;
    return Text.substr(begin, end - begin);
}

bool IsKnownDigestText(const std::wstring& Text) {
    const std::wstring digest = TrimmedDigestText(Text);
    return IsHexText(digest) && !RowsOfLength(digest.size()).empty();
}

TVerdict CompareDigestText(const std::wstring& Text, const std::vector<TFileRecord>& Records,
                           const TDigestChoice& Computed, bool Finished) {
    const std::wstring digest = TrimmedDigestText(Text);
    if (digest.empty())
        return {};
    const std::vector<const TDigestInfo*> rows = RowsOfLength(digest.size());
    if (!IsHexText(digest) || rows.empty())
        return {Texts::PageNotHex, TVerdictTone::None};
    std::wstring notComputed;
    bool anyComputed = false;
    // The order of the answers matters: a match is returned at once, even while other files are
    // still being hashed, whereas a mismatch has to wait for Finished. The names gathered in
    // notComputed are used only when no candidate row was computed.
    for (const TDigestInfo* row : rows) {
        if (!Computed[row->Algorithm]) {
            notComputed += (notComputed.empty() ? L"" : L"/") + std::wstring(row->Name);
            continue;
        }
        anyComputed = true;
        for (const TFileRecord& record : Records)
            if (!record.Failed() && SameDigest(record.Digest(row->Algorithm), digest))
                return {Texts::PageMatchText(row->Name, Records.size() > 1 ? NameOf(record.ListedPath) : L""),
                        TVerdictTone::Match};
    }
    if (!anyComputed)
        return {Texts::PageNotComputedText(notComputed), TVerdictTone::None};
    if (!Finished)
        return {Texts::PageWorking, TVerdictTone::None};
    return {Texts::PageMismatch, TVerdictTone::Mismatch};
}
