#include "ViewRecords.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Calls Line(start, text) for each line of Block, start counted in view positions from the block's
// first character.
template <typename TLineFn>
void ForEachLine(std::wstring_view Block, TLineFn&& Line) {
    std::size_t position = 0, i = 0;
    while (i < Block.size()) {
        std::size_t end = i;
        while (end < Block.size() && Block[end] != L'\r' && Block[end] != L'\n')
            ++end;
        Line(position, Block.substr(i, end - i));
        position += end - i;
        if (end == Block.size())
            break;
        ++position; // the break
        i = end + (Block[end] == L'\r' && end + 1 < Block.size() && Block[end + 1] == L'\n' ? 2 : 1);
    }
}

bool IsBreakAt(std::wstring_view View, std::size_t Position) {
    return View[Position] == L'\n';
}

} // namespace

std::size_t TViewRecords::PositionsOf(std::wstring_view Text) {
    std::size_t positions = Text.size();
    for (std::size_t i = 0; i + 1 < Text.size(); ++i)
        if (Text[i] == L'\r' && Text[i + 1] == L'\n')
            --positions;
    return positions;
}

void TViewRecords::Add(TFileRecord Record, std::wstring_view Block, std::size_t Position) {
    TPlaces places;
    bool first = true;
    ForEachLine(Block, [&](std::size_t Start, std::wstring_view Line) {
        const TLine line{Position + Start, Line.size()};
        if (first) {
            places.Name = line;
            first = false;
            return;
        }
        // A digest line is its name, ": " and the record's digest, in whichever case the block has
        // it.
        for (const TDigestInfo& info : DigestTable) {
            const std::wstring& digest = Record.Digest(info.Algorithm);
            const std::wstring_view name(info.Name);
            auto& place = places.Digests[static_cast<std::size_t>(info.Algorithm)];
            if (!digest.empty() && !place && Line.size() == name.size() + 2 + digest.size() &&
                Line.substr(0, name.size()) == name && Line.substr(name.size(), 2) == L": " &&
                SameDigest(Line.substr(name.size() + 2), digest)) {
                place = line;
                return;
            }
        }
    });
    // A digest the block does not show cannot be seen in the view: no checksum file gets it.
    for (const TDigestInfo& info : DigestTable)
        if (!places.Digests[static_cast<std::size_t>(info.Algorithm)])
            Record.Digests[static_cast<std::size_t>(info.Algorithm)].clear();
    records_.push_back(std::move(Record));
    places_.push_back(places);
}

void TViewRecords::Reserve(std::size_t Count) {
    // Grown by half at least, so that a record at a time costs no copy of all the others.
    const auto grow = [Count](auto& Vector) {
        if (Vector.capacity() < Count)
            Vector.reserve(std::max(Count, Vector.capacity() + Vector.capacity() / 2));
    };
    grow(records_);
    grow(places_);
}

void TViewRecords::Erase(std::size_t From, std::size_t To, std::wstring_view View) {
    if (To <= From || To > View.size())
        return;
    const std::size_t removed = To - From;
    // Where the deletion closes up, the text before and after it meet: a line that starts or
    // ends there still stands on its own only when a break (or the text's start or end) is there.
    const bool breakBefore = From == 0 || IsBreakAt(View, From - 1);
    const bool breakAfter = To == View.size() || IsBreakAt(View, To);
    // Shifts Line past the deletion; false when the deletion broke it.
    const auto keep = [&](TLine& Line) {
        const std::size_t end = Line.Start + Line.Length;
        if (Line.Start < To && From < end)
            return false;
        if (end == From && !breakAfter)
            return false;
        if (Line.Start == To && !breakBefore)
            return false;
        if (Line.Start >= To)
            Line.Start -= removed;
        return true;
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        TPlaces& places = places_[i];
        if (!keep(places.Name))
            continue;
        for (std::size_t a = 0; a < ChecksumAlgorithmCount; ++a)
            if (places.Digests[a] && !keep(*places.Digests[a])) {
                places.Digests[a].reset();
                records_[i].Digests[a].clear();
            }
        if (kept != i) {
            records_[kept] = std::move(records_[i]);
            places_[kept] = places;
        }
        ++kept;
    }
    records_.resize(kept);
    places_.resize(kept);
}

void TViewRecords::Clear() {
    records_.clear();
    places_.clear();
}
