// The records of finished files, kept compact: a job over a million files leaves a million of
// them. Each record is a few dozen bytes in a chunked arena: its folder as a number (files come
// folder by folder, each folder's text is kept once), the listed path only where it differs from
// the path, texts in one byte a character where every character is below U+0100, digests as
// binary where they are hexadecimal of their algorithm's length in one case, numbers as varints
// and each optional part only when it is there. A record reads back as the TFileRecord that was
// added, exactly.
//
// Each record keeps the slot it was added at until clear, so that whoever points at records
// (the view's lines) need not follow a renumbering: a record erased leaves its slot empty, and
// the live records are counted by a Fenwick tree over the slots, so that an erase and the n-th
// live record both cost O(log n) however many records there are.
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

    // The live records: those added and not erased.
    std::size_t size() const { return entries_.size() - erased_; }
    bool empty() const { return size() == 0; }
    // The live record at Index, read back.
    TFileRecord operator[](std::size_t Index) const { return AtSlot(SlotOf(Index)); }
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
    // Takes the digest of Algorithm out of the live record at Index.
    void DropDigest(std::size_t Index, TChecksumAlgorithm Algorithm) { DropDigestAt(SlotOf(Index), Algorithm); }

    // --- Slots: where each record was added, live or erased --------------------------------------
    // Slots in use: the slot the next Commit fills.
    std::size_t Slots() const { return entries_.size(); }
    bool Erased(std::size_t Slot) const { return (entries_[Slot].Chunk & ErasedBit) != 0; }
    TFileRecord AtSlot(std::size_t Slot) const;
    void DropDigestAt(std::size_t Slot, TChecksumAlgorithm Algorithm);
    // Takes the record at Slot out of the live ones (nothing when it is out already); its bytes
    // stay held until clear.
    void EraseSlot(std::size_t Slot);
    // The slot of the live record at Index (< size()).
    std::size_t SlotOf(std::size_t Index) const;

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
        // Starts at Slot, or at the first live slot after it.
        TIterator(const TFileRecords* Records, std::size_t Slot) : records_(Records), index_(Slot) { SkipErased(); }
        TFileRecord operator*() const { return records_->AtSlot(index_); }
        TIterator& operator++() {
            ++index_;
            SkipErased();
            return *this;
        }
        TIterator operator++(int) {
            TIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const TIterator& Other) const { return index_ == Other.index_; }
        bool operator!=(const TIterator& Other) const { return index_ != Other.index_; }

    private:
        void SkipErased() {
            while (records_ && index_ < records_->Slots() && records_->Erased(index_))
                ++index_;
        }
        const TFileRecords* records_ = nullptr;
        std::size_t index_ = 0; // a slot
    };
    TIterator begin() const { return TIterator(this, 0); }
    TIterator end() const { return TIterator(this, Slots()); }

private:
    // Where a record's bytes start in the arena; ErasedBit of Chunk marks an erased record.
    struct TEntry {
        std::uint32_t Chunk = 0, Offset = 0;
    };
    static constexpr std::uint32_t ErasedBit = 0x80000000u;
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

    const std::uint8_t* Bytes(std::size_t Slot) const;
    std::uint8_t* Bytes(std::size_t Slot);
    // The live records among the first Count slots.
    std::size_t LiveBefore(std::size_t Count) const;
    void Encode(const TFileRecord& Record);
    void PutPath(std::wstring_view Path);

    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::size_t lastChunkSize_ = 0; // bytes the last chunk can hold
    std::size_t used_ = 0;          // bytes of the last chunk in use
    TChunkedArray<TEntry> entries_; // by slot
    // The Fenwick tree of live records over the slots: live_[i] counts the live slots of
    // (i + 1 - lowbit(i + 1)) .. i.
    TChunkedArray<std::uint32_t> live_;
    std::size_t erased_ = 0;
    TEntry prepared_;
    bool hasPrepared_ = false;
    TFolders folders_;
    std::vector<std::uint8_t> scratch_; // a record's bytes before they go into the arena
};
