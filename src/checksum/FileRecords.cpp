/*
 * Packs each record into a run of bytes in an arena and unpacks it on request. Prepare has Encode
 * build the bytes in scratch_ and copies them behind the committed ones; Commit then turns them
 * into a slot. AtSlot walks the bytes in the order Encode wrote them, so the two must change
 * together. Reads by index go through SlotOf, which searches the Fenwick tree that Commit extends
 * and EraseSlot lowers. Erasing a record or dropping a digest sets a bit and moves no bytes, so
 * the offsets of other records stay valid.
 */
#include "FileRecords.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// A record's bytes: the header (HeaderBytes), then its path, its listed path unless it is the
// same, its size, its version, its last write, its digests in DigestTable's order, the time its
// digests took, its check's expected digest and its error text, each part only when the header
// says it is there. A path is its folder's number and its name's text; a text is its length
// (doubled, plus one when it is stored two bytes a character) and its characters.

namespace {

// The arena grows by chunks of this size; a record larger than that gets a chunk of its own.
constexpr std::size_t ChunkBytes = std::size_t{1} << 18;

// Header byte 0: which parts follow.
constexpr std::uint8_t HasVersion = 0x01;
constexpr std::uint8_t HasModified = 0x02;
constexpr std::uint8_t HasElapsed = 0x04;
constexpr std::uint8_t HasCheck = 0x08;
// Means something only beside HasCheck; AtSlot looks at it only then.
constexpr std::uint8_t CheckMatched = 0x10;
constexpr std::uint8_t ListedIsPath = 0x20;
constexpr std::uint8_t HasError = 0x40;
// Byte 1: the failure. Bytes 2 to 5, little-endian: two bits of digest kind a digest (TDigestKind,
// in DigestTable's order), then one bit a digest that was dropped.
constexpr std::size_t DigestWordAt = 2;
constexpr std::size_t DigestWordBytes = 4;
constexpr std::size_t HeaderBytes = DigestWordAt + DigestWordBytes;
// With nine digests the kinds take bits 0 to 17 and the dropped bits 18 to 26, so 27 of the word's
// 32 bits are in use.
constexpr unsigned DroppedShift = 2 * ChecksumAlgorithmCount;
static_assert(3 * ChecksumAlgorithmCount <= 8 * DigestWordBytes,
              "every digest needs three bits of the record header: widen the digest word");

// The values are stored in two bits each, so a fifth kind would not fit without a wider field.
enum TDigestKind : unsigned { NoDigest = 0, LowerBinary = 1, UpperBinary = 2, DigestText = 3 };

using TBytes = std::vector<std::uint8_t>;

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02, and
// anything below 128 takes one byte.
void PutVarint(TBytes& Out, std::uint64_t Value) {
    while (Value >= 0x80) {
        Out.push_back(static_cast<std::uint8_t>(Value | 0x80));
        Value >>= 7;
    }
    Out.push_back(static_cast<std::uint8_t>(Value));
}

// Leaves In just past the value, as GetSigned and GetText do too; AtSlot finds each part by where
// the one before it ended.
std::uint64_t GetVarint(const std::uint8_t*& In) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = *In++;
        value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return value;
    }
}

// Signed values (the parts of a time) as varints that stay short near zero.
void PutSigned(TBytes& Out, std::int64_t Value) {
    // The sign moves to the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3; a plain cast would make
    // every small negative value ten bytes long.
    PutVarint(Out, (static_cast<std::uint64_t>(Value) << 1) ^ static_cast<std::uint64_t>(Value >> 63));
}

