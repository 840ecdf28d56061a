// The text of the result view: every line break stored as a single L'\n', kept in chunks of a
// compact form and decoded on demand, with the position of every break indexed per chunk. Kept
// apart from the window so that it can be tested on its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the view knows of a line besides its text: a kind (the view's own numbering) and the
// record the line belongs to, if any. Tags travel with their lines through every change.
struct TLineTag {
    static constexpr uint32_t NoOwner = UINT32_MAX;
    uint8_t Kind = 0;
    uint32_t Owner = NoOwner;
};

// The view's text. Positions count UTF-16 code units, a break being one.
//
// A report is nearly all ASCII with a few dozen other characters (labels, names) repeating, so
// a chunk stores one byte per code unit: ASCII as itself, the rest as a code into the chunk's
// own table of at most 128 other units. A chunk whose table overflows early turns into plain
// UTF-16, so a text of many different characters costs no more than UTF-16 would. Each chunk
// keeps the offsets of its breaks in 32 bits; the lines' starts follow from them. Beside each
// break it keeps the kind of the line that the break ends (a byte a line), and the lines' owners
// as runs (a block's lines share one), eight bytes a run.
//
// Changes are all or nothing: an append that runs out of memory (or past the byte limit that a
// test sets) leaves the text as it was and reports false.
class TViewText {
public:
    // Code units a chunk holds; tests give smaller chunks to reach the chunks' edges.
    static constexpr size_t DefaultChunkUnits = size_t{1} << 16;
    explicit TViewText(size_t ChunkUnits = DefaultChunkUnits);
    TViewText(const TViewText&) = delete;
    TViewText& operator=(const TViewText&) = delete;

    size_t Size() const { return size_; }
    size_t LineCount() const { return breaks_ + 1; }
    size_t LineStart(size_t Line) const { return Line == 0 ? 0 : BreakPosition(Line - 1) + 1; }
    // The line's end, its break not included.
    size_t LineEnd(size_t Line) const { return Line < breaks_ ? BreakPosition(Line) : size_; }
    size_t LineOf(size_t Position) const;
    wchar_t At(size_t Position) const;
    // The characters From..To as UTF-16 (breaks as L'\n'). The pointer stays valid until the
    // next call or change; reading the same line again decodes nothing.
    const wchar_t* Chars(size_t From, size_t To) const;

    // Appends Text; "\r\n", a lone "\r" and a lone "\n" each become one break. False, with the
    // text unchanged, when memory ran out. Essential lifts the byte limit (for the few
    // characters that say that memory ran out). Tags[k], for k < TagCount, is the tag of the
    // k-th line the text ends or runs into (the last line's first); other lines get the
    // default tag.
    bool Append(const wchar_t* Text, size_t Length, bool Essential = false, const TLineTag* Tags = nullptr,
                size_t TagCount = 0);
    // A point to come back to: RollBack(Mark()) undoes every append made after it.
    struct TMark {
        size_t Size, Chunks;
        TLineTag Tail;
    };
    TMark Mark() const { return TMark{size_, chunks_.size(), tail_}; }
    void RollBack(TMark Mark);
    // Deletes the characters From..To. The lines it touches become one; that line keeps the tag
    // of a line that is still whole in it (none of its characters deleted, still ending at a
    // break or the text's end, still starting at a break or the text's start), else the default
    // tag. Broken is called with the tag of every other line the deletion touched: each line it
    // took away, cut or joined to another. Costs the lines it touches, the chunks it changes and
    // one step per chunk, however long the text. False when no touched line stayed whole. A
    // deletion that finds no memory for the owners' runs changes nothing.
    bool Erase(size_t From, size_t To, const std::function<void(TLineTag)>& Broken = {});
    void Clear();

    TLineTag Tag(size_t Line) const;
    void SetTag(size_t Line, TLineTag Tag);

    // The characters From..To with every break as Break (CR LF outside, CR for EM_GETSELTEXT).
    std::wstring Range(size_t From, size_t To, const wchar_t* Break = L"\r\n") const;
    // Copies as much of the text with CR LF breaks as fits into Room characters with the
    // terminating zero, as WM_GETTEXT does; returns the characters copied.
    size_t CopyOut(wchar_t* Out, size_t Room) const;
    // The length of Range(0, Size()) with CR LF breaks.
    size_t ExternalLength() const { return size_ + breaks_; }
    // The first occurrence of Needle (breaks as in Append) that lies within From..To, or -1.
    // Without MatchCase letters are compared by their upper-case forms.
    ptrdiff_t Find(const std::wstring& Needle, size_t From, size_t To, bool MatchCase) const;
    // Calls Visit(const wchar_t* Piece, size_t Length) for the characters From..To (breaks as
    // L'\n') in order, a few thousand at a time, while it returns true.
    template <typename TVisit>
    void ForEachPiece(size_t From, size_t To, TVisit&& Visit) const;

