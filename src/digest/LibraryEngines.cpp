// The digests that libraries made for them compute: BLAKE3 by its official C code (SIMD paths
// chosen at run time by its dispatcher), BLAKE2b-512 and SHA3-256 by libgcrypt, XXH128 by xxHash.
#include <gcrypt.h>

#include <blake3.h>
#include <veskar_xxhash.h>

#include <algorithm>
#include <new>

#include "DigestEngine.h"
#include "Gcrypt.h"

namespace {

// BLAKE3, its default 32-byte output as b3sum prints it.
void* Blake3Start() {
    auto* hasher = new (std::nothrow) blake3_hasher;
    if (hasher)
        blake3_hasher_init(hasher);
    return hasher;
}

void Blake3Feed(void* State, const void* Data, std::size_t Length) {
    blake3_hasher_update(static_cast<blake3_hasher*>(State), Data, Length);
}

void Blake3Finish(void* State, unsigned char* Digest) {
    auto* hasher = static_cast<blake3_hasher*>(State);
    if (Digest)
        blake3_hasher_finalize(hasher, Digest, BLAKE3_OUT_LEN);
    delete hasher;
}

// libgcrypt's digests: the state is its handle.
template <int Algorithm>
void* GcryptStart() {
    if (!EnsureGcrypt())
        return nullptr;
    gcry_md_hd_t handle = nullptr;
    if (gcry_md_open(&handle, Algorithm, 0) != 0)
        return nullptr;
    return handle;
}

void GcryptFeed(void* State, const void* Data, std::size_t Length) {
    gcry_md_write(static_cast<gcry_md_hd_t>(State), Data, Length);
}

template <int Algorithm>
void GcryptFinish(void* State, unsigned char* Digest) {
    auto handle = static_cast<gcry_md_hd_t>(State);
    if (Digest)
        if (const unsigned char* value = gcry_md_read(handle, Algorithm))
            std::copy(value, value + gcry_md_get_algo_dlen(Algorithm), Digest);
    gcry_md_close(handle);
}

// XXH128 in its canonical (big-endian) form, as xxhsum prints it. Its state must be aligned to
// 64 bytes, which XXH3_createState sees to.
void* Xxh128Start() {
    XXH3_state_t* state = XXH3_createState();
    if (state)
        XXH3_128bits_reset(state);
    return state;
}

void Xxh128Feed(void* State, const void* Data, std::size_t Length) {
    XXH3_128bits_update(static_cast<XXH3_state_t*>(State), Data, Length);
}

void Xxh128Finish(void* State, unsigned char* Digest) {
    auto* state = static_cast<XXH3_state_t*>(State);
    if (Digest) {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state));
        std::copy(canonical.digest, canonical.digest + sizeof canonical.digest, Digest);
    }
    XXH3_freeState(state);
}

} // namespace

const TDigestEngine Blake3Engine = {AlgIdBlake3, BLAKE3_OUT_LEN, &Blake3Start, &Blake3Feed, &Blake3Finish};
const TDigestEngine Blake2bEngine = {AlgIdBlake2b, 64, &GcryptStart<GCRY_MD_BLAKE2B_512>, &GcryptFeed,
                                     &GcryptFinish<GCRY_MD_BLAKE2B_512>};
const TDigestEngine Sha3_256Engine = {AlgIdSha3_256, 32, &GcryptStart<GCRY_MD_SHA3_256>, &GcryptFeed,
                                      &GcryptFinish<GCRY_MD_SHA3_256>};
const TDigestEngine Xxh128Engine = {AlgIdXxh128, 16, &Xxh128Start, &Xxh128Feed, &Xxh128Finish};