std::int64_t GetSigned(const std::uint8_t*& In) {
    const std::uint64_t v = GetVarint(In);
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

void PutText(TBytes& Out, std::wstring_view Text) {
    // One character above U+00FF makes the whole text two bytes a character. "ab" is stored as the
    // head 4 and two bytes.
    const bool wide = std::any_of(Text.begin(), Text.end(), [](wchar_t C) { return C > 0xFF; });
    PutVarint(Out, Text.size() * 2 + (wide ? 1 : 0));
    for (wchar_t c : Text) {
        const auto unit = static_cast<std::uint16_t>(c);
        Out.push_back(static_cast<std::uint8_t>(unit));
        if (wide)
            Out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

// Appends to Out rather than replacing it: AtSlot puts the folder there first and has the name
// added behind it.
void GetText(const std::uint8_t*& In, std::wstring& Out) {
    const std::uint64_t head = GetVarint(In);
    const std::size_t length = static_cast<std::size_t>(head / 2);
    const bool wide = (head & 1) != 0;
    Out.reserve(Out.size() + length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint16_t unit = *In++;
        if (wide)
            unit = static_cast<std::uint16_t>(unit | *In++ << 8);
        Out.push_back(static_cast<wchar_t>(unit));
    }
}

// Digits of the other case count as no digits, which is how KindOf tells the two cases apart.
int HexValue(wchar_t C, bool Upper) {
    if (C >= L'0' && C <= L'9')
        return C - L'0';
    const wchar_t a = Upper ? L'A' : L'a';
    if (C >= a && C <= a + 5)
        return C - a + 10;
    return -1;
}

bool AllHex(std::wstring_view Digest, bool Upper) {
    return std::all_of(Digest.begin(), Digest.end(), [Upper](wchar_t C) { return HexValue(C, Upper) >= 0; });
}

// Binary form is chosen only where it reads back to the same text. A digest of mixed case, of
// another length or with other characters is kept as text; one of decimal digits alone counts as
// lower case, which loses nothing.
TDigestKind KindOf(std::wstring_view Digest, TChecksumAlgorithm Algorithm) {
    if (Digest.empty())
        return NoDigest;
    if (Digest.size() != AlgorithmInfo(Algorithm).HexLength)
        return DigestText;
    if (AllHex(Digest, false))
        return LowerBinary;
    return AllHex(Digest, true) ? UpperBinary : DigestText;
}

std::uint32_t DigestWord(const std::uint8_t* Header) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < DigestWordBytes; ++i)
        word |= static_cast<std::uint32_t>(Header[DigestWordAt + i]) << (8 * i);
    return word;
}

void PutDigestWord(std::uint8_t* Header, std::uint32_t Word) {
    for (std::size_t i = 0; i < DigestWordBytes; ++i)
        Header[DigestWordAt + i] = static_cast<std::uint8_t>(Word >> (8 * i));
}

// The dropped bit outranks the kind, which stays in the word because AtSlot needs it to step over
// the digest's bytes.
TDigestKind KindAt(std::uint32_t Word, std::size_t Algorithm) {
    if (Word >> (DroppedShift + Algorithm) & 1)
        return NoDigest;
    return static_cast<TDigestKind>(Word >> (2 * Algorithm) & 3);
}

// Where a path's name starts: after its last separator.
std::size_t NameStart(std::wstring_view Path) {
    // The separator stays with the folder, so folder plus name gives back the path: "C:\a\b.txt"
    // splits into "C:\a\" and "b.txt". A path without a separator has the empty folder.
    const std::size_t separator = Path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? 0 : separator + 1;
}

} // namespace

// --- TFolders -------------------------------------------------------------------------------

std::uint32_t TFileRecords::TFolders::Number(std::wstring_view Folder) {
    // Files of one folder tend to follow each other, so comparing with the last folder saves most
    // of them the hash lookup.
    if (last_ != UINT32_MAX && texts_[last_] == Folder)
        return last_;
    if (const auto it = numbers_.find(Folder); it != numbers_.end())
        return last_ = it->second;
    const auto number = static_cast<std::uint32_t>(texts_.size());
    // The text goes in first because the map's key is a view of it. A deque does not move its
    // elements when it grows at the end, so earlier keys stay valid; in a vector, short strings
    // would move and leave them dangling.
    texts_.emplace_back(Folder);
    try {
        numbers_.emplace(std::wstring_view(texts_.back()), number);
    } catch (...) {
        // Without its map entry the text must go again, or it would sit in texts_ under a number
        // that no lookup finds.
        texts_.pop_back();
        throw;
    }
    return last_ = number;
}

void TFileRecords::TFolders::clear() {
    // The map goes before the texts its keys point into.
    numbers_ = {};
    std::deque<std::wstring>().swap(texts_);
    last_ = UINT32_MAX;
}

// --- TFileRecords ---------------------------------------------------------------------------

TFileRecords::TFileRecords(std::initializer_list<TFileRecord> Records) {
    for (const TFileRecord& record : Records)
        push_back(record);
}