    // Bytes held for the text and its index.
    size_t Bytes() const { return bytes_; }
    // Appends that would hold more than Limit bytes fail as if memory had run out (tests).
    void SetByteLimit(size_t Limit) { limit_ = Limit; }

private:
    static constexpr size_t TableUnits = 128;
    struct TChunk {
        std::unique_ptr<uint8_t[]> Narrow; // one byte a unit, or null when Wide holds the units
        std::unique_ptr<wchar_t[]> Wide;
        uint32_t Size = 0, Capacity = 0; // code units
        uint32_t TableSize = 0;
        wchar_t Table[TableUnits] = {}; // the units of the codes 0x80 and up
        std::vector<uint32_t> Breaks;   // offsets of the breaks within the chunk
        std::vector<uint8_t> Kinds;     // beside Breaks: the kind of the line each break ends
        // From the line of break First on (counted within the chunk), lines belong to Owner; lines
        // before the first run belong to none.
        struct TOwnerRun {
            uint32_t First, Owner;
        };
        std::vector<TOwnerRun> Owners;

        uint32_t OwnerAt(size_t Break) const;
        // Owner for the line of Break alone; needs room for two more runs.
        void SetOwner(size_t Break, uint32_t Owner);
        // The lines of breaks From..To went: later runs move up, and the line that follows them
        // keeps its owner. Asks for no memory.
        void EraseOwners(size_t From, size_t To);
        size_t FirstPosition = 0, FirstBreak = 0;

        wchar_t Unit(size_t Offset) const {
            if (Wide)
                return Wide[Offset];
            const uint8_t b = Narrow[Offset];
            return b < 0x80 ? static_cast<wchar_t>(b) : Table[b - 0x80];
        }
        size_t UnitBytes() const { return Wide ? sizeof(wchar_t) : 1; }
        // Decodes units From..To of the chunk into Out.
        void Decode(size_t From, size_t To, wchar_t* Out) const;
    };

    size_t ChunkAt(size_t Position) const; // the chunk holding Position < Size()
    size_t BreakPosition(size_t Break) const;
    size_t ChunkOfBreak(size_t Break) const; // the chunk holding Break < breaks_
    // Puts one unit at the end; throws std::bad_alloc.
    void Put(wchar_t Unit, bool Essential);
    // Ends the last chunk and starts a new one; throws std::bad_alloc.
    TChunk& NewChunk(bool Essential);
    // A chunk that is no longer appended to gives its spare room back.
    void Seal(TChunk& Chunk);
    // Turns a narrow chunk into UTF-16; throws std::bad_alloc.
    void Widen(TChunk& Chunk, bool Essential);
    // Throws std::bad_alloc when Bytes more would pass the limit.
    void Charge(size_t Bytes, bool Essential);
    // codes_ follows the table of the last chunk, the one appended to.
    void ForgetCodes(const TChunk& Chunk);
    void LearnCodes();
    void InvalidateCache();
    // Positions, breaks and bytes again from the chunks, after text went.
    void Renumber(size_t FromChunk);
    void Recount();
    struct TSearch; // a needle prepared for Find
    // The first occurrence wholly within the chunk's units From..To, or -1.
    ptrdiff_t FindInChunk(const TChunk& Chunk, size_t From, size_t To, const TSearch& Search) const;

    size_t chunkUnits_;
    std::vector<TChunk> chunks_;
    size_t size_ = 0, breaks_ = 0, bytes_ = 0;
    size_t limit_ = SIZE_MAX;
    TLineTag tail_;                  // the tag of the last line, which no break ends
    const TLineTag* tags_ = nullptr; // an append's tags and how many are left
    size_t tagsLeft_ = 0;
    std::vector<uint8_t> codes_; // by unit: its code in the last chunk's table, 0 when none
    mutable std::wstring cache_; // Chars' last decoded range
    mutable size_t cacheFrom_ = 0, cacheTo_ = 0;
};

template <typename TVisit>
void TViewText::ForEachPiece(size_t From, size_t To, TVisit&& Visit) const {
    To = std::min(To, size_);
    if (From >= To)
        return;
    wchar_t buffer[4096];
    for (size_t c = ChunkAt(From); c < chunks_.size() && chunks_[c].FirstPosition < To; ++c) {
        const TChunk& chunk = chunks_[c];
        size_t from = From > chunk.FirstPosition ? From - chunk.FirstPosition : 0;
        const size_t to = std::min<size_t>(chunk.Size, To - chunk.FirstPosition);
        if (chunk.Wide) {
            if (!Visit(static_cast<const wchar_t*>(chunk.Wide.get() + from), to - from))
                return;
            continue;
        }
        while (from < to) {
            const size_t n = std::min(to - from, sizeof buffer / sizeof buffer[0]);
            chunk.Decode(from, from + n, buffer);
            if (!Visit(static_cast<const wchar_t*>(buffer), n))
                return;
            from += n;
        }
    }
}
