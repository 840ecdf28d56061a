/*
 * Packs each entry into a small slot plus UTF-8-like bytes in a chunked arena, and rebuilds it on
 * request. Adding splits the name after its last separator, stores the folder part only when it
 * differs from the previous one, then stores the leaf and digest as one run of bytes. Reading
 * follows the slot's folder index and span back to those bytes, joins the name and resolves the
 * path against folder_. The write and read halves (PutUnits and GetUnits, PutDigits and DigitsOf)
 * must change together, since the bytes carry no description of their own format.
 */
#include "ChecksumEntries.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "ChecksumPath.h"
#include "TextCodec.h"

namespace {

// Bytes of an arena chunk; a text longer than that gets a chunk of its own size.
constexpr std::size_t ArenaChunkBytes = std::size_t{1} << 20;

// Each unit of a wide string as UTF-8 would write a code point of its value, whatever the unit
// is: a surrogate of a pair takes three bytes of its own and an unpaired one comes back as it
// was, so the text comes back exactly, on Windows (UTF-16) and elsewhere (UTF-32) alike.
void PutUnits(std::string& Out, std::wstring_view Text) {
    for (const wchar_t unit : Text)
        AppendUtf8(Out, static_cast<char32_t>(unit));
}

// The units PutUnits wrote into Bytes, appended to Out.
void GetUnits(std::wstring& Out, const char* Bytes, std::size_t Length) {
    std::size_t i = 0;
    while (i < Length) {
        const auto lead = static_cast<unsigned char>(Bytes[i]);
        // The lead byte tells how many bytes follow. For 0xE9, stored as C3 A9, one follows: 0x03
        // shifted by six, plus 0x29, gives 0xE9 again.
        const std::size_t more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t c = more == 0 ? lead : more == 1 ? (lead & 0x1Fu) : more == 2 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (std::size_t k = 1; k <= more; ++k)
            c = (c << 6) | (static_cast<unsigned char>(Bytes[i + k]) & 0x3Fu);
        Out.push_back(static_cast<wchar_t>(c));
        i += more + 1;
    }
}

// The digits of packed digests as they are given back.
constexpr std::string_view LowerDigits = "0123456789abcdef", UpperDigits = "0123456789ABCDEF";

// The value of a hex digit of either case, or -1.
int HexValue(wchar_t C) {
    const wchar_t lower = C >= L'A' && C <= L'F' ? static_cast<wchar_t>(C - L'A' + L'a') : C;
    // The range test comes before the narrowing cast; without it U+0130 would become 0x30 and pass
    // as the digit 0.
    const std::size_t at = lower < 0x80 ? LowerDigits.find(static_cast<char>(lower)) : std::string_view::npos;
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The length includes the separator, so folder and leaf join again without adding one: "sub\a.txt"
// gives 4. Zero means the name has no folder part.
std::size_t FolderLength(std::wstring_view Name) {
    const std::size_t slash = Name.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? 0 : slash + 1;
}

} // namespace

TChecksumEntries::TChecksumEntries(std::wstring Folder) : folder_(std::move(Folder)) {}
// Slots refer to the arena by chunk number and offset, not by pointer, so they stay valid after a
// move.
TChecksumEntries::TChecksumEntries(TChecksumEntries&&) noexcept = default;
TChecksumEntries& TChecksumEntries::operator=(TChecksumEntries&&) noexcept = default;
TChecksumEntries::~TChecksumEntries() = default;

TChecksumEntries::TSpan TChecksumEntries::Store(const std::string& Bytes) {
    // A text never straddles two chunks. With 40 bytes left, a text of 50 starts a new chunk and
    // the 40 stay unused.
    if (chunks_.empty() || chunkSizes_.back() - chunkUsed_ < Bytes.size()) {
        const std::size_t size = std::max(ArenaChunkBytes, Bytes.size());
        chunks_.push_back(std::make_unique<char[]>(size));
        chunkSizes_.push_back(size);
        chunkUsed_ = 0;
    }
    TSpan span{static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(chunkUsed_),
               static_cast<uint32_t>(Bytes.size())};
    std::memcpy(chunks_.back().get() + chunkUsed_, Bytes.data(), Bytes.size());
    chunkUsed_ += Bytes.size();
    return span;
}

const char* TChecksumEntries::At(const TSpan& Span) const {
    return chunks_[Span.Chunk].get() + Span.Offset;
}

void TChecksumEntries::push_back(const TChecksumEntry& Entry) {
    // Room first, so that an entry that finds no memory leaves nothing half added.
    slots_.ReserveOne();
    folders_.ReserveOne();
    const std::wstring_view name(Entry.Name);
    const std::size_t folderLength = FolderLength(name);
    TSlot slot;
    if (folderLength != 0) {
        // Only the latest folder is compared, so names grouped by folder share one copy, while the
        // order a, b, a stores a twice.
        if (folders_.empty() || name.substr(0, folderLength) != lastFolder_) {
            scratch_.clear();
            PutUnits(scratch_, name.substr(0, folderLength));
            const TSpan folder = Store(scratch_);
            // Done before the push, whose room is already reserved, so a failed allocation here
            // leaves lastFolder_ and folders_ in agreement.
            lastFolder_.assign(name.substr(0, folderLength));
            folders_.push_back(folder);
        }
        slot.Folder = static_cast<uint32_t>(folders_.size() - 1);
    }
    scratch_.clear();
    PutUnits(scratch_, name.substr(folderLength));
    const std::size_t leafBytes = scratch_.size();
    slot.Digits = PutDigits(scratch_, Entry.Expected);
    slot.Text = Store(scratch_);
    // Packed digits record their digit count, not their bytes: 64 digits take 32 bytes but store
    // 64. The value must fit in eight bits.
    slot.HexLength = static_cast<uint8_t>(slot.Digits == TDigits::Written ? scratch_.size() - leafBytes
                                                                           : Entry.Expected.size());
    // Store set this to the length of leaf and digits together. Cut to the leaf alone, it also
    // marks where the digits start.
    slot.Text.Bytes = static_cast<uint32_t>(leafBytes);
    slot.Line = Entry.Line;
    slot.Algorithm = static_cast<uint8_t>(Entry.Algorithm);
    slot.Flags = static_cast<uint8_t>((Entry.ByLength ? ByLengthFlag : 0) | (Entry.OutsideFolder ? OutsideFolderFlag : 0));
    slots_.push_back(slot);
}

TChecksumEntries::TDigits TChecksumEntries::PutDigits(std::string& Out, std::wstring_view Hex) {
    // Two digits share a byte, so an odd count cannot be packed.
    bool lower = false, upper = false, packable = Hex.size() % 2 == 0;
    for (std::size_t i = 0; packable && i < Hex.size(); ++i) {
        packable = HexValue(Hex[i]) >= 0;
        lower = lower || (Hex[i] >= L'a' && Hex[i] <= L'f');
        upper = upper || (Hex[i] >= L'A' && Hex[i] <= L'F');
    }
    // One case flag covers the whole digest, so "aB" has to be kept as written to come back
    // exactly.
    if (!packable || (lower && upper)) {
        PutUnits(Out, Hex);
        return TDigits::Written;
    }
    for (std::size_t i = 0; i < Hex.size(); i += 2)
        Out.push_back(static_cast<char>(HexValue(Hex[i]) << 4 | HexValue(Hex[i + 1])));
    // "3FA0" becomes the bytes 3F A0 and is marked upper; a digest without letters is marked
    // lower, which reads back the same.
    return upper ? TDigits::PackedUpper : TDigits::PackedLower;
}

std::wstring TChecksumEntries::DigitsOf(const TSlot& Slot) const {
    const char* digits = At(Slot.Text) + Slot.Text.Bytes;
    if (Slot.Digits == TDigits::Written) {
        std::wstring hex;
        GetUnits(hex, digits, Slot.HexLength);
        return hex;
    }
    const std::string_view alphabet = Slot.Digits == TDigits::PackedUpper ? UpperDigits : LowerDigits;
    std::wstring hex(Slot.HexLength, L'0');
    // Packed lengths are even, so hex[i + 1] stays in range.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto byte = static_cast<unsigned char>(digits[i / 2]);
        hex[i] = static_cast<wchar_t>(alphabet[byte >> 4]);
        hex[i + 1] = static_cast<wchar_t>(alphabet[byte & 0x0F]);
    }
    return hex;
}

