// The public keys a user imported: OpenPGP keys with their subkeys, and the bare Ed25519 keys of
// minisign and signify. Only these are ever trusted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OpenPgpKey.h"
#include "SignatureBytes.h"

enum class TBareKeyKind { Minisign, Signify };

struct TBareKey {
    TBareKeyKind Kind = TBareKeyKind::Minisign;
    TBytes KeyId;     // 8 bytes as stored in the key
    TBytes PublicKey; // 32 bytes
    std::string Comment; // the key file's untrusted comment, shown as the signer
};

struct TKeyRing {
    std::vector<TPgpKey> Pgp;
    std::vector<TBareKey> Bare;
};

// minisign and signify show a key id as the 64-bit little-endian number it is, in hex.
std::string BareKeyIdText(TByteView KeyId);

// A minisign or signify public key: its file ("untrusted comment: ..." and the base64 line) or
// the base64 line alone. False for anything else.
bool ReadBareKey(std::string_view Text, TBareKey& Key);

enum class TKeyFileStatus { Ok, Malformed, TooLarge, Unsupported, NoKeys };

// Whatever public keys a file holds: OpenPGP (armoured or binary), minisign or signify.
TKeyFileStatus ReadPublicKeyFile(std::string_view Bytes, TKeyRing& Found);
