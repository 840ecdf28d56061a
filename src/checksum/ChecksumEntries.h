// The entries of a checksum file, kept compact: a verification holds every entry of a file of up
// to a million lines for as long as it runs, beside the view that fills with their report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChunkedArray.h"
#include "DigestTable.h"

struct TChecksumEntry {
    int Line = 0;      // 1-based line number in the file
    std::wstring Name; // the name as the file gives it, escapes undone
    TChecksumAlgorithm Algorithm{};
    // Neither a tag nor the file's name named the algorithm, and other digests share the length
    // of this one (SHA256, SHA3-256 and BLAKE3 all have 64 digits): Algorithm is the first of them
    // in DigestTable, and the verification decides among them (AlgorithmsOfHexLength) by the
    // first listed file that is there.
    bool ByLength = false;
    std::wstring Expected;      // the digest as written, case kept
    std::wstring Path;          // the file to open: Name resolved against the file's folder
    bool OutsideFolder = false; // Path does not lie below the checksum file's folder
};

// The entries in the file's order. Each is kept as a slot of a few bytes and its text in a byte
// arena: the name one byte a character for ASCII (at most three for any other), its folder once
// for a run of entries in the same folder, the digest two digits a byte when its letters are all
// of one case (as nearly every file writes them), else as its ASCII digits. An entry is given
// back whole on demand, its Path resolved again then (ResolveChecksumName), so that no path is
// kept. Growing copies nothing already held.
class TChecksumEntries {
public:
    // The entries of a checksum file in Folder: their paths are resolved against it.
    TChecksumEntries() = default;
    explicit TChecksumEntries(std::wstring Folder);
    TChecksumEntries(TChecksumEntries&&) noexcept;
    TChecksumEntries& operator=(TChecksumEntries&&) noexcept;
    ~TChecksumEntries();

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    // Entry Index as it was added, with its Path resolved.
    TChecksumEntry operator[](std::size_t Index) const;
    TChecksumEntry back() const { return (*this)[size() - 1]; }
    // Only the path of entry Index, which the list of missing files needs.
    std::wstring Path(std::size_t Index) const;
    // Adds Entry; its Path is not kept (it follows from Name and the folder).
    void push_back(const TChecksumEntry& Entry);
    void clear();

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TChecksumEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TChecksumEntry;
        const_iterator(const TChecksumEntries& Entries, std::size_t Index) : entries_(&Entries), index_(Index) {}
        TChecksumEntry operator*() const { return (*entries_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator& Other) const { return index_ == Other.index_; }
        bool operator!=(const const_iterator& Other) const { return index_ != Other.index_; }

    private:
        const TChecksumEntries* entries_;
        std::size_t index_;
    };
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, size()}; }

private:
    // Where a run of bytes lies in the arena.
    struct TSpan {
        uint32_t Chunk = 0;
        uint32_t Offset = 0;
        uint32_t Bytes = 0;
    };
    static constexpr uint32_t NoFolder = UINT32_MAX;
    // How the digits follow the name in the arena: as they were written, or two to a byte and
    // given back in lower or in upper case.
    enum class TDigits : uint8_t { Written, PackedLower, PackedUpper };
    struct TSlot {
        TSpan Text; // the name's last part, then the digits
        uint32_t Folder = NoFolder;
        int32_t Line = 0;
        uint8_t Algorithm = 0;
        uint8_t HexLength = 0; // the bytes of the digits as written, or the count of those packed
        TDigits Digits = TDigits::Written;
        uint8_t Flags = 0; // ByLengthFlag, OutsideFolderFlag
    };
    static constexpr uint8_t ByLengthFlag = 1, OutsideFolderFlag = 2;

    TSpan Store(const std::string& Bytes);
    const char* At(const TSpan& Span) const;
    std::wstring NameOf(const TSlot& Slot) const;
    // Appends Hex to Out in the form it returns.
    static TDigits PutDigits(std::string& Out, std::wstring_view Hex);
    std::wstring DigitsOf(const TSlot& Slot) const;

    std::wstring folder_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::size_t> chunkSizes_;
    std::size_t chunkUsed_ = 0; // bytes taken of the last chunk
    TChunkedArray<TSpan> folders_;
    TChunkedArray<TSlot> slots_;
    std::wstring lastFolder_; // the folder part of the last entry added, as folders_.back() holds it
    std::string scratch_;
};
