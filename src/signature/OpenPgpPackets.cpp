/*
 * Turns raw OpenPGP bytes into packets, keys and signatures, leaving the public-key mathematics to
 * others. ReadPgpPackets splits a buffer into tagged views; the body of a key or signature packet
 * then goes to ParseKeyPacket or ParseSignaturePacket. Each walks the body with a TByteReader
 * whose position carries from field to field, so the order of reads is the wire format itself.
 * They also rebuild the bytes a digest needs: HashedForm for a key, Trailer for a signature. An
 * algorithm outside the supported set still parses, marked Other or left with MaterialKnown false,
 * while broken structure ends in Malformed.
 */
#include "OpenPgpPackets.h"

#include <algorithm>
#include <array>

#include "SignatureLimits.h"

namespace {

constexpr uint8_t PacketMarkBit = 0x80;
constexpr uint8_t NewFormatBit = 0x40;
constexpr uint8_t CriticalBit = 0x80;

enum TPgpKeyAlgorithm : uint8_t {
    PgpRsa = 1,
    PgpRsaSignOnly = 3,
    PgpEcdsa = 19,
    PgpEdDsaLegacy = 22,
    PgpEd25519 = 27,
};

enum TPgpSubpacket : uint8_t {
    SubCreated = 2,
    SubExpires = 3,
    SubKeyExpires = 9,
    SubIssuer = 16,
    SubKeyFlags = 27,
    SubReason = 29,
    SubEmbedded = 32,
    SubIssuerFingerprint = 33,
};

struct TCurveOid {
    std::array<uint8_t, 9> Oid;
    // Oid has a fixed nine bytes and shorter identifiers are zero-filled, so Size says how many of
    // them count in a comparison.
    uint8_t Size;
    TCurve Curve;
    int Bits;
};

// The curves OpenPGP names by object identifier that we check.
constexpr TCurveOid CurveOids[] = {
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}, 8, TCurve::NistP256, 256},
    {{0x2B, 0x81, 0x04, 0x00, 0x22}, 5, TCurve::NistP384, 384},
    {{0x2B, 0x81, 0x04, 0x00, 0x23}, 5, TCurve::NistP521, 521},
    {{0x2B, 0x06, 0x01, 0x04, 0x01, 0xDA, 0x47, 0x0F, 0x01}, 9, TCurve::Ed25519, 255},
};

// New-format lengths; partial lengths (224..254) are refused.
bool NewLength(TByteReader& In, uint32_t& Length, bool& Partial) {
    // Lengths below 192 take one byte, 192 to 8383 take two, and a first byte of 255 announces
    // four more. Partial is set only for 224..254, which lets a caller tell a refused form from
    // input that ran out.
    uint8_t first = 0, second = 0;
    Partial = false;
    if (!In.Byte(first))
        return false;
    if (first < 192) {
        Length = first;
        return true;
    }
    if (first < 224) {
        if (!In.Byte(second))
            return false;
        // The two-byte form starts where the one-byte form stops: 197, 5 gives (5 << 8) + 5 + 192
        // = 1477, and the largest, 223, 255, gives 8383.
        Length = ((uint32_t(first) - 192) << 8) + second + 192;
        return true;
    }
    if (first == 255)
        return In.Be32(Length);
    Partial = true;
    return false;
}

// Reads a two-byte bit count and then that many bits, rounded up to bytes. MaxMpiBits is tested
// before Take so that an oversized number is refused whatever the input holds. Out is written only
// when the number is accepted.
bool ReadMpi(TByteReader& In, TBytes& Out, uint32_t* Bits = nullptr) {
    uint32_t bits = 0;
    TByteView bytes;
    // The zero test must stay first, because a count of 0 yields an empty view and front() needs a
    // byte. With 9 bits there are two bytes and the shift is 0, so the first must be exactly 1;
    // with 2048 bits the shift is 7, so the top bit must be set.
    if (!In.Be16(bits) || bits > MaxMpiBits || !In.Take((bits + 7) / 8, bytes))
        return false;
    // The stated bit count must be the number's own: no leading zero byte, top bit set.
    if (bits == 0 || bytes.front() >> ((bits - 1) % 8) != 1)
        return false;
    Out.assign(bytes.begin(), bytes.end());
    if (Bits)
        *Bits = bits;
    return true;
}

