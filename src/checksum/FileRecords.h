// The records of finished files, kept compact: a job over a million files leaves a million of
// them. Each record is a few dozen bytes in a chunked arena: its folder as a number (files come
// folder by folder, each folder's text is kept once), the listed path only where it differs from
// the path, texts in one byte a character where every character is below U+0100, digests as
// binary where they are hexadecimal of their algorithm's length in one case, numbers as varints
// and each optional part only when it is there. A record reads back as the TFileRecord that was
// added, exactly.
//
// Errors: only std::bad_alloc, from the calls that say they ask for memory; a record that finds
// none is not added and nothing held changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ChecksumTypes.h"
#include "ChunkedArray.h"

class TFileRecords {
public:
    TFileRecords() = default;
    TFileRecords(std::initializer_list<TFileRecord> Records);
    TFileRecords(const TFileRecords& Other);
    TFileRecords(TFileRecords&& Other) noexcept;
    TFileRecords& operator=(TFileRecords Other) noexcept;
    ~TFileRecords();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The record at Index, read back.
    TFileRecord operator[](std::size_t Index) const;
    TFileRecord back() const { return (*this)[size() - 1]; }
    // True when the record at Index did not fail and holds the digest of Algorithm; reads only the
    // record's first bytes.
    bool Holds(std::size_t Index, TChecksumAlgorithm Algorithm) const;
    // The length of that digest's text (0 when the record has none).
    std::size_t DigestLength(std::size_t Index, TChecksumAlgorithm Algorithm) const;

    // Asks for memory.
    void push_back(const TFileRecord& Record) {
        Prepare(Record);
        Commit();
    }
    // Writes Record after the last one without adding it yet, so that Commit adds it without
    // asking for memory; a later Prepare replaces it. Asks for memory.
    void Prepare(const TFileRecord& Record);
    bool Prepared() const { return hasPrepared_; }
    void Commit();
    // Takes the digest of Algorithm out of the record at Index.
    void DropDigest(std::size_t Index, TChecksumAlgorithm Algorithm);
    // For taking records out while keeping the others' order: the record at From takes the place
    // of the one at To (To < From), which is gone; Truncate then drops the tail. The bytes of the
    // records taken out stay held until clear.
    void MoveRecord(std::size_t From, std::size_t To);
    void Truncate(std::size_t Count);
    // Frees everything.
    void clear();

    class TIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TFileRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TFileRecord;

        TIterator() = default;
        TIterator(const TFileRecords* Records, std::size_t Index) : records_(Records), index_(Index) {}
        TFileRecord operator*() const { return (*records_)[index_]; }
        TIterator& operator++() {
            ++index_;
            return *this;
        }
        TIterator operator++(int) {
            TIterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const TIterator& Other) const { return index_ == Other.index_; }
        bool operator!=(const TIterator& Other) const { return index_ != Other.index_; }

    private:
        const TFileRecords* records_ = nullptr;
        std::size_t index_ = 0;
    };
    TIterator begin() const { return TIterator(this, 0); }
    TIterator end() const { return TIterator(this, size()); }

private:
    // Where a record's bytes start in the arena.
    struct TEntry {
        std::uint32_t Chunk = 0, Offset = 0;
    };
    // Folders seen, each kept once and known by its number.
    class TFolders {
    public:
        std::uint32_t Number(std::wstring_view Folder); // asks for memory
        const std::wstring& operator[](std::uint32_t Number) const { return texts_[Number]; }
        void clear();

    private:
        std::deque<std::wstring> texts_;
        std::unordered_map<std::wstring_view, std::uint32_t> numbers_; // views of texts_
        std::uint32_t last_ = UINT32_MAX;                              // the folder asked for last
    };

    const std::uint8_t* Bytes(std::size_t Index) const;
    std::uint8_t* Bytes(std::size_t Index);
    void Encode(const TFileRecord& Record);
    void PutPath(std::wstring_view Path);

    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::size_t lastChunkSize_ = 0; // bytes the last chunk can hold
    std::size_t used_ = 0;          // bytes of the last chunk in use
    TChunkedArray<TEntry> entries_;
    TEntry prepared_;
    bool hasPrepared_ = false;
    TFolders folders_;
    std::vector<std::uint8_t> scratch_; // a record's bytes before they go into the arena
};
