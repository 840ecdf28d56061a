// Every digest the program computes, described once: its name in the report, the platform's id
// for it, its length, its cost for the lanes, its check box and setting, and its checksum files.
// The hash job, the window's algorithm row, the settings, the checksum writer and the parser all
// list digests by walking DigestTable; a new digest is a new row here plus its engine in HashLib.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The rows of DigestTable, in their order.
enum class TChecksumAlgorithm { MD5, SHA1, SHA256, CRC32, SHA512 };

constexpr std::size_t ChecksumAlgorithmCount = 5;

// Stands where a CryptoAPI ALG_ID would be for our own CRC-32 (HashLib's HashTypeCrc32). No
// ALG_ID has this value: its type bits (0x1000) name no ALG_TYPE.
constexpr uint32_t OwnCrc32AlgId = 0x9001;

// How checksum files of a digest are written and read: GNU lines ("<hex>  <name>", as sha256sum
// writes them, and the BSD tags that --tag writes), or SFV ("<name> <HEX>").
enum class TChecksumStyle { Gnu, Sfv };

struct TDigestInfo {
    TChecksumAlgorithm Algorithm;
    const wchar_t* Name;   // the report line's label before ": ", and the check box's caption
    uint32_t AlgId;        // CryptoAPI's ALG_ID (CALG_SHA_256 is 0x800C), or OwnCrc32AlgId
    std::size_t HexLength; // digits of the digest in hexadecimal
    // Time per byte against the others' (measured, rounded): what the hash job's lanes are
    // planned by.
    double Cost;
    const wchar_t* BoxName;     // the window's check box ("CB_SHA256")
    const wchar_t* SettingName; // the check box's key in the settings ("SHA256")
    int BoxWidth;               // the check box's width at 96 DPI, sized to its caption
    bool Checked;               // the check box's state as designed, and from an INI file without its entry
    TChecksumStyle Style;
    const wchar_t* Extension;  // of its checksum files, without the dot ("sha256")
    const wchar_t* FilterName; // the Save dialog's name for its checksum files
    const wchar_t* GnuTool;    // the coreutils program of its checksum files ("sha256sum"), or null
    const wchar_t* BsdTag;     // the tag of its BSD lines: "SHA256 (name) = <hex>"
    const wchar_t* BsdTagAlt;  // the hyphenated tag some tools write ("SHA-256"), or null
};

// Indexed by TChecksumAlgorithm; the report's digest lines come in this order.
extern const std::array<TDigestInfo, ChecksumAlgorithmCount> DigestTable;

inline const TDigestInfo& AlgorithmInfo(TChecksumAlgorithm Algorithm) {
    return DigestTable[static_cast<std::size_t>(Algorithm)];
}

// The algorithm whose digest has that many hexadecimal digits.
std::optional<TChecksumAlgorithm> AlgorithmOfHexLength(std::size_t Length);

// The digests in the order in which the dialogs list their checksum files: longest digest first,
// so SFV (CRC32) comes last.
std::vector<TChecksumAlgorithm> ChecksumFileOrder();

// The patterns of every digest's checksum files for an open dialog, in ChecksumFileOrder:
// "*.sha512;*.sha256;*.sha1;*.md5;*.sfv".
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