const TCurveOid* FindCurve(TByteView Oid) {
    for (const TCurveOid& c : CurveOids)
        if (Oid.size() == c.Size && std::equal(Oid.begin(), Oid.end(), c.Oid.begin()))
            return &c;
    return nullptr;
}

// The key material of the algorithms we check; any other algorithm leaves Material as Other.
TPgpStatus ReadKeyMaterial(uint8_t Algorithm, TByteView Bytes, TPublicKeyMaterial& Material) {
    // Works on its own reader over just the key material, so the AtEnd test at the bottom refuses
    // bytes left over after a known algorithm's fields.
    TByteReader in(Bytes);
    switch (Algorithm) {
    case PgpRsa:
    case PgpRsaSignOnly: {
        uint32_t bits = 0;
        if (!ReadMpi(in, Material.Modulus, &bits) || !ReadMpi(in, Material.Exponent))
            return TPgpStatus::Malformed;
        Material.Algorithm = TKeyAlgorithm::Rsa;
        Material.Bits = static_cast<int>(bits);
        break;
    }
    case PgpEcdsa:
    case PgpEdDsaLegacy: {
        uint8_t oidSize = 0;
        TByteView oid;
        // Sizes 0 and 0xFF are reserved values of this length byte, not real identifier sizes. The
        // point is read before the curve is looked up, so a broken point is Malformed even on an
        // unknown curve.
        if (!in.Byte(oidSize) || oidSize == 0 || oidSize == 0xFF || !in.Take(oidSize, oid) ||
            !ReadMpi(in, Material.Point))
            return TPgpStatus::Malformed;
        const TCurveOid* curve = FindCurve(oid);
        // The curve must suit the algorithm: the legacy EdDSA id goes with Ed25519 and ECDSA with
        // the NIST curves. An unknown curve or a mixed pair is well-formed but uncheckable, so the
        // result is Ok with Other and the key still gets its fingerprint.
        if (!curve || (Algorithm == PgpEdDsaLegacy) != (curve->Curve == TCurve::Ed25519)) {
            Material.Algorithm = TKeyAlgorithm::Other;
            Material.Curve = TCurve::Other;
            return TPgpStatus::Ok;
        }
        Material.Curve = curve->Curve;
        Material.Bits = curve->Bits;
        if (Algorithm == PgpEdDsaLegacy) {
            // The point is 0x40 followed by its 32 bytes.
            if (Material.Point.size() != 33 || Material.Point[0] != 0x40)
                return TPgpStatus::Malformed;
            // Dropping the prefix leaves the same 32-byte point that the PgpEd25519 case stores,
            // so both kinds can share one verification path.
            Material.Point.erase(Material.Point.begin());
            Material.Algorithm = TKeyAlgorithm::EdDsaLegacy;
        } else {
            // Uncompressed: 0x04, x, y.
            if (Material.Point.size() != 1 + 2 * ((std::size_t(curve->Bits) + 7) / 8) || Material.Point[0] != 0x04)
                return TPgpStatus::Malformed;
            Material.Algorithm = TKeyAlgorithm::Ecdsa;
        }
        break;
    }
    case PgpEd25519: {
        TByteView point;
        // This algorithm stores its point as 32 plain bytes, with neither a bit count nor a curve
        // identifier, so the curve and size are set by hand.
        if (!in.Take(32, point))
            return TPgpStatus::Malformed;
        Material.Point.assign(point.begin(), point.end());
        Material.Algorithm = TKeyAlgorithm::Ed25519;
        Material.Curve = TCurve::Ed25519;
        Material.Bits = 255;
        break;
    }
    default:
        Material.Algorithm = TKeyAlgorithm::Other;
        return TPgpStatus::Ok;
    }
    return in.AtEnd() ? TPgpStatus::Ok : TPgpStatus::Malformed;
}

