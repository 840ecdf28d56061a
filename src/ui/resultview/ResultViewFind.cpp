// Find in the view's text: Horspool's search over the stored chunks, the case folded unless it
// must match.
#include "ResultViewText.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "CaseFold.h"

namespace {

bool IsBreak(wchar_t C) {
    return C == L'\r' || C == L'\n';
}

wchar_t FoldedAscii(wchar_t C) {
    return C >= L'a' && C <= L'z' ? static_cast<wchar_t>(C - (L'a' - L'A')) : C;
}

// The upper-case form of a character; ASCII, by far the most of a report, without a call.
wchar_t Folded(wchar_t C) {
    if (C < 0x80)
        return FoldedAscii(C);
    return UpperWide(C);
}

struct TFoldedHash {
    size_t operator()(wchar_t C) const { return std::hash<wchar_t>()(Folded(C)); }
};

struct TFoldedEqual {
    bool operator()(wchar_t A, wchar_t B) const { return A == B || Folded(A) == Folded(B); }
};

} // namespace

// A needle ready for the search: its units as compared (upper-case forms unless the case must
// match) and the shifts of Horspool's search, by compared unit.
struct TViewText::TSearch {
    std::wstring Needle; // breaks as L'\n'
    std::wstring Key;
    bool MatchCase = false;
    std::unordered_map<wchar_t, size_t> LastAt; // each unit of Key but its last: where it last occurs

    wchar_t KeyOf(wchar_t Unit) const { return MatchCase ? Unit : Folded(Unit); }
    size_t Shift(wchar_t KeyUnit) const {
        auto it = LastAt.find(KeyUnit);
        return it == LastAt.end() ? Key.size() : Key.size() - 1 - it->second;
    }
};

ptrdiff_t TViewText::FindInChunk(const TChunk& Chunk, size_t From, size_t To, const TSearch& Search) const {
    const size_t n = Search.Key.size();
    if (Chunk.Wide) {
        const wchar_t* begin = Chunk.Wide.get() + From;
        const wchar_t* end = Chunk.Wide.get() + To;
        const wchar_t* hit =
            Search.MatchCase
                ? std::search(begin, end,
                              std::boyer_moore_horspool_searcher(Search.Needle.begin(), Search.Needle.end()))
                : std::search(begin, end,
                              std::boyer_moore_horspool_searcher(Search.Needle.begin(), Search.Needle.end(),
                                                                 TFoldedHash(), TFoldedEqual()));
        return hit == end ? -1 : hit - Chunk.Wide.get();
    }
    // Horspool's search straight over the chunk's bytes, each byte compared by its unit's key.
    wchar_t key[256];
    size_t shift[256];
    for (size_t b = 0; b < 256; ++b) {
        const bool used = b < 0x80 || b - 0x80 < Chunk.TableSize;
        key[b] = used ? Search.KeyOf(b < 0x80 ? static_cast<wchar_t>(b) : Chunk.Table[b - 0x80]) : L'\0';
        shift[b] = used ? Search.Shift(key[b]) : n;
    }
    const uint8_t* text = Chunk.Narrow.get();
    const wchar_t* wanted = Search.Key.data();
    for (size_t at = From; at + n <= To;) {
        const uint8_t last = text[at + n - 1];
        if (key[last] == wanted[n - 1]) {
            size_t j = n - 1;
            while (j > 0 && key[text[at + j - 1]] == wanted[j - 1])
                --j;
            if (j == 0)
                return static_cast<ptrdiff_t>(at);
        }
        at += shift[last];
    }
    return -1;
}

ptrdiff_t TViewText::Find(const std::wstring& Needle, size_t From, size_t To, bool MatchCase) const {
    TSearch search;
    search.MatchCase = MatchCase;
    for (size_t i = 0; i < Needle.size(); ++i) {
        wchar_t c = Needle[i];
        if (IsBreak(c)) {
            if (c == L'\r' && i + 1 < Needle.size() && Needle[i + 1] == L'\n')
                ++i;
            c = L'\n';
        }
        search.Needle.push_back(c);
        search.Key.push_back(search.KeyOf(c));
    }
    const size_t n = search.Key.size();
    To = std::min(To, size_);
    if (n == 0 || From >= To || To - From < n)
        return -1;
    for (size_t j = 0; j + 1 < n; ++j)
        search.LastAt[search.Key[j]] = j;

    std::wstring edge;
    for (size_t c = ChunkAt(From); c < chunks_.size() && chunks_[c].FirstPosition < To; ++c) {
        const TChunk& chunk = chunks_[c];
        const size_t first = chunk.FirstPosition, end = first + chunk.Size;
        const size_t lo = std::max(From, first), hi = std::min(To, end);
        // Occurrences wholly within the chunk come before those that start in it and end later.
        if (hi - lo >= n) {
            const ptrdiff_t at = FindInChunk(chunk, lo - first, hi - first, search);
            if (at >= 0)
                return static_cast<ptrdiff_t>(first) + at;
        }
        if (end >= To)
            break;
        const size_t edgeFrom = std::max(lo, end - std::min(end, n - 1));
        const size_t edgeTo = std::min(To, end + n - 1);
        if (edgeTo - edgeFrom < n)
            continue;
        edge.clear();
        ForEachPiece(edgeFrom, edgeTo, [&](const wchar_t* Piece, size_t Length) {
            edge.append(Piece, Length);
            return true;
        });
        auto hit = MatchCase ? std::search(edge.begin(), edge.end(), search.Needle.begin(), search.Needle.end())
                             : std::search(edge.begin(), edge.end(), search.Needle.begin(), search.Needle.end(),
                                           TFoldedEqual());
        if (hit != edge.end())
            return static_cast<ptrdiff_t>(edgeFrom) + (hit - edge.begin());
    }
    return -1;
}
