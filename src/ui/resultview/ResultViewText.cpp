#include "ResultViewText.h"

#include <cstring>
#include <functional>
#include <new>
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

// Units of a narrow chunk at most this far in when its table overflows make it wide instead of
// ending it: a text of many different characters then costs what UTF-16 costs.
constexpr size_t WidenBelowShare = 4;

// The decoded line that Chars keeps is at most this much longer than what was asked.
constexpr size_t CachedLineSlack = 1 << 16;

} // namespace

TViewText::TViewText(size_t ChunkUnits) : chunkUnits_(std::clamp<size_t>(ChunkUnits, 1, UINT32_MAX)) {
}

void TViewText::TChunk::Decode(size_t From, size_t To, wchar_t* Out) const {
    if (Wide) {
        memcpy(Out, Wide.get() + From, (To - From) * sizeof(wchar_t));
        return;
    }
    for (size_t i = From; i < To; ++i) {
        const uint8_t b = Narrow[i];
        *Out++ = b < 0x80 ? static_cast<wchar_t>(b) : Table[b - 0x80];
    }
}

// --- Where things are ---------------------------------------------------------------------------

size_t TViewText::ChunkAt(size_t Position) const {
    if (Position >= size_)
        return chunks_.size();
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), Position,
                               [](size_t P, const TChunk& C) { return P < C.FirstPosition; });
    return static_cast<size_t>(it - chunks_.begin()) - 1;
}

size_t TViewText::BreakPosition(size_t Break) const {
    // The last chunk that starts at or before the break: chunks without breaks share their
    // FirstBreak with the next one, which the search passes.
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), Break,
                               [](size_t B, const TChunk& C) { return B < C.FirstBreak; });
    const TChunk& chunk = *(it - 1);
    return chunk.FirstPosition + chunk.Breaks[Break - chunk.FirstBreak];
}

size_t TViewText::LineOf(size_t Position) const {
    if (Position >= size_)
        return breaks_;
    const TChunk& chunk = chunks_[ChunkAt(Position)];
    const auto offset = static_cast<uint32_t>(Position - chunk.FirstPosition);
    return chunk.FirstBreak + static_cast<size_t>(std::lower_bound(chunk.Breaks.begin(), chunk.Breaks.end(), offset) -
                                                  chunk.Breaks.begin());
}

wchar_t TViewText::At(size_t Position) const {
    const TChunk& chunk = chunks_[ChunkAt(Position)];
    return chunk.Unit(Position - chunk.FirstPosition);
}

const wchar_t* TViewText::Chars(size_t From, size_t To) const {
    To = std::min(To, size_);
    From = std::min(From, To);
    if (From >= cacheFrom_ && To <= cacheTo_ && !cache_.empty())
        return cache_.data() + (From - cacheFrom_);
    // The whole line is decoded, so that the line's other runs come from the same copy.
    const size_t line = LineOf(From);
    size_t from = LineStart(line), to = std::max(To, LineEnd(line));
    if (From - from > CachedLineSlack)
        from = From;
    if (to - To > CachedLineSlack)
        to = To;
    cache_.assign(to - from + 1, L'\0'); // never empty, so that an empty range has a pointer too
    size_t n = 0;
    ForEachPiece(from, to, [&](const wchar_t* Piece, size_t Length) {
        memcpy(cache_.data() + n, Piece, Length * sizeof(wchar_t));
        n += Length;
        return true;
    });
    cacheFrom_ = from;
    cacheTo_ = to;
    return cache_.data() + (From - from);
}

// --- Appending ----------------------------------------------------------------------------------

bool TViewText::Append(const wchar_t* Text, size_t Length, bool Essential) {
    const TMark mark = Mark();
    try {
        for (size_t i = 0; i < Length; ++i) {
            wchar_t c = Text[i];
            if (IsBreak(c)) {
                if (c == L'\r' && i + 1 < Length && Text[i + 1] == L'\n')
                    ++i;
                c = L'\n';
            }
            Put(c, Essential);
        }
    } catch (const std::bad_alloc&) {
        RollBack(mark);
        return false;
    }
    if (Length)
        InvalidateCache();
    return true;
}

