// One running digest behind every checksum: MD5, SHA1, SHA256 and SHA512 through CryptoAPI,
// CRC32 by our own tables. Start with HashInit, feed with HashUpdate, finish into text with HashFinal.
// Nothing here fails loudly: a digest that cannot be computed renders as empty text.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <string>

#include "Crc32.h"

// Our own id for CRC32; never passed to the platform.
constexpr uint32_t HashTypeCrc32 = 0x9001;

// A plain record; the hash job's contexts start zero-filled. A handle field of 0 means the
// context holds no such handle. hProv is borrowed from the process's provider (see
// HashReleaseProvider) for as long as the digest runs; the context owns only hHash.
struct THashContext {
    HCRYPTPROV hProv;
    HCRYPTHASH hHash;
    uint32_t HashType;
    uint32_t HashValue;
};

// True only for MD5, SHA1, SHA256 and SHA512 when the service call succeeded. Whatever the result, the
// context names AlgId afterwards, so a failed start renders as empty text under AlgId.
bool HashInit(THashContext& Ctx, uint32_t AlgId);
// True when the service took the data. False for CRC32 although its value moved on: the result
// tells whether a service call succeeded, and CRC32 makes none; the job never looks at it.
bool HashUpdate(THashContext& Ctx, const void* Data, uint32_t Len);
// Hexadecimal digest (upper case when Upper); always leaves the context without handles. Destroys
// only the hash object: the provider stays with the process for the next digest.
std::wstring HashFinal(THashContext& Ctx, bool Upper);

// All service digests of the process share one provider, acquired by the first HashInit that
// needs it (acquiring costs milliseconds, creating a hash object microseconds) and kept until the
// process exits. A provider that could not be had is asked for again by the next HashInit.
// HashReleaseProvider gives it back at once, through the service that handed it out; call it
// only while no digest runs (tests call it before they swap the service, and after).
void HashReleaseProvider();

// The CryptoAPI entry points the digest calls, replaceable so that tests can make each of
// them fail and watch which handles are passed.
struct TCryptoApi {
    decltype(&CryptAcquireContextA) AcquireContext;
    decltype(&CryptCreateHash) CreateHash;
    decltype(&CryptHashData) HashData;
    decltype(&CryptGetHashParam) GetHashParam;
    decltype(&CryptDestroyHash) DestroyHash;
    decltype(&CryptReleaseContext) ReleaseContext;
};

// The entry points in use; the real CryptoAPI unless a test swapped them.
TCryptoApi& CryptoApi();
// The real CryptoAPI entry points.
const TCryptoApi& SystemCryptoApi();
