// The one-time start of libgcrypt that every user of its digests and signature checks needs
// before the first call. Safe to call from any thread, any number of times.
#pragma once

// False when the linked library is older than the one the program was built against; then no
// digest or signature can be computed.
bool EnsureCryptoLibrary();