// Expects In to stand just after the fixed fields, and after the salt in version 6, since the
// numbers run from there to the end of the packet. Values read as multiprecision integers have no
// leading zero bytes, so R and S may be shorter than the curve's size.
TPgpStatus ReadSignatureMaterial(uint8_t Algorithm, TByteReader& In, TPgpSignature& Sig) {
    switch (Algorithm) {
    case PgpRsa:
    case PgpRsaSignOnly:
        if (!ReadMpi(In, Sig.Material.S))
            return TPgpStatus::Malformed;
        break;
    case PgpEcdsa:
    case PgpEdDsaLegacy:
        if (!ReadMpi(In, Sig.Material.R) || !ReadMpi(In, Sig.Material.S))
            return TPgpStatus::Malformed;
        break;
    case PgpEd25519: {
        TByteView r, s;
        if (!In.Take(32, r) || !In.Take(32, s))
            return TPgpStatus::Malformed;
        Sig.Material.R.assign(r.begin(), r.end());
        Sig.Material.S.assign(s.begin(), s.end());
        break;
    }
    default:
        In.Rest(); // an algorithm we do not check: its fields are not ours to judge
        return TPgpStatus::Ok;
    }
    // Set before the end check, so MaterialKnown means something only together with an Ok status.
    Sig.MaterialKnown = true;
    return In.AtEnd() ? TPgpStatus::Ok : TPgpStatus::Malformed;
}

// Maps the wire number to a digest kind. An unlisted number gives nullopt rather than an error, so
// the signature still parses and the caller sees from the empty Digest that it cannot be computed.
std::optional<TDigestKind> DigestOfId(uint8_t Id) {
    switch (Id) {
    case 1: return TDigestKind::Md5;
    case 2: return TDigestKind::Sha1;
    case 3: return TDigestKind::Ripemd160;
    case 8: return TDigestKind::Sha256;
    case 9: return TDigestKind::Sha384;
    case 10: return TDigestKind::Sha512;
    case 11: return TDigestKind::Sha224;
    case 12: return TDigestKind::Sha3_256;
    case 14: return TDigestKind::Sha3_512;
    default: return std::nullopt;
    }
}

// Subpackets that only inform: preferences, the primary user id mark, features, the signer's
// user id, a designated revoker (which we do not follow), exportable and revocable marks.
bool IsInformational(uint8_t Type) {
    constexpr uint8_t Types[] = {SubIssuer, SubIssuerFingerprint, SubEmbedded, 4, 7, 11, 12, 21, 22, 23, 24, 25, 28,
                                 30, 34, 35, 39};
    return std::find(std::begin(Types), std::end(Types), Type) != std::end(Types);
}

// The size test demands exactly four bytes; Be32 alone would accept a longer value and ignore its
// tail.
bool Be32Of(TByteView Bytes, uint32_t& Value) {
    TByteReader in(Bytes);
    return Bytes.size() == 4 && in.Be32(Value);
}

