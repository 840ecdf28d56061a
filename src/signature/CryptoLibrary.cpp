#include "CryptoLibrary.h"

#include <mutex>

#include <gcrypt.h>

bool EnsureCryptoLibrary() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            return;
        // Only public keys and digests pass through the library: nothing secret to lock in
        // memory, and secure memory would need privileges a user's program does not have.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        ready = true;
    });
    return ready;
}