std::wstring TChecksumEntries::NameOf(const TSlot& Slot) const {
    std::wstring name;
    if (Slot.Folder != NoFolder) {
        const TSpan& folder = folders_[Slot.Folder];
        GetUnits(name, At(folder), folder.Bytes);
    }
    GetUnits(name, At(Slot.Text), Slot.Text.Bytes);
    return name;
}

TChecksumEntry TChecksumEntries::operator[](std::size_t Index) const {
    const TSlot& slot = slots_[Index];
    TChecksumEntry entry;
    entry.Line = slot.Line;
    entry.Name = NameOf(slot);
    entry.Algorithm = static_cast<TChecksumAlgorithm>(slot.Algorithm);
    entry.ByLength = (slot.Flags & ByLengthFlag) != 0;
    entry.Expected = DigitsOf(slot);
    entry.Path = ResolveChecksumName(entry.Name, folder_);
    // Read from the flag set when the entry was added, not worked out again from the path.
    entry.OutsideFolder = (slot.Flags & OutsideFolderFlag) != 0;
    return entry;
}

std::wstring TChecksumEntries::Path(std::size_t Index) const {
    return ResolveChecksumName(NameOf(slots_[Index]), folder_);
}

// folder_ is kept, so entries added afterwards still resolve against the same folder.
void TChecksumEntries::clear() {
    chunks_.clear();
    chunkSizes_.clear();
    chunkUsed_ = 0;
    folders_.clear();
    slots_.clear();
    lastFolder_.clear();
}
