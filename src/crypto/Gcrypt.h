// libgcrypt must be set up once per process before its first use, and before threads use it side
// by side: the version check that initialises it, then the end of its initialisation. Everyone in
// the program that calls libgcrypt (the digests, the signature checks) calls EnsureGcrypt first.
#pragma once

// Initialises libgcrypt on the first call, from any thread; later calls (also concurrent ones)
// return once that is done. False when the linked library is older than the headers the program
// was built with: then libgcrypt must not be used.
bool EnsureGcrypt();
