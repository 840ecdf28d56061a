// What a signature check reads at most. Input beyond any of these is refused whole before
// anything in it is trusted; each is far above what publishers' files hold.
#pragma once

#include <cstddef>
#include <cstdint>

// A key file to import (Debian's archive keys with all their certifications are under 100 KB).
constexpr std::size_t MaxKeyFileSize = 4u * 1024 * 1024;
// A detached signature file, armoured or binary (one RSA-4096 signature is about 600 bytes).
constexpr std::size_t MaxSignatureFileSize = 64u * 1024;
// Signatures in one detached signature file (projects sign with two or three keys).
constexpr std::size_t MaxSignaturesPerFile = 16;
// Packets in one key file and keys in it.
constexpr std::size_t MaxPacketsPerKeyFile = 50000;
constexpr std::size_t MaxKeysPerFile = 256;
// Subpackets in one signature.
constexpr std::size_t MaxSubpackets = 256;
// Bits of one multiprecision number (the largest RSA modulus anyone uses is 16384 bits).
constexpr uint32_t MaxMpiBits = 16384;
// Signatures inside signatures: a subkey's binding carries the subkey's own back signature, and
// nothing deeper is read.
constexpr int MaxSignatureNesting = 1;
// The whole message that plain Ed25519 signs (signify, minisign's legacy form) is held in memory.
constexpr uint64_t MaxWholeMessageSize = 256ull * 1024 * 1024;
// A clear-signed checksum file, the whole of which is read into memory.
constexpr std::size_t MaxClearSignedSize = 256u * 1024 * 1024;
// Armoured blocks in one file.
constexpr std::size_t MaxArmorBlocks = 256;
// RSA keys shorter than this are refused as too weak.
constexpr int MinRsaBits = 2048;
