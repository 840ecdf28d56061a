// One running digest behind every checksum: MD5, SHA1, SHA256 and SHA512 through CryptoAPI,
// the others by their engines in the process (DigestEngine.h: CRC32 by our own tables, BLAKE3,
// BLAKE2b, SHA3-256, XXH128 by their libraries). Start with HashInit, feed with HashUpdate,
// finish into text with HashFinal.
//
// Error policy: a digest is over all of its data or it is nothing. The first step that fails
// (the start, any update, the finish) keeps the system's code in Ctx.Error; from then on
// HashUpdate takes no more data and HashFinal gives empty text, so no digest of part of the data
// is ever rendered. The caller turns such a digest into an error for its file (the hash job: an
// error block, see HashJob.h). Nothing here throws or shows anything.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <string>

#include "DigestEngine.h"

// Our own id for CRC32; never passed to the platform.
constexpr uint32_t HashTypeCrc32 = AlgIdCrc32;

// A plain record; the hash job's contexts start zero-filled. A handle field of 0 (a null State)
// means the context holds no such handle. hProv is borrowed from the process's provider (see
// HashReleaseProvider) for as long as the digest runs; the context owns hHash, or, for a digest
// of our own, State, the running digest of its Engine. Error is 0 while every step has
// succeeded, else the code of the first that failed.
struct THashContext {
    HCRYPTPROV hProv;
    HCRYPTHASH hHash;
    uint32_t HashType;
    const TDigestEngine* Engine;
    void* State;
    DWORD Error;
};

// Starts a digest of AlgId (an id of DigestEngine.h: CALG_MD5, CALG_SHA1, CALG_SHA_256,
// CALG_SHA_512, HashTypeCrc32 or another of our own); false, with Ctx.Error set, when it cannot
// start (NTE_BAD_ALGID for any other id, ERROR_NOT_ENOUGH_MEMORY when our engine cannot start).
// Whatever the result, the context names AlgId afterwards and its earlier error is gone.
bool HashInit(THashContext& Ctx, uint32_t AlgId);
// Feeds Len bytes; false, with Ctx.Error set, when they were not taken: this call failed, or an
// earlier step did and the digest takes nothing more.
bool HashUpdate(THashContext& Ctx, const void* Data, uint32_t Len);
// The digest in lower-case hexadecimal, or empty text with Ctx.Error set when a step
// failed (ERROR_INVALID_HANDLE for a digest finished already, NTE_BAD_ALGID for a context never
// started). Always leaves the context without handles; Ctx.Error stays for the
// caller to read. Destroys only the hash object: the provider stays with the process for the
// next digest.
std::wstring HashFinal(THashContext& Ctx);

// Makes one chosen call of one chosen digest fail as if its service had failed it, with Code, so
// that every failure path of the digests can be run on purpose. The Call-th call of Step for AlgId, counted over all contexts from the moment the
// fault is set, fails; the context then behaves as after any other failure of that step. Only
// one fault is set at a time; setting another replaces it, and AlgId 0 sets none.
enum class THashStep { Init, Update, Final };
struct THashFault {
    uint32_t AlgId = 0;
    THashStep Step = THashStep::Init;
    int Call = 1;
    DWORD Code = 0;
};
void SetHashFault(const THashFault& Fault);

// All service digests of the process share one provider, acquired by the first HashInit that
// needs it (acquiring costs milliseconds, creating a hash object microseconds) and kept until the
// process exits. A provider that could not be had is asked for again by the next HashInit.
// HashReleaseProvider gives it back at once, through the service that handed it out; call it
// only while no digest runs (before the service is swapped, and after).
void HashReleaseProvider();

// The CryptoAPI entry points the digest calls, replaceable so that each of them can be made to
// fail and the handles passed to them watched.
struct TCryptoApi {
    decltype(&CryptAcquireContextA) AcquireContext;
    decltype(&CryptCreateHash) CreateHash;
    decltype(&CryptHashData) HashData;
    decltype(&CryptGetHashParam) GetHashParam;
    decltype(&CryptDestroyHash) DestroyHash;
    decltype(&CryptReleaseContext) ReleaseContext;
};

// The entry points in use; the real CryptoAPI unless they were swapped.
TCryptoApi& CryptoApi();
// The real CryptoAPI entry points.
const TCryptoApi& SystemCryptoApi();