// Iterating skips erased records, so the copy is packed: after an erase, its slot numbers differ
// from those of Other.
TFileRecords::TFileRecords(const TFileRecords& Other) {
    for (const TFileRecord& record : Other)
        push_back(record);
}

TFileRecords::TFileRecords(TFileRecords&& Other) noexcept = default;
TFileRecords::~TFileRecords() = default;

// Other is already a copy or a moved value, so swapping cannot fail, and the former contents are
// freed with it.
TFileRecords& TFileRecords::operator=(TFileRecords Other) noexcept {
    chunks_.swap(Other.chunks_);
    std::swap(lastChunkSize_, Other.lastChunkSize_);
    std::swap(used_, Other.used_);
    std::swap(entries_, Other.entries_);
    std::swap(live_, Other.live_);
    std::swap(erased_, Other.erased_);
    std::swap(prepared_, Other.prepared_);
    std::swap(hasPrepared_, Other.hasPrepared_);
    std::swap(folders_, Other.folders_);
    scratch_.swap(Other.scratch_);
    return *this;
}

const std::uint8_t* TFileRecords::Bytes(std::size_t Slot) const {
    const TEntry entry = entries_[Slot];
    // The mark of an erased record is masked off, so its bytes can still be read by slot.
    return chunks_[entry.Chunk & ~ErasedBit].get() + entry.Offset;
}

std::uint8_t* TFileRecords::Bytes(std::size_t Slot) {
    const TEntry entry = entries_[Slot];
    return chunks_[entry.Chunk & ~ErasedBit].get() + entry.Offset;
}

namespace {

std::size_t LowBit(std::size_t I) {
    return I & (~I + 1);
}

} // namespace

std::size_t TFileRecords::LiveBefore(std::size_t Count) const {
    std::size_t live = 0;
    // Each step adds one node and goes on below its range: for 6 it adds live_[5] (slots 4 and 5),
    // then live_[3] (slots 0 to 3).
    for (std::size_t i = Count; i > 0; i -= LowBit(i))
        live += live_[i - 1];
    return live;
}

std::size_t TFileRecords::SlotOf(std::size_t Index) const {
    if (erased_ == 0)
        return Index;
    // The Fenwick descent: the longest prefix of slots with at most Index live records.
    std::size_t slot = 0, step = 1;
    // The largest power of two within the tree; an empty tree leaves step at 1, and the bounds
    // check below turns that away.
    while (step * 2 <= live_.size())
        step *= 2;
    // With five slots, slot 1 erased and Index 2: step 4 holds 3 live records, too many; step 2
    // holds 1, so slot is 2 and 1 remains; step 1 holds 1, so slot is 3, the third live one.
    // Comparing with <= also carries the search past erased slots.
    for (; step > 0; step /= 2)
        if (slot + step <= live_.size() && live_[slot + step - 1] <= Index) {
            slot += step;
            Index -= live_[slot - 1];
        }
    return slot;
}

void TFileRecords::EraseSlot(std::size_t Slot) {
    // A second erase of the same slot would lower the counts twice, so it is turned away here.
    if (Slot >= entries_.size() || Erased(Slot))
        return;
    entries_[Slot].Chunk |= ErasedBit;
    ++erased_;
    // Climbs through the nodes whose range includes Slot, the only ones that counted it.
    for (std::size_t i = Slot + 1; i <= live_.size(); i += LowBit(i))
        --live_[i - 1];
}

void TFileRecords::PutPath(std::wstring_view Path) {
    const std::size_t nameAt = NameStart(Path);
    PutVarint(scratch_, folders_.Number(Path.substr(0, nameAt)));
    PutText(scratch_, Path.substr(nameAt));
}

