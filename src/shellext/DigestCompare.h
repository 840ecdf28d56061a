// The page's "比较" field: a digest typed, pasted or taken from the clipboard, held against the
// digests the page computed.
#pragma once

#include <string>
#include <vector>

#include "ChecksumTypes.h"
#include "DigestTable.h"

enum class TVerdictTone { None, Match, Mismatch };

struct TVerdict {
    std::wstring Text;
    TVerdictTone Tone = TVerdictTone::None;
    bool operator==(const TVerdict&) const = default;
};

// Text without the blanks and line breaks around it.
std::wstring TrimmedDigestText(const std::wstring& Text);
// True when the trimmed text is hexadecimal of a length that a row of the digest table has: what
// the page takes from the clipboard.
bool IsKnownDigestText(const std::wstring& Text);

// The verdict on Text against the files' records: empty for an empty field; the match with the
// digest's name (and the file's name when Records holds several files); "不一致" once Finished
// and no digest of that length matched; still working before that. Every row of the digest table
// with the text's length is looked at, so digests of equal length are told apart by the match.
TVerdict CompareDigestText(const std::wstring& Text, const std::vector<TFileRecord>& Records,
                           const TDigestChoice& Computed, bool Finished);