void TViewText::Put(wchar_t Unit, bool Essential) {
    TChunk* tail = chunks_.empty() ? nullptr : &chunks_.back();
    if (!tail || tail->Size == tail->Capacity)
        tail = &NewChunk(Essential);
    uint8_t code = static_cast<uint8_t>(Unit);
    if (!tail->Wide && Unit >= 0x80) {
        code = codes_.empty() ? 0 : codes_[Unit];
        if (!code) {
            if (tail->TableSize < TableUnits) {
                if (codes_.empty())
                    codes_.assign(0x10000, 0);
                code = static_cast<uint8_t>(0x80 + tail->TableSize);
                tail->Table[tail->TableSize++] = Unit;
                codes_[Unit] = code;
            } else if (tail->Size < tail->Capacity / WidenBelowShare) {
                Widen(*tail, Essential);
            } else {
                NewChunk(Essential); // its table is empty
                Put(Unit, Essential);
                return;
            }
        }
    }
    if (tail->Wide)
        tail->Wide[tail->Size] = Unit;
    else
        tail->Narrow[tail->Size] = code;
    if (Unit == L'\n') {
        std::vector<uint32_t>& breaks = tail->Breaks;
        if (breaks.size() == breaks.capacity()) {
            const size_t more = std::max<size_t>(breaks.capacity(), 16);
            Charge(more * sizeof(uint32_t), Essential);
            breaks.reserve(breaks.capacity() + more);
            bytes_ += more * sizeof(uint32_t);
        }
        breaks.push_back(tail->Size);
        ++breaks_;
    }
    ++tail->Size;
    ++size_;
}

void TViewText::Charge(size_t Bytes, bool Essential) {
    if (!Essential && (Bytes > limit_ || bytes_ > limit_ - Bytes))
        throw std::bad_alloc();
}

TViewText::TChunk& TViewText::NewChunk(bool Essential) {
    if (!chunks_.empty())
        Seal(chunks_.back());
    size_t capacity = chunkUnits_;
    Charge(capacity + sizeof(TChunk), Essential);
    std::unique_ptr<uint8_t[]> units(new (std::nothrow) uint8_t[capacity]);
    // The few characters that say memory ran out still find room.
    constexpr size_t EssentialUnits = 1024;
    if (!units && Essential && capacity > EssentialUnits) {
        capacity = EssentialUnits;
        units.reset(new (std::nothrow) uint8_t[capacity]);
    }
    if (!units)
        throw std::bad_alloc();
    if (!chunks_.empty() && !chunks_.back().Wide)
        ForgetCodes(chunks_.back());
    chunks_.emplace_back();
    TChunk& chunk = chunks_.back();
    chunk.Narrow = std::move(units);
    chunk.Capacity = static_cast<uint32_t>(capacity);
    chunk.FirstPosition = size_;
    chunk.FirstBreak = breaks_;
    bytes_ += capacity + sizeof(TChunk);
    return chunk;
}

void TViewText::Seal(TChunk& Chunk) {
    // A chunk ended by its table keeps only what it holds; the break index drops its spare room.
    const size_t spare = Chunk.Capacity - Chunk.Size;
    if (spare > 0 && !Chunk.Wide) {
        if (std::unique_ptr<uint8_t[]> units{new (std::nothrow) uint8_t[Chunk.Size]}) {
            memcpy(units.get(), Chunk.Narrow.get(), Chunk.Size);
            Chunk.Narrow = std::move(units);
            Chunk.Capacity = Chunk.Size;
            bytes_ -= spare;
        }
    }
    const size_t before = Chunk.Breaks.capacity();
    Chunk.Breaks.shrink_to_fit();
    bytes_ -= (before - Chunk.Breaks.capacity()) * sizeof(uint32_t);
}

void TViewText::Widen(TChunk& Chunk, bool Essential) {
    Charge(Chunk.Capacity * sizeof(wchar_t), Essential);
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[Chunk.Capacity]);
    if (!wide)
        throw std::bad_alloc();
    Chunk.Decode(0, Chunk.Size, wide.get());
    ForgetCodes(Chunk);
    Chunk.Wide = std::move(wide);
    Chunk.Narrow.reset();
    Chunk.TableSize = 0;
    bytes_ += Chunk.Capacity * (sizeof(wchar_t) - 1);
}

void TViewText::ForgetCodes(const TChunk& Chunk) {
    if (codes_.empty())
        return;
    for (size_t k = 0; k < Chunk.TableSize; ++k)
        codes_[Chunk.Table[k]] = 0;
}

void TViewText::LearnCodes() {
    if (codes_.empty())
        return;
    std::fill(codes_.begin(), codes_.end(), uint8_t{0});
    if (chunks_.empty() || chunks_.back().Wide)
        return;
    const TChunk& tail = chunks_.back();
    for (size_t k = 0; k < tail.TableSize; ++k)
        codes_[tail.Table[k]] = static_cast<uint8_t>(0x80 + k);
}

void TViewText::InvalidateCache() {
    cache_.clear();
    cacheFrom_ = cacheTo_ = 0;
}

// --- Taking text away ---------------------------------------------------------------------------

void TViewText::Recount() {
    bytes_ = 0;
    for (const TChunk& chunk : chunks_)
        bytes_ += chunk.Capacity * chunk.UnitBytes() + chunk.Breaks.capacity() * sizeof(uint32_t) + sizeof(TChunk);
    size_ = chunks_.empty() ? 0 : chunks_.back().FirstPosition + chunks_.back().Size;
    breaks_ = chunks_.empty() ? 0 : chunks_.back().FirstBreak + chunks_.back().Breaks.size();
    LearnCodes();
    InvalidateCache();
}