// Walks one subpacket area and fills Sig. Hashed selects which types count: times, key flags and
// the revocation reason are taken from the hashed area alone, while issuer hints and the embedded
// signature are taken from either. A repeated subpacket replaces the earlier value.
TPgpStatus ReadSubpackets(TByteView Area, bool Hashed, int Nesting, TPgpSignature& Sig, std::size_t& Count) {
    TByteReader in(Area);
    while (!in.AtEnd()) {
        // Count belongs to the caller and runs on across both areas, so the limit holds for the
        // signature as a whole and not for each area.
        if (++Count > MaxSubpackets)
            return TPgpStatus::TooLarge;
        uint32_t length = 0;
        bool partial = false;
        uint8_t type = 0;
        TByteView data;
        // The length covers the type byte as well as the value, so 0 is impossible. Refusing it
        // also guarantees that the unchecked read of the type below finds a byte.
        if (!NewLength(in, length, partial) || length == 0 || !in.Take(length, data))
            return TPgpStatus::Malformed;
        TByteReader body(data);
        body.Byte(type);
        const TByteView value = body.Rest();
        const bool critical = (type & CriticalBit) != 0;
        // The top bit is a flag and not part of the type: 0x82 is type 2, SubCreated, marked
        // critical. It must be cleared before the switch or no critical subpacket would match.
        type &= static_cast<uint8_t>(~CriticalBit);
        bool known = true;
        uint32_t number = 0;
        switch (type) {
        case SubIssuer:
            if (value.size() != 8)
                return TPgpStatus::Malformed;
            Sig.IssuerKeyId.assign(value.begin(), value.end());
            break;
        case SubIssuerFingerprint:
            // A version byte, then 20 (v4) or 32 (v6) bytes.
            if (value.size() != 21 && value.size() != 33)
                return TPgpStatus::Malformed;
            // Without the version byte, what remains has the length of a SHA-1 or SHA-256
            // fingerprint and so the same form as TPgpKeyPacket::Fingerprint.
            Sig.IssuerFingerprint.assign(value.begin() + 1, value.end());
            break;
        case SubEmbedded:
            // The embedded packet is copied and not parsed, so nothing recurses here. The depth
            // limit works only if whoever parses the copy passes a larger Nesting.
            if (Nesting >= MaxSignatureNesting)
                return TPgpStatus::TooLarge;
            Sig.EmbeddedSignature.assign(value.begin(), value.end());
            break;
        default:
            // In the unhashed area these types count as not known and are skipped before their
            // values are looked at, so even a wrong size there does no harm to the parse.
            known = Hashed && (type == SubCreated || type == SubExpires || type == SubKeyExpires ||
                               type == SubKeyFlags || type == SubReason);
            if (!known)
                break;
            if (type == SubKeyFlags || type == SubReason) {
                if (value.empty())
                    return TPgpStatus::Malformed;
                (type == SubKeyFlags ? Sig.KeyFlags : Sig.RevocationReason) = value[0];
                break;
            }
            if (!Be32Of(value, number))
                return TPgpStatus::Malformed;
            (type == SubCreated ? Sig.Created : type == SubExpires ? Sig.ExpiresAfter : Sig.KeyExpiresAfter) = number;
            break;
        }
        // Preferences and the like change nothing about validity here; a critical subpacket we do
        // not understand (a notation, a regular expression) makes the signature one we cannot judge.
        if (critical && Hashed && !known && !IsInformational(type))
            Sig.UnknownCritical = true;
    }
    return TPgpStatus::Ok;
}

void AppendBe32(TBytes& Out, uint32_t Value) {
    Out.push_back(uint8_t(Value >> 24));
    Out.push_back(uint8_t(Value >> 16));
    Out.push_back(uint8_t(Value >> 8));
    Out.push_back(uint8_t(Value));
}

// Keys and signatures of version 4 (RFC 4880) and 6 (RFC 9580); others are not read.
TPgpStatus ReadVersion(TByteReader& In, int& Version) {
    uint8_t version = 0;
    if (!In.Byte(version))
        return TPgpStatus::Malformed;
    // Stored before it is judged, so a caller that gets Unsupported can still see which version
    // was met.
    Version = version;
    return version == 4 || version == 6 ? TPgpStatus::Ok : TPgpStatus::Unsupported;
}

} // namespace

