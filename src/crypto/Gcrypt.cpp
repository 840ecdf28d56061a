#include "Gcrypt.h"

#include <gcrypt.h>

bool EnsureGcrypt() {
    // A function-local static is initialised exactly once, and concurrent callers wait for it.
    static const bool ready = [] {
        // Only BLAKE2b and SHA3-256 are hashed here in bulk. libgcrypt 1.10's AVX2 BLAKE2b ran at
        // half the speed of its plain 64-bit code (550 against 1,190 MB/s on an AMD Zen 5), SHA3-256
        // was no slower without AVX2 and SHA-256 prefers the SHA extensions. Signatures lose only
        // libgcrypt's AVX2 SHA-512 (about a fifth of its speed; a signed download is still checked
        // in a fraction of gpg's time). Must come before the version check, which detects the
        // processor's features.
        gcry_control(GCRYCTL_DISABLE_HWF, "intel-avx2", nullptr);
        if (!gcry_check_version(GCRYPT_VERSION))
            return false;
        // Digests and public-key checks hold no secrets worth locking into memory, and secure
        // memory would need privileges a normal user may not have.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}
