/*
 * Keeps the text in chunks of one byte per unit, or wchar_t units once a chunk is widened, with
 * every break stored as L'\n'. A chunk also indexes its breaks, each with the kind of the line it
 * ends, and run-length codes the owners; the tag of the last, still open line waits in tail_.
 * Append feeds Put unit by unit and rolls back to a mark when memory or the byte limit runs out.
 * Erase cuts chunks in place, then Renumber and Recount restore the positions and totals that the
 * binary searches of the lookups depend on. Chars hands out pointers into one decoded copy, which
 * goes stale when the text changes.
 */
#include "ResultViewText.h"

#include <cstring>
#include <functional>
#include <new>

namespace {

bool IsBreak(wchar_t C) {
    return C == L'\r' || C == L'\n';
}

// Units of a narrow chunk at most this far in when its table overflows make it wide instead of
// ending it: a text of many different characters then costs what UTF-16 costs.
constexpr size_t WidenBelowShare = 4;

// The decoded line that Chars keeps is at most this much longer than what was asked.
constexpr size_t CachedLineSlack = 1 << 16;

} // namespace

// At least one unit, so that a chunk can take a character, and at most UINT32_MAX, since Size,
// Capacity and the break offsets are 32-bit.
TViewText::TViewText(size_t ChunkUnits) : chunkUnits_(std::clamp<size_t>(ChunkUnits, 1, UINT32_MAX)) {
}

// From and To are offsets within the chunk, and Out needs room for To - From units. A byte below
// 0x80 stands for itself; any other is an index into the chunk's own table, so bytes of one chunk
// mean nothing in another.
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

// Break counts within the chunk. A run holds from its First up to the next run's First, and lines
// before the first run have no owner: with runs {2, 5} and {6, 9}, break 4 belongs to 5 and break
// 1 to NoOwner.
uint32_t TViewText::TChunk::OwnerAt(size_t Break) const {
    auto it =
        std::upper_bound(Owners.begin(), Owners.end(), Break, [](size_t B, const TOwnerRun& R) { return B < R.First; });
    return it == Owners.begin() ? TLineTag::NoOwner : (it - 1)->Owner;
}

// Gives one line a new owner and keeps the runs minimal, so neighbouring runs always differ. With
// five breaks and the single run {0, 7}, giving break 2 the owner 9 leaves {0, 7}, {2, 9}, {3, 7}.
// It adds at most two runs, which is the room Erase reserves beforehand.
void TViewText::TChunk::SetOwner(size_t Break, uint32_t Owner) {
    const uint32_t was = OwnerAt(Break);
    if (was == Owner)
        return;
    const auto at = static_cast<uint32_t>(Break);
    const bool hasNext = Break + 1 < Breaks.size();
    // Read before the runs change, because the next line may take its owner from the very run that
    // is overwritten or split here.
    const uint32_t next = hasNext ? OwnerAt(Break + 1) : TLineTag::NoOwner;
    auto it =
        std::lower_bound(Owners.begin(), Owners.end(), at, [](const TOwnerRun& R, uint32_t B) { return R.First < B; });
    if (it != Owners.end() && it->First == at)
        it->Owner = Owner;
    else
        it = Owners.insert(it, TOwnerRun{at, Owner});
    // The next line keeps its owner.
    if (hasNext) {
        auto following = it + 1;
        if (following == Owners.end() || following->First != at + 1) {
            if (next != Owner)
                Owners.insert(following, TOwnerRun{at + 1, next});
        } else if (following->Owner == Owner) {
            // The next line's run already has this owner, so it merges into the one at Break.
            Owners.erase(following);
        }
        // The insert or erase above may have invalidated the iterator, so the run is looked up
        // again.
        it = Owners.begin() + (std::lower_bound(Owners.begin(), Owners.end(), at,
                                                [](const TOwnerRun& R, uint32_t B) { return R.First < B; }) -
                               Owners.begin());
    }
    // When the line before has the same owner, its run reaches over this one, which is then
    // redundant. At the front, NoOwner counts as the run before.
    if ((it == Owners.begin() ? TLineTag::NoOwner : (it - 1)->Owner) == Owner)
        Owners.erase(it);
}

