// The records of the files whose blocks the result view shows, in the view's order, each tied to
// where its block's name line and digest lines stand in the view's text. Checksum files are
// written from these records, so that one saved from the view lists exactly the files whose blocks
// are in the view at that moment: what is deleted from the view is deleted here too. A block
// whose name line is no longer whole takes its record out; a block whose digest line is no longer
// whole takes that digest out of its record, so checksum files of that digest leave the file out.
// A line stays whole while none of its characters is deleted and it still stands on a line of
// its own (a deletion of the break between it and its neighbour joins them and breaks it).
//
// Positions are the view's: every line break counts as one character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ChunkedArray.h"
#include "FileRecords.h"

class TViewRecords {
public:
    // The positions Text takes in the view: "\r\n", a lone "\r" and a lone "\n" each count one.
    static std::size_t PositionsOf(std::wstring_view Text);

    // Makes Record ready to go in, so that the Add of it that follows asks for no memory
    // (std::bad_alloc, with nothing changed, when there is none).
    void Prepare(const TFileRecord& Record);
    // Record, the one prepared last, goes in: its block, as the view was given it (Block), now
    // starts at Position. Without a Prepare before it, Add prepares Record itself and may throw
    // std::bad_alloc.
    void Add(const TFileRecord& Record, std::wstring_view Block, std::size_t Position);
    // The characters From..To (From < To) were deleted from the view; View is its text before the
    // deletion, with every line break one L'\n'.
    void Erase(std::size_t From, std::size_t To, std::wstring_view View);
    void Clear();
    const TFileRecords& Records() const { return records_; }

private:
    static constexpr std::uint32_t NoLine = UINT32_MAX;
    // Where a record's lines stand: its name line, and each digest line's start counted from the
    // name line's start (NoLine when the view does not show it). A digest line is as long as its
    // label, ": " and the record's digest.
    struct TPlaces {
        std::uint64_t Name = 0;
        std::uint32_t NameLength = 0;
        std::array<std::uint32_t, ChecksumAlgorithmCount> Digests{};
    };

    TFileRecords records_;
    TChunkedArray<TPlaces> places_; // beside records_
};