// Fills scratch_ with the record's bytes and touches nothing else but folders_, which may gain a
// folder. A part added here needs its counterpart at the same place in AtSlot.
void TFileRecords::Encode(const TFileRecord& Record) {
    scratch_.clear();
    std::uint8_t flags = 0;
    if (Record.Version)
        flags |= HasVersion;
    if (Record.Modified)
        flags |= HasModified;
    if (Record.ElapsedMs)
        flags |= HasElapsed;
    if (Record.Check)
        flags |= Record.Check->Matched ? HasCheck | CheckMatched : HasCheck;
    if (Record.ListedPath == Record.Path)
        flags |= ListedIsPath;
    if (!Record.Error.empty())
        flags |= HasError;
    std::uint32_t word = 0;
    for (std::size_t a = 0; a < ChecksumAlgorithmCount; ++a)
        word |= static_cast<std::uint32_t>(KindOf(Record.Digests[a], static_cast<TChecksumAlgorithm>(a))) << (2 * a);
    scratch_.push_back(flags);
    scratch_.push_back(static_cast<std::uint8_t>(Record.Failure));
    // Makes room for the digest word, which PutDigestWord then writes in place.
    scratch_.resize(HeaderBytes);
    PutDigestWord(scratch_.data(), word);

    PutPath(Record.Path);
    if (!(flags & ListedIsPath))
        PutPath(Record.ListedPath);
    // A negative size survives the cast both ways, at the cost of ten bytes.
    PutVarint(scratch_, static_cast<std::uint64_t>(Record.Size));
    if (Record.Version)
        for (std::uint16_t part : *Record.Version)
            PutVarint(scratch_, part);
    if (const auto& t = Record.Modified)
        for (int part : {t->Year, t->Month, t->Day, t->Hour, t->Minute, t->Second})
            PutSigned(scratch_, part);
    for (std::size_t a = 0; a < ChecksumAlgorithmCount; ++a) {
        const std::wstring& digest = Record.Digests[a];
        const std::uint32_t kind = word >> (2 * a) & 3;
        if (kind == DigestText) {
            PutText(scratch_, digest);
        } else if (kind != NoDigest) {
            const bool upper = kind == UpperBinary;
            // Two digits make a byte, the first one the high half: "a3" becomes A3. KindOf has
            // checked the length and every digit, so HexValue cannot return -1 here.
            for (std::size_t i = 0; i + 1 < digest.size(); i += 2)
                scratch_.push_back(
                    static_cast<std::uint8_t>(HexValue(digest[i], upper) << 4 | HexValue(digest[i + 1], upper)));
        }
    }
    if (Record.ElapsedMs)
        PutVarint(scratch_, *Record.ElapsedMs);
    if (Record.Check)
        PutText(scratch_, Record.Check->Expected);
    if (flags & HasError)
        PutText(scratch_, Record.Error);
}

void TFileRecords::Prepare(const TFileRecord& Record) {
    // Cleared first, so that if anything below throws, a following Commit adds nothing.
    hasPrepared_ = false;
    Encode(Record);
    const std::size_t bytes = scratch_.size();
    // Room in both arrays is asked for now, because Commit must not need memory.
    entries_.ReserveOne();
    live_.ReserveOne();
    // A record lies within one chunk, since AtSlot reads it through a single pointer; what is left
    // of the former chunk stays unused.
    if (chunks_.empty() || used_ + bytes > lastChunkSize_) {
        const std::size_t size = std::max(ChunkBytes, bytes);
        // The vector grows before the chunk is allocated, so push_back only stores a pointer; the
        // sizes below change once the chunk is in place.
        if (chunks_.size() == chunks_.capacity())
            chunks_.reserve(chunks_.empty() ? 16 : chunks_.size() * 2);
        chunks_.push_back(std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]));
        lastChunkSize_ = size;
        used_ = 0;
    }
    // used_ does not move past these bytes until Commit, which is why another Prepare can
    // overwrite them.
    prepared_ = TEntry{static_cast<std::uint32_t>(chunks_.size() - 1), static_cast<std::uint32_t>(used_)};
    std::memcpy(chunks_.back().get() + used_, scratch_.data(), bytes);
    hasPrepared_ = true;
}

void TFileRecords::Commit() {
    if (!hasPrepared_)
        return;
    hasPrepared_ = false;
    // Takes the length from scratch_, which therefore has to stay as Prepare left it until here.
    used_ = prepared_.Offset + scratch_.size();
    entries_.push_back(prepared_); // room made by Prepare
    // The new node counts its own slot and the live ones of the range below it that it covers.
    const std::size_t n = entries_.size();
    // For the fourth slot with slot 1 erased, the node covers slots 0 to 3 and gets 1 + 2 - 0 = 3.
    live_.push_back(static_cast<std::uint32_t>(1 + LiveBefore(n - 1) - LiveBefore(n - LowBit(n))));
}

bool TFileRecords::Holds(std::size_t Index, TChecksumAlgorithm Algorithm) const {
    const std::uint8_t* header = Bytes(SlotOf(Index));
    return header[1] == static_cast<std::uint8_t>(TFileFailure::None) &&
           KindAt(DigestWord(header), static_cast<std::size_t>(Algorithm)) != NoDigest;
}