// Body and Whole are views into Data, so its bytes must outlive Packets. On an error the packets
// read before it stay in the vector, and only Ok means that the whole buffer was consumed.
TPgpStatus ReadPgpPackets(TByteView Data, std::size_t MaxPackets, std::vector<TPgpPacket>& Packets) {
    Packets.clear();
    TByteReader in(Data);
    while (!in.AtEnd()) {
        // Tested before a packet is read, so exactly MaxPackets packets pass and TooLarge is
        // returned only when more bytes follow.
        if (Packets.size() == MaxPackets)
            return TPgpStatus::TooLarge;
        const std::size_t start = in.Position();
        uint8_t header = 0;
        in.Byte(header);
        if (!(header & PacketMarkBit))
            return TPgpStatus::Malformed;
        TPgpPacket packet;
        uint32_t length = 0;
        if (header & NewFormatBit) {
            // New-format headers have a six-bit tag: 0xC2 is tag 2, a signature.
            packet.Tag = header & 0x3F;
            bool partial = false;
            if (!NewLength(in, length, partial))
                return partial ? TPgpStatus::Unsupported : TPgpStatus::Malformed;
        } else {
            // Old-format headers have a four-bit tag above a two-bit length type. 0x99 gives tag 6
            // and length type 1, a public key whose length takes two bytes.
            packet.Tag = (header >> 2) & 0x0F;
            uint8_t b = 0;
            switch (header & 3) {
            case 0:
                if (!in.Byte(b))
                    return TPgpStatus::Malformed;
                length = b;
                break;
            case 1:
                if (!in.Be16(length))
                    return TPgpStatus::Malformed;
                break;
            case 2:
                if (!in.Be32(length))
                    return TPgpStatus::Malformed;
                break;
            default:
                return TPgpStatus::Unsupported; // indeterminate length: data packets only
            }
        }
        // Tag 0 is reserved and names no packet. Take moves past the body, so the next turn starts
        // at the following header.
        if (packet.Tag == 0 || !in.Take(length, packet.Body))
            return TPgpStatus::Malformed;
        packet.Whole = Data.subspan(start, in.Position() - start);
        Packets.push_back(packet);
    }
    return TPgpStatus::Ok;
}

// Reads the fields, builds the form in which the key is hashed, and derives the fingerprint and
// key id from it. Key is reset first and filled step by step, so after any status but Ok it may be
// only partly set.
TPgpStatus ParseKeyPacket(TByteView Body, TPgpKeyPacket& Key) {
    Key = {};
    TByteReader in(Body);
    if (const TPgpStatus status = ReadVersion(in, Key.Version); status != TPgpStatus::Ok)
        return status;
    const auto version = static_cast<uint8_t>(Key.Version);
    if (!in.Be32(Key.Created) || !in.Byte(Key.AlgorithmId))
        return TPgpStatus::Malformed;
    TByteView material;
    // Version 6 states the size of the key material, which must then end the packet exactly; in
    // version 4 the material is simply everything that is left.
    if (version == 6) {
        uint32_t size = 0;
        if (!in.Be32(size) || !in.Take(size, material) || !in.AtEnd())
            return TPgpStatus::Malformed;
    } else {
        material = in.Rest();
    }
    const TPgpStatus status = ReadKeyMaterial(Key.AlgorithmId, material, Key.Material);
    if (status != TPgpStatus::Ok)
        return status;
    if (version == 4) {
        // The version 4 prefix has room for a two-byte length only, so a larger body has no hashed
        // form. A body of 300 bytes, 0x012C, starts with 99 01 2C.
        if (Body.size() > 0xFFFF)
            return TPgpStatus::Malformed;
        Key.HashedForm = {0x99, uint8_t(Body.size() >> 8), uint8_t(Body.size())};
    } else {
        Key.HashedForm = {0x9B};
        AppendBe32(Key.HashedForm, static_cast<uint32_t>(Body.size()));
    }
    Key.HashedForm.insert(Key.HashedForm.end(), Body.begin(), Body.end());
    const std::optional<TBytes> fingerprint =
        DigestOf(version == 4 ? TDigestKind::Sha1 : TDigestKind::Sha256, Key.HashedForm);
    // The size test keeps the eight-byte key id slices below inside the fingerprint.
    if (!fingerprint || fingerprint->size() < 8)
        return TPgpStatus::Unsupported;
    Key.Fingerprint = *fingerprint;
    if (version == 4)
        Key.KeyId.assign(Key.Fingerprint.end() - 8, Key.Fingerprint.end());
    else
        Key.KeyId.assign(Key.Fingerprint.begin(), Key.Fingerprint.begin() + 8);
    return TPgpStatus::Ok;
}

