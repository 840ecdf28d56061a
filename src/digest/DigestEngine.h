// The engines behind the digests: how a digest is started, fed and finished. Each row of
// DigestTable names its engine. The platform's digests (MD5, SHA1, SHA256, SHA512 through
// CryptoAPI) are run by HashLib by their ALG_ID and have no functions here; our own run in the
// process: CRC-32 by our tables, BLAKE3 by its official C code, BLAKE2b-512 and SHA3-256 by
// libgcrypt, XXH128 by xxHash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The id of each digest as HashLib and its tests name them: CryptoAPI's ALG_ID for the
// platform's digests, our own for the others. No ALG_ID has one of ours: their type bits (0x1000)
// name no ALG_TYPE.
enum : uint32_t {
    AlgIdMd5 = 0x8003,     // CALG_MD5
    AlgIdSha1 = 0x8004,    // CALG_SHA1
    AlgIdSha256 = 0x800C,  // CALG_SHA_256
    AlgIdSha512 = 0x800E,  // CALG_SHA_512
    AlgIdCrc32 = 0x9001,
    AlgIdBlake3 = 0x9002,
    AlgIdBlake2b = 0x9003,
    AlgIdSha3_256 = 0x9004,
    AlgIdXxh128 = 0x9005,
};

struct TDigestEngine {
    uint32_t AlgId;
    std::size_t DigestBytes;
    // Ours only; null for the platform's digests.
    // A new running digest, or null when it cannot start (no memory, the library unusable).
    void* (*Start)();
    // Feeds Length bytes; never fails.
    void (*Feed)(void* State, const void* Data, std::size_t Length);
    // Writes the digest's DigestBytes bytes to Digest (unless it is null: the digest is thrown
    // away) and frees State. Called exactly once for every state Start gave.
    void (*Finish)(void* State, unsigned char* Digest);

    bool Platform() const { return Start == nullptr; }
};

extern const TDigestEngine Md5Engine, Sha1Engine, Sha256Engine, Sha512Engine;
extern const TDigestEngine Crc32Engine, Blake3Engine, Blake2bEngine, Sha3_256Engine, Xxh128Engine;

// The engine with that id, or null.
const TDigestEngine* DigestEngineOf(uint32_t AlgId);

// Lower-case hexadecimal of Bytes: the form records keep.
std::wstring DigestHex(const unsigned char* Bytes, std::size_t Count);

// The digest of Data by one of our engines, in lower-case hexadecimal; empty when it cannot
// start. For tests and small tools.
std::wstring OwnDigestOf(const TDigestEngine& Engine, std::string_view Data);
