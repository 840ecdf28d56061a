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
#include <optional>
#include <string_view>
#include <vector>

#include "ChecksumTypes.h"

class TViewRecords {
public:
    // The positions Text takes in the view: "\r\n", a lone "\r" and a lone "\n" each count one.
    static std::size_t PositionsOf(std::wstring_view Text);

    // Room for Count records, so that the Adds up to them ask for no memory (std::bad_alloc when
    // there is none).
    void Reserve(std::size_t Count);
    // Record's block, as the view was given it (Block), now starts at Position. Asks for no memory
    // within what Reserve made room for.
    void Add(TFileRecord Record, std::wstring_view Block, std::size_t Position);
    // The characters From..To (From < To) were deleted from the view; View is its text before the
    // deletion, with every line break one L'\n'.
    void Erase(std::size_t From, std::size_t To, std::wstring_view View);
    void Clear();
    const TFileRecords& Records() const { return records_; }

private:
    struct TLine {
        std::size_t Start = 0, Length = 0;
    };
    struct TPlaces {
        TLine Name;
        std::array<std::optional<TLine>, ChecksumAlgorithmCount> Digests;
    };

    TFileRecords records_;
    std::vector<TPlaces> places_; // beside records_
};
