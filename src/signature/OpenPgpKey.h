// Transferable OpenPGP public keys (RFC 9580, section 10.1): the primary key, its user ids, its
// subkeys, and the self-signatures that bind them, each checked before it counts. A user id, a
// subkey, an expiry or a revocation is believed only when the primary key's own signature over it
// verifies; a signing subkey also needs its back signature over the primary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OpenPgpPackets.h"

struct TPgpRevocation {
    uint32_t At = 0;
    // A hard revocation (compromised key, or no reason) voids every signature the key ever made;
    // a soft one (superseded, retired) those made from its time on.
    bool Hard = true;
};

// What a key (primary or subkey) is, as far as its verified self-signatures say.
struct TPgpKeyValidity {
    bool Bound = false;   // a verified self-signature (primary) or binding with back signature (subkey)
    bool CanSign = false; // usable for signing data
    std::optional<uint32_t> ExpiresAt;
    std::optional<TPgpRevocation> Revocation;
};

struct TPgpSubkey {
    TPgpKeyPacket Key;
    TPgpKeyValidity Validity;
};

struct TPgpKey {
    TPgpKeyPacket Primary;
    TPgpKeyValidity Validity;
    std::vector<std::string> UserIds; // those with a verified self-signature, in file order
    std::vector<TPgpSubkey> Subkeys;
    TBytes Packets; // the key as read, for storing it
};

// The keys of a key file, armoured or binary. A key without any verified self-signature is left
// out (Skipped counts such keys and keys of versions we do not read).
TPgpStatus ReadPgpKeyFile(std::string_view FileBytes, std::vector<TPgpKey>& Keys, std::size_t* Skipped = nullptr);

// The binary packets of one or more keys.
TPgpStatus ParsePgpKeys(TByteView Data, std::vector<TPgpKey>& Keys, std::size_t* Skipped = nullptr);

// Whether the signature's issuer hint (fingerprint, else key id) names the key; true without one.
bool MayBeIssuedBy(const TPgpSignature& Signature, const TPgpKeyPacket& Key);

// Verifies a signature by Signer over Parts (each hashed in order, after the salt of a v6
// signature and before its trailer). False for a weak or unknown digest, an algorithm we do not
// check, or a signature and key of different versions.
bool VerifyPgpSignatureOver(const TPgpSignature& Signature, const TPgpKeyPacket& Signer,
                            std::initializer_list<TByteView> Parts);

enum class TPgpKeyUse { Usable, Unbound, NotForSigning, NotYetValid, Expired, Revoked };

// Whether a key (the primary, or one of its subkeys) could make a signature at time At.
TPgpKeyUse PgpKeyUseAt(const TPgpKey& Key, const TPgpSubkey* Subkey, uint32_t At);
