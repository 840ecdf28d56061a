// OpenPGP packets (RFC 4880 and RFC 9580): the packet framing, public-key packets (v4, v6) and
// signature packets (v4, v6) with the subpackets a check needs. Every length is checked against
// what is left before it is used; partial and indeterminate lengths, which only data packets may
// use, are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Digests.h"
#include "PublicKeyMath.h"
#include "SignatureBytes.h"

enum class TPgpStatus { Ok, Malformed, TooLarge, Unsupported };

enum TPgpTag : uint8_t {
    PgpTagSignature = 2,
    PgpTagSecretKey = 5,
    PgpTagPublicKey = 6,
    PgpTagSecretSubkey = 7,
    PgpTagMarker = 10,
    PgpTagTrust = 12,
    PgpTagUserId = 13,
    PgpTagPublicSubkey = 14,
    PgpTagUserAttribute = 17,
};

enum TPgpSignatureType : uint8_t {
    PgpSigBinary = 0x00,
    PgpSigText = 0x01,
    PgpSigCertGeneric = 0x10,
    PgpSigCertPositive = 0x13,
    PgpSigSubkeyBinding = 0x18,
    PgpSigPrimaryBinding = 0x19,
    PgpSigDirectKey = 0x1F,
    PgpSigKeyRevocation = 0x20,
    PgpSigSubkeyRevocation = 0x28,
    PgpSigCertRevocation = 0x30,
};

enum TPgpKeyFlag : uint8_t { PgpKeyFlagCertify = 0x01, PgpKeyFlagSign = 0x02 };

struct TPgpPacket {
    uint8_t Tag = 0;
    TByteView Body;
    TByteView Whole; // header and body
};

TPgpStatus ReadPgpPackets(TByteView Data, std::size_t MaxPackets, std::vector<TPgpPacket>& Packets);

struct TPgpKeyPacket {
    int Version = 0;
    uint32_t Created = 0;
    uint8_t AlgorithmId = 0;
    TPublicKeyMaterial Material; // Algorithm Other when we cannot check its signatures
    TBytes Fingerprint;          // SHA-1 (v4) or SHA-256 (v6) of HashedForm
    TBytes KeyId;                // last 8 bytes of a v4 fingerprint, first 8 of a v6 one
    TBytes HashedForm;           // how the key enters a signature's digest: 0x99/0x9B, length, body
};

TPgpStatus ParseKeyPacket(TByteView Body, TPgpKeyPacket& Key);

struct TPgpSignature {
    int Version = 0;
    uint8_t Type = 0;
    uint8_t KeyAlgorithmId = 0;
    uint8_t HashAlgorithmId = 0;
    std::optional<TDigestKind> Digest; // nullopt: a digest algorithm we do not know
    TBytes Salt;                       // v6 only, hashed before everything else
    TBytes Trailer;                    // hashed after the signed data
    TSignatureMaterial Material;
    bool MaterialKnown = false; // the key algorithm's signature fields were read

    // Hashed subpackets: only these are covered by the signature and trusted.
    std::optional<uint32_t> Created;
    std::optional<uint32_t> ExpiresAfter;    // seconds after Created
    std::optional<uint32_t> KeyExpiresAfter; // seconds after the key's creation; 0 = never
    std::optional<uint8_t> KeyFlags;
    std::optional<uint8_t> RevocationReason;
    bool UnknownCritical = false;
    // Who signed: hints from either area (the signature itself proves who did).
    TBytes IssuerKeyId;
    TBytes IssuerFingerprint;
    // A subkey's back signature (type 0x19), either area: it proves itself.
    TBytes EmbeddedSignature;
};

// Nesting counts how deep this signature sits in others; an embedded signature deeper than
// MaxSignatureNesting is not read.
TPgpStatus ParseSignaturePacket(TByteView Body, TPgpSignature& Signature, int Nesting = 0);

// True for the digests too weak to trust a signature (MD5, SHA-1, RIPEMD-160).
bool IsWeakDigest(TDigestKind Kind);

// The salt size a v6 signature must carry with this digest; 0 when none is defined.
std::size_t SaltSizeFor(TDigestKind Kind);
