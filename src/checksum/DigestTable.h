// Every digest the program computes, described once: its name in the report, its engine, its
// length, its cost for the lanes, its check box and setting, and its checksum files. The hash
// job, the window's algorithm rows, the settings, the checksum writer and the parser all list
// digests by walking DigestTable; a new digest is a new row here, its engine (DigestEngine.h)
// and its texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DigestEngine.h"
#include "Texts.h"

// The rows of DigestTable, in their order: code that names one digest names it by this.
enum class TChecksumAlgorithm { MD5, SHA1, SHA256, CRC32, SHA512, BLAKE3, BLAKE2b, SHA3_256, XXH128 };

// Stands where a CryptoAPI ALG_ID would be for our own CRC-32.
constexpr uint32_t OwnCrc32AlgId = AlgIdCrc32;

// How checksum files of a digest are written and read: GNU lines ("<hex>  <name>", as sha256sum
// writes them, and the BSD tags that --tag writes), or SFV ("<name> <HEX>").
enum class TChecksumStyle { Gnu, Sfv };

struct TDigestInfo {
    TChecksumAlgorithm Algorithm;
    const wchar_t* Name;          // the report line's label before ": ", and the check box's caption
    const TDigestEngine* Engine;  // what starts, feeds and finishes it
    std::size_t HexLength;        // digits of the digest in hexadecimal
    // Processor time per byte against SHA256's at 100, measured by bench_digest (each digest
    // alone over a 256 MiB buffer fed in the job's block size; medians, rounded):
    // what the hash job's lanes are planned by.
    double Cost;
    const wchar_t* BoxName;     // the window's check box ("CB_SHA256")
    const wchar_t* SettingName; // the check box's key in the settings ("SHA256")
    bool Checked;               // the check box's state as designed, and from an INI file without its entry
    TChecksumStyle Style;
    // Its GNU lines may take the escaped form for a name with a line break ("\<hex>  a\nb"), which
    // its reference tool reads; without it, such names are left out of its files.
    bool Escapes;
    const wchar_t* Extension;  // of its checksum files, without the dot ("sha256")
    const wchar_t* FilterName; // the Save dialog's name for its checksum files
    // The program that writes its GNU lines ("sha256sum"), whose name, alone or with an "s", also
    // names its lists ("SHA256SUMS", "b2sums.txt"); or null.
    const wchar_t* SumTool;
    const wchar_t* BsdTag;    // the tag of its BSD lines: "SHA256 (name) = <hex>"
    const wchar_t* BsdTagAlt; // the other tag some tools write ("SHA-256"), or null

    uint32_t AlgId() const { return Engine->AlgId; }
};