// Drops the owners of breaks From..To (To excluded) and moves later runs down. It must run while
// Breaks still holds the erased entries, as Breaks.size() tells whether a line follows them.
void TViewText::TChunk::EraseOwners(size_t From, size_t To) {
    if (From >= To)
        return;
    const bool hasFollowing = To < Breaks.size();
    const uint32_t following = hasFollowing ? OwnerAt(To) : TLineTag::NoOwner;
    const auto from = static_cast<uint32_t>(From), to = static_cast<uint32_t>(To);
    auto first = std::lower_bound(Owners.begin(), Owners.end(), from,
                                  [](const TOwnerRun& R, uint32_t B) { return R.First < B; });
    // A run that starts exactly at To goes too; its owner is already in following and is put back
    // below if needed.
    auto last = std::upper_bound(first, Owners.end(), to, [](uint32_t B, const TOwnerRun& R) { return B < R.First; });
    for (auto it = last; it != Owners.end(); ++it)
        it->First -= to - from;
    first = Owners.erase(first, last);
    // A run that started among the lines that went may have given the following line its owner:
    // that line, now at From, starts a run again (in the place of one that went).
    const uint32_t before = first == Owners.begin() ? TLineTag::NoOwner : (first - 1)->Owner;
    // The two owners can differ only if a run up to To was erased above, so this insert fits in
    // the room that run left and allocates nothing.
    if (hasFollowing && before != following && (first == Owners.end() || first->First != from))
        Owners.insert(first, TOwnerRun{from, following});
}

// --- Where things are ---------------------------------------------------------------------------

size_t TViewText::ChunkAt(size_t Position) const {
    // The end of the text and anything past it give chunks_.size(), so callers must check before
    // they index. Below size_ the search cannot come out before the first chunk, which starts at
    // 0.
    if (Position >= size_)
        return chunks_.size();
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), Position,
                               [](size_t P, const TChunk& C) { return P < C.FirstPosition; });
    return static_cast<size_t>(it - chunks_.begin()) - 1;
}

size_t TViewText::ChunkOfBreak(size_t Break) const {
    // The last chunk that starts at or before the break: chunks without breaks share their
    // FirstBreak with the next one, which the search passes.
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), Break,
                               [](size_t B, const TChunk& C) { return B < C.FirstBreak; });
    return static_cast<size_t>(it - chunks_.begin()) - 1;
}

// Break must be below breaks_; the open last line has no break to look up.
size_t TViewText::BreakPosition(size_t Break) const {
    const TChunk& chunk = chunks_[ChunkOfBreak(Break)];
    return chunk.FirstPosition + chunk.Breaks[Break - chunk.FirstBreak];
}

TLineTag TViewText::Tag(size_t Line) const {
    // The line after the last break has no entry in any chunk, so its tag is tail_.
    if (Line >= breaks_)
        return tail_;
    const TChunk& chunk = chunks_[ChunkOfBreak(Line)];
    const size_t i = Line - chunk.FirstBreak;
    return TLineTag{chunk.Kinds[i], chunk.OwnerAt(i)};
}

void TViewText::SetTag(size_t Line, TLineTag Tag) {
    if (Line >= breaks_) {
        tail_ = Tag;
        return;
    }
    TChunk& chunk = chunks_[ChunkOfBreak(Line)];
    const size_t i = Line - chunk.FirstBreak;
    chunk.Kinds[i] = Tag.Kind;
    chunk.SetOwner(i, Tag.Owner);
}

size_t TViewText::LineOf(size_t Position) const {
    if (Position >= size_)
        return breaks_;
    const TChunk& chunk = chunks_[ChunkAt(Position)];
    const auto offset = static_cast<uint32_t>(Position - chunk.FirstPosition);
    return chunk.FirstBreak + static_cast<size_t>(std::lower_bound(chunk.Breaks.begin(), chunk.Breaks.end(), offset) -
                                                  chunk.Breaks.begin());
}

