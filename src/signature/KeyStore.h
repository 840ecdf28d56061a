// The user's imported keys on disk, and how the key dialog describes them. One key a line:
//   openpgp <base64 of the key's packets>
//   minisign|signify <base64 of the key line> <comment>
// The store is read back through the same parsers as an import, so a key whose self-signatures
// no longer verify (a file changed on disk) is simply not there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KeyRing.h"

std::string SerializeKeyStore(const TKeyRing& Keys);

// Lines that do not read are skipped (Skipped counts them).
TKeyRing ParseKeyStore(std::string_view Text, std::size_t* Skipped = nullptr);

// Adds the imported keys; one with the fingerprint or key id of a stored key replaces it (a
// newer copy may carry a revocation or a new expiry). Returns how many were new.
std::size_t MergeKeys(TKeyRing& Keys, const TKeyRing& Imported);

enum class TKeyState { Valid, Expired, Revoked };

// One row of the key list.
struct TKeyRow {
    std::string UserId;      // or the minisign/signify key's comment
    std::string Fingerprint; // OpenPGP: hex in groups of four; minisign/signify: the key id
    std::string Algorithm;   // "RSA 3072", "Ed25519", "ECDSA P-256"
    int64_t Created = 0;     // 0: not recorded (minisign, signify)
    int64_t Expires = 0;     // 0: never
    TKeyState State = TKeyState::Valid;
};

// The rows in store order: every OpenPGP key, then every bare key. Index i of the rows is key i
// of Pgp, then of Bare, which RemoveKeyAt takes.
std::vector<TKeyRow> DescribeKeys(const TKeyRing& Keys, int64_t Now);
void RemoveKeyAt(TKeyRing& Keys, std::size_t Index);

// Hex in groups of four separated by blanks.
std::string GroupedFingerprint(const std::string& Hex);