namespace DigestRows {
using A = TChecksumAlgorithm;
using S = TChecksumStyle;
namespace T = Texts;
// One digest a line, as the table reads. The report's digest lines come in this order, so a new
// digest goes at the end: blocks without it read as they did.
// clang-format off
inline constexpr auto Table = std::to_array<TDigestInfo>({
//   digest       name         engine           hex  cost  check box       setting      on     style   esc    ext       Save filter             sum tool        BSD tag      other tag
    {A::MD5,      L"MD5",      &Md5Engine,       32,  42, L"CB_MD5",      L"MD5",      true,  S::Gnu, true,  L"md5",    T::Md5FilterName,      L"md5sum",      L"MD5",      nullptr},
    {A::SHA1,     L"SHA1",     &Sha1Engine,      40,  35, L"CB_SHA1",     L"SHA1",     true,  S::Gnu, true,  L"sha1",   T::Sha1FilterName,     L"sha1sum",     L"SHA1",     L"SHA-1"},
    {A::SHA256,   L"SHA256",   &Sha256Engine,    64, 100, L"CB_SHA256",   L"SHA256",   true,  S::Gnu, true,  L"sha256", T::Sha256FilterName,   L"sha256sum",   L"SHA256",   L"SHA-256"},
    {A::CRC32,    L"CRC32",    &Crc32Engine,      8,   9, L"CB_CRC32",    L"CRC32",    true,  S::Sfv, false, L"sfv",    T::SfvFilterName,      nullptr,        L"CRC32",    nullptr},
    {A::SHA512,   L"SHA512",   &Sha512Engine,   128,  68, L"CB_SHA512",   L"SHA512",   false, S::Gnu, true,  L"sha512", T::Sha512FilterName,   L"sha512sum",   L"SHA512",   L"SHA-512"},
    {A::BLAKE3,   L"BLAKE3",   &Blake3Engine,    64,   4, L"CB_BLAKE3",   L"BLAKE3",   false, S::Gnu, true,  L"b3",     T::Blake3FilterName,   L"b3sum",       L"BLAKE3",   nullptr},
    {A::BLAKE2b,  L"BLAKE2b",  &Blake2bEngine,  128,  22, L"CB_BLAKE2b",  L"BLAKE2b",  false, S::Gnu, true,  L"b2",     T::Blake2bFilterName,  L"b2sum",       L"BLAKE2b",  nullptr},
    {A::SHA3_256, L"SHA3-256", &Sha3_256Engine,  64,  54, L"CB_SHA3-256", L"SHA3-256", false, S::Gnu, true,  L"sha3",   T::Sha3_256FilterName, L"sha3-256sum", L"SHA3-256", nullptr},
    {A::XXH128,   L"XXH128",   &Xxh128Engine,    32,   2, L"CB_XXH128",   L"XXH128",   false, S::Gnu, false, L"xxh128", T::Xxh128FilterName,   L"xxh128sum",   L"XXH128",   nullptr},
});
// clang-format on
} // namespace DigestRows

// Indexed by TChecksumAlgorithm.
inline constexpr const auto& DigestTable = DigestRows::Table;
// The number of digests, as the table has them.
inline constexpr std::size_t ChecksumAlgorithmCount = DigestTable.size();

constexpr bool RowsFollowTheEnum() {
    for (std::size_t i = 0; i < ChecksumAlgorithmCount; ++i)
        if (static_cast<std::size_t>(DigestTable[i].Algorithm) != i)
            return false;
    return static_cast<std::size_t>(TChecksumAlgorithm::XXH128) + 1 == ChecksumAlgorithmCount;
}
static_assert(RowsFollowTheEnum(), "DigestTable holds one row per TChecksumAlgorithm, in its order");

inline const TDigestInfo& AlgorithmInfo(TChecksumAlgorithm Algorithm) {
    return DigestTable[static_cast<std::size_t>(Algorithm)];
}

// The digests whose hexadecimal form has that many digits, in the table's order (the first is
// the one a file whose name and lines tell nothing more is first taken for).
std::vector<TChecksumAlgorithm> AlgorithmsOfHexLength(std::size_t Length);

// The digests in the order in which the dialogs list their checksum files: longest digest first,
// so SFV (CRC32) comes last.
std::vector<TChecksumAlgorithm> ChecksumFileOrder();

// The patterns of every digest's checksum files for an open dialog, in ChecksumFileOrder:
// "*.sha512;*.b2;*.sha256;…;*.sfv".
std::wstring ChecksumFilePatterns();

// A choice of digests, one flag per row of DigestTable.
class TDigestChoice {
public:
    bool operator[](TChecksumAlgorithm Algorithm) const { return on_[static_cast<std::size_t>(Algorithm)]; }
    bool& operator[](TChecksumAlgorithm Algorithm) { return on_[static_cast<std::size_t>(Algorithm)]; }
    bool Any() const;
    bool operator==(const TDigestChoice& Other) const { return on_ == Other.on_; }

private:
    std::array<bool, ChecksumAlgorithmCount> on_{};
};

// The check boxes' designed states: what the window and a job start with.
TDigestChoice DesignedDigests();