// Position must be below Size(), otherwise ChunkAt gives an index past the last chunk.
wchar_t TViewText::At(size_t Position) const {
    const TChunk& chunk = chunks_[ChunkAt(Position)];
    return chunk.Unit(Position - chunk.FirstPosition);
}

// The pointer is into cache_ and holds until the text changes or a later call asks for something
// outside the cached range. Positions past the end are clamped.
const wchar_t* TViewText::Chars(size_t From, size_t To) const {
    To = std::min(To, size_);
    From = std::min(From, To);
    // An invalidated cache has the range 0..0, which would match a request for an empty range at
    // 0; the test for empty keeps that from returning a pointer into nothing.
    if (From >= cacheFrom_ && To <= cacheTo_ && !cache_.empty())
        return cache_.data() + (From - cacheFrom_);
    // The whole line is decoded, so that the line's other runs come from the same copy.
    const size_t line = LineOf(From);
    size_t from = LineStart(line), to = std::max(To, LineEnd(line));
    // In a very long line only the part asked for is decoded: at 100000 units into a line, more
    // than the slack of 65536, the copy starts at From rather than at the line's start.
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

bool TViewText::Append(const wchar_t* Text, size_t Length, bool Essential, const TLineTag* Tags, size_t TagCount) {
    // Taken before tail_ is overwritten below, so that a rollback also restores the open line's
    // tag.
    const TMark mark = Mark();
    tags_ = Tags;
    tagsLeft_ = Tags ? TagCount : 0;
    if (tagsLeft_) {
        // The first tag goes to the line that is open now, and each break written moves on to the
        // next one. Without tags the open line keeps its own, which is how AppendLines closes a
        // line with a bare L"\n" and leaves its tag alone.
        tail_ = *tags_++;
        --tagsLeft_;
    }
    // Tags is the caller's array and is only borrowed; every way out of Append drops the pointer,
    // so that a later Put cannot read from it.
    struct TForgetTags {
        TViewText& Text;
        ~TForgetTags() {
            Text.tags_ = nullptr;
            Text.tagsLeft_ = 0;
        }
    } forgetTags{*this};
    try {
        for (size_t i = 0; i < Length; ++i) {
            wchar_t c = Text[i];
            if (IsBreak(c)) {
                // A pair becomes one break only when both halves come in the same call.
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
    // The cached copy may end in the open line, which has just grown.
    if (Length)
        InvalidateCache();
    return true;
}

// Stores one unit, with breaks already reduced to L'\n'. It may throw std::bad_alloc halfway, with
// index room or a table entry added but the unit not counted; Append's rollback cleans up after
// that.
void TViewText::Put(wchar_t Unit, bool Essential) {
    TChunk* tail = chunks_.empty() ? nullptr : &chunks_.back();
    if (!tail || tail->Size == tail->Capacity)
        tail = &NewChunk(Essential);
    uint8_t code = static_cast<uint8_t>(Unit);
    if (!tail->Wide && Unit >= 0x80) {
        // Codes start at 0x80, so 0 in codes_ means that the tail chunk's table does not have this
        // character yet.
        code = codes_.empty() ? 0 : codes_[Unit];
        if (!code) {
            if (tail->TableSize < TableUnits) {
                // The lookup table is made for the first character beyond ASCII, so plain ASCII
                // text never pays for it.
                if (codes_.empty())
                    codes_.assign(0x10000, 0);
                // The chunk's first new character gets 0x80, the second 0x81, matching how Decode
                // reads Table.
                code = static_cast<uint8_t>(0x80 + tail->TableSize);
                tail->Table[tail->TableSize++] = Unit;
                codes_[Unit] = code;
            } else if (tail->Size < tail->Capacity / WidenBelowShare) {
                // With a capacity of 1000, a table that overflows before unit 250 widens the
                // chunk; later than that, the chunk ends here and a new one starts.
                Widen(*tail, Essential);
            } else {
                NewChunk(Essential); // its table is empty
                // NewChunk may have moved the chunks, which leaves tail dangling, so the unit
                // starts over and finds its chunk again.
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
            // Room for the index doubles, 16 entries first, then 32. Breaks and Kinds grow
            // together and are charged before they are allocated, so neither push_back below has
            // to allocate.
            const size_t more = std::max<size_t>(breaks.capacity(), 16);
            constexpr size_t lineBytes = sizeof(uint32_t) + sizeof(uint8_t);
            Charge(more * lineBytes, Essential);
            breaks.reserve(breaks.capacity() + more);
            tail->Kinds.reserve(breaks.capacity());
            bytes_ += more * lineBytes;
        }
        std::vector<TChunk::TOwnerRun>& owners = tail->Owners;
        // A run is added only where the owner changes, so a long file block costs one entry. Its
        // First is the index the break is about to get, hence the place before the push_back.
        if ((owners.empty() ? TLineTag::NoOwner : owners.back().Owner) != tail_.Owner) {
            if (owners.size() == owners.capacity()) {
                const size_t more = std::max<size_t>(owners.capacity(), 4);
                Charge(more * sizeof(TChunk::TOwnerRun), Essential);
                owners.reserve(owners.capacity() + more);
                bytes_ += more * sizeof(TChunk::TOwnerRun);
            }
            owners.push_back(TChunk::TOwnerRun{static_cast<uint32_t>(breaks.size()), tail_.Owner});
        }
        breaks.push_back(tail->Size);
        tail->Kinds.push_back(tail_.Kind);
        ++breaks_;
        if (tagsLeft_) {
            // The line that starts after this break takes the next tag; when the tags have run out
            // it is plain and has no owner.
            tail_ = *tags_++;
            --tagsLeft_;
        } else {
            tail_ = TLineTag{};
        }
    }
    ++tail->Size;
    ++size_;
}

// Only tests the limit; the caller adds to bytes_ once the memory is there. Comparing Bytes with
// limit_ first keeps the subtraction from wrapping below zero. Essential text passes regardless.
void TViewText::Charge(size_t Bytes, bool Essential) {
    if (!Essential && (Bytes > limit_ || bytes_ > limit_ - Bytes))
        throw std::bad_alloc();
}

TViewText::TChunk& TViewText::NewChunk(bool Essential) {
    // The old tail will not grow any more, so its spare room is given back before the new chunk is
    // charged.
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
    // codes_ describes the tail chunk alone. The old tail's entries go only now that the new units
    // are there, since until then it is still the tail.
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

// Makes no demand on memory: when the smaller copy cannot be had, the chunk stays as it is, only
// larger. A wide chunk keeps its capacity.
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
    const auto indexBytes = [&] {
        return Chunk.Breaks.capacity() * sizeof(uint32_t) + Chunk.Kinds.capacity() +
               Chunk.Owners.capacity() * sizeof(TChunk::TOwnerRun);
    };
    // shrink_to_fit is only a request, so the saving is measured from the capacities instead of
    // assumed.
    const size_t before = indexBytes();
    Chunk.Breaks.shrink_to_fit();
    Chunk.Kinds.shrink_to_fit();
    Chunk.Owners.shrink_to_fit();
    bytes_ -= before - indexBytes();
}

// Turns a narrow chunk into a wide one with the same units at the same offsets, so its break index
// stays valid. The full wide size is charged because both copies exist for a moment; afterwards
// bytes_ grows only by the difference, 1000 for 1000 units where wchar_t has two bytes.
void TViewText::Widen(TChunk& Chunk, bool Essential) {
    Charge(Chunk.Capacity * sizeof(wchar_t), Essential);
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[Chunk.Capacity]);
    if (!wide)
        throw std::bad_alloc();
    Chunk.Decode(0, Chunk.Size, wide.get());
    // Needs the table, so it comes before TableSize is reset.
    ForgetCodes(Chunk);
    Chunk.Wide = std::move(wide);
    Chunk.Narrow.reset();
    Chunk.TableSize = 0;
    bytes_ += Chunk.Capacity * (sizeof(wchar_t) - 1);
}

// Clears just the entries the chunk's table put there, which is much cheaper than wiping all 65536
// for every new chunk.
void TViewText::ForgetCodes(const TChunk& Chunk) {
    if (codes_.empty())
        return;
    for (size_t k = 0; k < Chunk.TableSize; ++k)
        codes_[Chunk.Table[k]] = 0;
}

// Rebuilds the codes from the tail chunk after chunks were dropped or cut, when a different chunk
// may have become the tail. Stale codes would make Put write bytes that the tail's table does not
// explain.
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
        bytes_ += chunk.Capacity * chunk.UnitBytes() + chunk.Breaks.capacity() * sizeof(uint32_t) +
                  chunk.Owners.capacity() * sizeof(TChunk::TOwnerRun) + chunk.Kinds.capacity() + sizeof(TChunk);
    size_ = chunks_.empty() ? 0 : chunks_.back().FirstPosition + chunks_.back().Size;
    breaks_ = chunks_.empty() ? 0 : chunks_.back().FirstBreak + chunks_.back().Breaks.size();
    LearnCodes();
    InvalidateCache();
}

// Takes back what was appended since Mark, and only that: it cuts at the end and cannot restore
// text erased in between. A chunk that was sealed or widened meanwhile stays so, since its
// remaining units read the same.
void TViewText::RollBack(TMark Mark) {
    chunks_.resize(std::min(chunks_.size(), Mark.Chunks));
    if (!chunks_.empty()) {
        TChunk& tail = chunks_.back();
        const auto keep = static_cast<uint32_t>(Mark.Size - tail.FirstPosition);
        tail.Size = keep;
        while (!tail.Breaks.empty() && tail.Breaks.back() >= keep) {
            tail.Breaks.pop_back();
            tail.Kinds.pop_back();
        }
        // Runs that start at a removed break go, so that the next break stored under that index
        // does not inherit an old owner.
        while (!tail.Owners.empty() && tail.Owners.back().First >= tail.Breaks.size())
            tail.Owners.pop_back();
    }
    tail_ = Mark.Tail;
    Recount();
}

// Each chunk starts where the one before it ends, so this goes upwards from the first changed
// chunk.
void TViewText::Renumber(size_t FromChunk) {
    for (size_t c = FromChunk; c < chunks_.size(); ++c) {
        TChunk& chunk = chunks_[c];
        chunk.FirstPosition = c ? chunks_[c - 1].FirstPosition + chunks_[c - 1].Size : 0;
        chunk.FirstBreak = c ? chunks_[c - 1].FirstBreak + chunks_[c - 1].Breaks.size() : 0;
    }
}

// Deletes From..To and joins what is left of the first and last line into one line numbered
// firstLine. Broken gets the old tag of every touched line that does not survive intact. The
// result is false when the joined line is made of broken ones and was left with a plain tag for
// the caller to replace; it is true when a line stayed whole or nothing was deleted.
bool TViewText::Erase(size_t From, size_t To, const std::function<void(TLineTag)>& Broken) {
    To = std::min(To, size_);
    if (From >= To)
        return true;
    // The lines the deletion touches, and which of them stays whole in the line they become.
    const size_t firstLine = LineOf(From), lastLine = LineOf(To);
    // In "ab\ncd\nef", deleting 2..5 leaves "ab" whole and deleting 0..3 leaves "cd" whole, while
    // 1..4 makes "ad" out of two broken lines. A deletion inside a single line always breaks it.
    size_t whole = SIZE_MAX;
    if (firstLine != lastLine) {
        if (From == LineEnd(firstLine) && To == LineEnd(lastLine))
            whole = firstLine; // only its break and what followed it went
        else if (From == LineStart(firstLine) && To == LineStart(lastLine))
            whole = lastLine; // whole lines before it went
    }
    // Copied now, because the cut may remove the entry it comes from.
    const TLineTag kept = whole == SIZE_MAX ? TLineTag{} : Tag(whole);
    // The line the deletion leaves (ended by lastLine's break) takes kept's owner, which may split
    // a run in two: the room for that is had first, so that a deletion that finds no memory
    // changes nothing.
    if (lastLine < breaks_) {
        std::vector<TChunk::TOwnerRun>& owners = chunks_[ChunkOfBreak(lastLine)].Owners;
        try {
            owners.reserve(owners.size() + 2);
        } catch (const std::bad_alloc&) {
            return true;
        }
    }
    // Runs after the reservation, so the caller's records change only when the text will too, and
    // before the cut, while the old line numbers still lead to the tags.
    if (Broken)
        for (size_t line = firstLine; line <= lastLine; ++line)
            if (line != whole)
                Broken(Tag(line));

    // To is exclusive; To - 1 is the last unit that goes, so a deletion ending on a chunk boundary
    // leaves the next chunk alone.
    const size_t first = ChunkAt(From), last = ChunkAt(To - 1);
    // Cuts the chunk's units From..To (offsets within it) out, with the tags of the breaks among
    // them.
    auto cut = [](TChunk& Chunk, size_t CutFrom, size_t CutTo) {
        const size_t n = CutTo - CutFrom;
        if (Chunk.Wide)
            memmove(Chunk.Wide.get() + CutFrom, Chunk.Wide.get() + CutTo, (Chunk.Size - CutTo) * sizeof(wchar_t));
        else
            memmove(Chunk.Narrow.get() + CutFrom, Chunk.Narrow.get() + CutTo, Chunk.Size - CutTo);
        Chunk.Size -= static_cast<uint32_t>(n);
        std::vector<uint32_t>& breaks = Chunk.Breaks;
        // Breaks in the cut range go, and those behind it move down by its length: cutting 3..6
        // turns a break at 8 into one at 5.
        const auto from = std::lower_bound(breaks.begin(), breaks.end(), static_cast<uint32_t>(CutFrom));
        const auto to = std::lower_bound(from, breaks.end(), static_cast<uint32_t>(CutTo));
        for (auto it = to; it != breaks.end(); ++it)
            *it -= static_cast<uint32_t>(n);
        const auto i = from - breaks.begin(), j = to - breaks.begin();
        // Before the breaks are erased, since EraseOwners still counts them.
        Chunk.EraseOwners(static_cast<size_t>(i), static_cast<size_t>(j));
        Chunk.Kinds.erase(Chunk.Kinds.begin() + i, Chunk.Kinds.begin() + j);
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
    // With first 2 and last 5, chunks 3 and 4 go and chunk 5 moves up next to chunk 2. For one
    // chunk or two neighbours the range is empty. The references a and b must not be used from
    // here on.
    chunks_.erase(begin + 1, begin + static_cast<ptrdiff_t>(std::max<size_t>(1, last - first)));
    chunks_.erase(
        std::remove_if(begin, std::min(begin + 2, chunks_.end()), [](const TChunk& C) { return C.Size == 0; }),
        std::min(begin + 2, chunks_.end()));
    // The order matters: Recount reads the positions Renumber sets, and SetTag finds its chunk by
    // the new break numbers and compares with the new breaks_.
    Renumber(first);
    Recount();
    SetTag(firstLine, kept);
    return whole != SIZE_MAX;
}

// Swapping with empty vectors gives the memory back, which clear() would keep as capacity. The
// byte limit stays in force.
void TViewText::Clear() {
    std::vector<TChunk>().swap(chunks_);
    std::vector<uint8_t>().swap(codes_);
    tail_ = TLineTag{};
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
                // Room - 1 holds back one unit for the closing zero.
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
    // LineOf counts the breaks before a position, so the difference is the number of breaks in the
    // range. With "\r\n", "ab\ncd" needs 5 + 1 * (2 - 1) = 6 units.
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
        // The rest of the piece after its last break; the line may go on in the next piece, so no
        // break is added.
        out.append(Piece + start, Length - start);
        return true;
    });
    return out;
}