std::size_t TFileRecords::DigestLength(std::size_t Index, TChecksumAlgorithm Algorithm) const {
    switch (KindAt(DigestWord(Bytes(SlotOf(Index))), static_cast<std::size_t>(Algorithm))) {
    case NoDigest:
        return 0;
    // Only a digest kept as text has a length of its own, and finding it means decoding the
    // record.
    case DigestText:
        return (*this)[Index].Digest(Algorithm).size();
    default:
        return AlgorithmInfo(Algorithm).HexLength;
    }
}

void TFileRecords::DropDigestAt(std::size_t Slot, TChecksumAlgorithm Algorithm) {
    std::uint8_t* header = Bytes(Slot);
    // The digest's bytes and kind stay, so the parts after it are still found; the bit alone hides
    // it.
    PutDigestWord(header, DigestWord(header) | std::uint32_t{1} << (DroppedShift + static_cast<std::size_t>(Algorithm)));
}

void TFileRecords::clear() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::unique_ptr<std::uint8_t[]>>().swap(chunks_);
    lastChunkSize_ = used_ = 0;
    entries_.clear();
    live_.clear();
    erased_ = 0;
    hasPrepared_ = false;
    folders_.clear();
    TBytes().swap(scratch_);
}

// Each part present must be read, wanted or not, since only reading it moves in to the next one.
TFileRecord TFileRecords::AtSlot(std::size_t Slot) const {
    const std::uint8_t* in = Bytes(Slot);
    const std::uint8_t flags = in[0];
    const std::uint32_t word = DigestWord(in);
    TFileRecord record;
    record.Failure = static_cast<TFileFailure>(in[1]);
    in += HeaderBytes;
    const auto getPath = [&](std::wstring& Path) {
        Path = folders_[static_cast<std::uint32_t>(GetVarint(in))];
        GetText(in, Path);
    };
    getPath(record.Path);
    if (flags & ListedIsPath)
        record.ListedPath = record.Path;
    else
        getPath(record.ListedPath);
    record.Size = static_cast<std::int64_t>(GetVarint(in));
    if (flags & HasVersion) {
        TFileVersion version{};
        for (std::uint16_t& part : version)
            part = static_cast<std::uint16_t>(GetVarint(in));
        record.Version = version;
    }
    if (flags & HasModified) {
        TLocalTime t;
        for (int* part : {&t.Year, &t.Month, &t.Day, &t.Hour, &t.Minute, &t.Second})
            *part = static_cast<int>(GetSigned(in));
        record.Modified = t;
    }
    static constexpr wchar_t Lower[] = L"0123456789abcdef";
    static constexpr wchar_t Upper[] = L"0123456789ABCDEF";
    for (std::size_t a = 0; a < ChecksumAlgorithmCount; ++a) {
        // Read straight from the word, not through KindAt, which would report a dropped digest as
        // NoDigest and leave its bytes unskipped.
        const auto kind = static_cast<TDigestKind>(word >> (2 * a) & 3);
        const bool dropped = (word >> (DroppedShift + a) & 1) != 0;
        std::wstring& digest = record.Digests[a];
        if (kind == DigestText) {
            // A dropped text is read all the same, because its length is known only from its
            // bytes.
            GetText(in, digest);
            if (dropped)
                digest.clear();
        } else if (kind != NoDigest) {
            const std::size_t bytes = AlgorithmInfo(static_cast<TChecksumAlgorithm>(a)).HexLength / 2;
            if (!dropped) {
                const wchar_t* digits = kind == UpperBinary ? Upper : Lower;
                digest.resize(bytes * 2);
                for (std::size_t i = 0; i < bytes; ++i) {
                    digest[2 * i] = digits[in[i] >> 4];
                    digest[2 * i + 1] = digits[in[i] & 15];
                }
            }
            in += bytes;
        }
    }
    if (flags & HasElapsed)
        record.ElapsedMs = static_cast<std::uint32_t>(GetVarint(in));
    if (flags & HasCheck) {
        TDigestCheck check;
        check.Matched = (flags & CheckMatched) != 0;
        GetText(in, check.Expected);
        record.Check = std::move(check);
    }
    if (flags & HasError)
        GetText(in, record.Error);
    return record;
}
