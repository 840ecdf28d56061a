// One running digest behind every checksum: MD5, SHA1 and SHA256 through CryptoAPI, CRC32 by
// our own tables. Start with HashInit, feed with HashUpdate, finish into text with HashFinal.
// Nothing here fails loudly: a digest that cannot be computed renders as empty text.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <string>

#include "digest/Crc32.h"

// Our own id for CRC32; never passed to the platform.
constexpr uint32_t HashTypeCrc32 = 0x9001;

// A plain record; the hash job's contexts start zero-filled. A handle field of 0 means the
// context holds no such handle.
struct THashContext {
    HCRYPTPROV hProv;
    HCRYPTHASH hHash;
    uint32_t HashType;
    uint32_t HashValue;
};

// True only for MD5, SHA1 and SHA256 when the service call succeeded.
bool HashInit(THashContext& Ctx, uint32_t AlgId);
bool HashUpdate(THashContext& Ctx, const void* Data, uint32_t Len);
// Hexadecimal digest (upper case when Upper); always leaves the context without handles.
std::wstring HashFinal(THashContext& Ctx, bool Upper);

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