void TViewText::RollBack(TMark Mark) {
    chunks_.resize(std::min(chunks_.size(), Mark.Chunks));
    if (!chunks_.empty()) {
        TChunk& tail = chunks_.back();
        const auto keep = static_cast<uint32_t>(Mark.Size - tail.FirstPosition);
        tail.Size = keep;
        while (!tail.Breaks.empty() && tail.Breaks.back() >= keep)
            tail.Breaks.pop_back();
    }
    Recount();
}

void TViewText::Renumber(size_t FromChunk) {
    for (size_t c = FromChunk; c < chunks_.size(); ++c) {
        TChunk& chunk = chunks_[c];
        chunk.FirstPosition = c ? chunks_[c - 1].FirstPosition + chunks_[c - 1].Size : 0;
        chunk.FirstBreak = c ? chunks_[c - 1].FirstBreak + chunks_[c - 1].Breaks.size() : 0;
    }
}

void TViewText::Erase(size_t From, size_t To) {
    To = std::min(To, size_);
    if (From >= To)
        return;
    const size_t first = ChunkAt(From), last = ChunkAt(To - 1);
    // Cuts the chunk's units From..To (offsets within it) out.
    auto cut = [](TChunk& Chunk, size_t CutFrom, size_t CutTo) {
        const size_t n = CutTo - CutFrom;
        if (Chunk.Wide)
            memmove(Chunk.Wide.get() + CutFrom, Chunk.Wide.get() + CutTo, (Chunk.Size - CutTo) * sizeof(wchar_t));
        else
            memmove(Chunk.Narrow.get() + CutFrom, Chunk.Narrow.get() + CutTo, Chunk.Size - CutTo);
        Chunk.Size -= static_cast<uint32_t>(n);
        std::vector<uint32_t>& breaks = Chunk.Breaks;
        auto from = std::lower_bound(breaks.begin(), breaks.end(), static_cast<uint32_t>(CutFrom));
        auto to = std::lower_bound(from, breaks.end(), static_cast<uint32_t>(CutTo));
        for (auto it = to; it != breaks.end(); ++it)
            *it -= static_cast<uint32_t>(n);
        breaks.erase(from, to);
    };
    TChunk& a = chunks_[first];
    if (first == last) {
        cut(a, From - a.FirstPosition, To - a.FirstPosition);
    } else {
        cut(a, From - a.FirstPosition, a.Size);
        TChunk& b = chunks_[last];
        cut(b, 0, To - b.FirstPosition);
    }
    // The chunks in between go, and so do the two ends when nothing is left of them.
    auto begin = chunks_.begin() + static_cast<ptrdiff_t>(first);
    chunks_.erase(begin + 1, begin + static_cast<ptrdiff_t>(std::max<size_t>(1, last - first)));
    chunks_.erase(
        std::remove_if(begin, std::min(begin + 2, chunks_.end()), [](const TChunk& C) { return C.Size == 0; }),
        std::min(begin + 2, chunks_.end()));
    Renumber(first);
    Recount();
}

void TViewText::Clear() {
    std::vector<TChunk>().swap(chunks_);
    std::vector<uint8_t>().swap(codes_);
    Recount();
}

// --- Reading ------------------------------------------------------------------------------------

size_t TViewText::CopyOut(wchar_t* Out, size_t Room) const {
    if (!Out || Room == 0)
        return 0;
    size_t n = 0;
    ForEachPiece(0, size_, [&](const wchar_t* Piece, size_t Length) {
        for (size_t i = 0; i < Length; ++i) {
            if (Piece[i] == L'\n') {
                if (n + 2 > Room - 1) // a break is never cut in half
                    return false;
                Out[n++] = L'\r';
                Out[n++] = L'\n';
            } else {
                if (n + 1 > Room - 1)
                    return false;
                Out[n++] = Piece[i];
            }
        }
        return true;
    });
    Out[n] = L'\0';
    return n;
}

std::wstring TViewText::Range(size_t From, size_t To, const wchar_t* Break) const {
    To = std::min(To, size_);
    std::wstring out;
    if (From >= To)
        return out;
    const size_t breakLength = wcslen(Break);
    const size_t breaks = LineOf(To) - LineOf(From);
    out.reserve(To - From + breaks * (breakLength - 1));
    ForEachPiece(From, To, [&](const wchar_t* Piece, size_t Length) {
        size_t start = 0;
        for (size_t i = 0; i < Length; ++i) {
            if (Piece[i] == L'\n') {
                out.append(Piece + start, i - start);
                out.append(Break, breakLength);
                start = i + 1;
            }
        }
        out.append(Piece + start, Length - start);
        return true;
    });
    return out;
}

// --- Find ---------------------------------------------------------------------------------------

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
