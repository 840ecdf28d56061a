#include "ViewRecords.h"

#include <string>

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

void TViewRecords::Prepare(const TFileRecord& Record) {
    places_.ReserveOne();
    records_.Prepare(Record);
}

void TViewRecords::Add(const TFileRecord& Record, std::wstring_view Block, std::size_t Position) {
    if (!records_.Prepared())
        Prepare(Record);
    TPlaces places;
    places.Digests.fill(NoLine);
    bool first = true;
    ForEachLine(Block, [&](std::size_t Start, std::wstring_view Line) {
        if (first) {
            places.Name = Position + Start;
            places.NameLength = static_cast<std::uint32_t>(Line.size());
            first = false;
            return;
        }
        // A digest line is its name, ": " and the record's digest, in whichever case the block has
        // it.
        for (const TDigestInfo& info : DigestTable) {
            const std::wstring& digest = Record.Digest(info.Algorithm);
            const std::wstring_view name(info.Name);
            auto& place = places.Digests[static_cast<std::size_t>(info.Algorithm)];
            if (!digest.empty() && place == NoLine && Line.size() == name.size() + 2 + digest.size() &&
                Line.substr(0, name.size()) == name && Line.substr(name.size(), 2) == L": " &&
                SameDigest(Line.substr(name.size() + 2), digest)) {
                place = static_cast<std::uint32_t>(Start);
                return;
            }
        }
    });
    records_.Commit();
    // A digest the block does not show cannot be seen in the view: no checksum file gets it.
    for (const TDigestInfo& info : DigestTable)
        if (places.Digests[static_cast<std::size_t>(info.Algorithm)] == NoLine &&
            !Record.Digest(info.Algorithm).empty())
            records_.DropDigest(records_.size() - 1, info.Algorithm);
    places_.push_back(places);
}

void TViewRecords::Erase(std::size_t From, std::size_t To, std::wstring_view View) {
    if (To <= From || To > View.size())
        return;
    const std::size_t removed = To - From;
    // Where the deletion closes up, the text before and after it meet: a line that starts or
    // ends there still stands on its own only when a break (or the text's start or end) is there.
    const bool breakBefore = From == 0 || IsBreakAt(View, From - 1);
    const bool breakAfter = To == View.size() || IsBreakAt(View, To);
    // Shifts the line at Start, Length characters long, past the deletion; false when the deletion
    // broke it.
    const auto keep = [&](std::uint64_t& Start, std::size_t Length) {
        const std::uint64_t end = Start + Length;
        if (Start < To && From < end)
            return false;
        if (end == From && !breakAfter)
            return false;
        if (Start == To && !breakBefore)
            return false;
        if (Start >= To)
            Start -= removed;
        return true;
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        TPlaces places = places_[i];
        const std::uint64_t name = places.Name;
        if (!keep(places.Name, places.NameLength))
            continue;
        for (const TDigestInfo& info : DigestTable) {
            std::uint32_t& offset = places.Digests[static_cast<std::size_t>(info.Algorithm)];
            if (offset == NoLine)
                continue;
            std::uint64_t start = name + offset;
            const std::size_t length =
                std::wstring_view(info.Name).size() + 2 + records_.DigestLength(i, info.Algorithm);
            if (keep(start, length)) {
                offset = static_cast<std::uint32_t>(start - places.Name);
            } else {
                offset = NoLine;
                records_.DropDigest(i, info.Algorithm);
            }
        }
        if (kept != i)
            records_.MoveRecord(i, kept);
        places_[kept] = places;
        ++kept;
    }
    records_.Truncate(kept);
    places_.Truncate(kept);
}

void TViewRecords::Clear() {
    records_.clear();
    places_.clear();
}