// Reads the packet in wire order, then interprets the subpackets and the signature numbers, and
// builds the trailer last. Sig is complete only when the result is Ok.
TPgpStatus ParseSignaturePacket(TByteView Body, TPgpSignature& Sig, int Nesting) {
    Sig = {};
    TByteReader in(Body);
    if (const TPgpStatus status = ReadVersion(in, Sig.Version); status != TPgpStatus::Ok)
        return status;
    const auto version = static_cast<uint8_t>(Sig.Version);
    uint32_t hashedSize = 0, unhashedSize = 0;
    TByteView hashed, unhashed, left16;
    if (!in.Byte(Sig.Type) || !in.Byte(Sig.KeyAlgorithmId) || !in.Byte(Sig.HashAlgorithmId))
        return TPgpStatus::Malformed;
    // Both area sizes take four bytes in version 6 and two in version 4; reading the wrong width
    // would shift every later field.
    const bool sized = version == 6 ? in.Be32(hashedSize) : in.Be16(hashedSize);
    if (!sized || !in.Take(hashedSize, hashed))
        return TPgpStatus::Malformed;
    // Marks the end of the part covered by the signature: version, type, two algorithm ids, the
    // size field and the hashed area. With 20 bytes of hashed subpackets it is 4 + 2 + 20 = 26 in
    // version 4 and 28 in version 6.
    const std::size_t hashedEnd = in.Position();
    const bool sized2 = version == 6 ? in.Be32(unhashedSize) : in.Be16(unhashedSize);
    // The two bytes after the unhashed area are the start of the digest, a quick hint. They are
    // stepped over and neither kept nor compared here.
    if (!sized2 || !in.Take(unhashedSize, unhashed) || !in.Take(2, left16))
        return TPgpStatus::Malformed;
    Sig.Digest = DigestOfId(Sig.HashAlgorithmId);
    if (version == 6) {
        uint8_t saltSize = 0;
        TByteView salt;
        if (!in.Byte(saltSize) || !in.Take(saltSize, salt))
            return TPgpStatus::Malformed;
        // The salt size is fixed by the digest, so it can be judged only when the digest is known;
        // otherwise any size is accepted and stored.
        if (Sig.Digest && saltSize != SaltSizeFor(*Sig.Digest))
            return TPgpStatus::Malformed;
        Sig.Salt.assign(salt.begin(), salt.end());
    }
    std::size_t count = 0;
    TPgpStatus status = ReadSubpackets(hashed, true, Nesting, Sig, count);
    if (status == TPgpStatus::Ok)
        status = ReadSubpackets(unhashed, false, Nesting, Sig, count);
    if (status == TPgpStatus::Ok)
        status = ReadSignatureMaterial(Sig.KeyAlgorithmId, in, Sig);
    if (status != TPgpStatus::Ok)
        return status;
    // The trailer ends with the version, 0xFF and the length of the copied part. For the 26-byte
    // version 4 case that is 04 FF 00 00 00 1A. The unhashed area is left out, so changing it does
    // not change the digest.
    Sig.Trailer.assign(Body.begin(), Body.begin() + static_cast<std::ptrdiff_t>(hashedEnd));
    Sig.Trailer.push_back(version);
    Sig.Trailer.push_back(0xFF);
    AppendBe32(Sig.Trailer, static_cast<uint32_t>(hashedEnd));
    return TPgpStatus::Ok;
}

bool IsWeakDigest(TDigestKind Kind) {
    return Kind == TDigestKind::Md5 || Kind == TDigestKind::Sha1 || Kind == TDigestKind::Ripemd160;
}

// The digests that IsWeakDigest names fall to 0, so a version 6 signature using one of them parses
// only with an empty salt.
std::size_t SaltSizeFor(TDigestKind Kind) {
    switch (Kind) {
    case TDigestKind::Sha224:
    case TDigestKind::Sha256:
    case TDigestKind::Sha3_256: return 16;
    case TDigestKind::Sha384: return 24;
    case TDigestKind::Sha512:
    case TDigestKind::Sha3_512: return 32;
    default: return 0;
    }
}
