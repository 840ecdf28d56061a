// Public-key signature checks, all mathematics done by libgcrypt (gcry_pk_verify over
// s-expressions). The OpenPGP parsers hand over the key and signature as they found them.
#pragma once

#include "Digests.h"
#include "SignatureBytes.h"

enum class TKeyAlgorithm { Rsa, Ecdsa, EdDsaLegacy, Ed25519, Other };
enum class TCurve { None, NistP256, NistP384, NistP521, Ed25519, Other };

struct TPublicKeyMaterial {
    TKeyAlgorithm Algorithm = TKeyAlgorithm::Other;
    TCurve Curve = TCurve::None;
    TBytes Modulus, Exponent; // RSA, big-endian without sign
    TBytes Point;             // ECDSA: 04 || x || y; EdDSA: the 32-byte encoded point
    int Bits = 0;             // modulus bits, or the curve's size
};

struct TSignatureMaterial {
    TBytes R, S; // RSA: S only; EdDSA: R and S of 32 bytes each
};

// RSA with PKCS #1 v1.5, ECDSA or EdDSA over a digest of the given kind (OpenPGP's way: EdDSA
// signs the digest as its message).
bool VerifyDigestSignature(const TPublicKeyMaterial& Key, TDigestKind Kind, TByteView Digest,
                           const TSignatureMaterial& Signature);

// Plain Ed25519 over a message (minisign, signify). Key 32 bytes, signature 64.
bool VerifyEd25519(TByteView PublicKey, TByteView Message, TByteView Signature);
