#include "Gcrypt.h"

#include <gcrypt.h>

bool EnsureGcrypt() {
    // A function-local static is initialised exactly once, and concurrent callers wait for it.
    static const bool ready = [] {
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
