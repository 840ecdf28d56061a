/*
 * Checks RSA, ECDSA and EdDSA signatures by handing them to libgcrypt. VerifyDigestSignature picks
 * a routine from the key's algorithm, while VerifyEd25519 splits a plain 64-byte signature and
 * joins the same EdDSA path. Each routine builds three s-expressions, for key, signature and data,
 * and passes them to Verify. EnsureGcrypt has to succeed before any of this, so both public
 * functions call it first. Bad sizes, unsupported algorithms and library errors all come out as
 * false, with no way to tell them from a wrong signature.
 */
#include "PublicKeyMath.h"

#include <climits>

#include <gcrypt.h>

#include "Gcrypt.h"

namespace {

constexpr std::size_t Ed25519KeySize = 32;
constexpr std::size_t Ed25519SignatureSize = 64;

// Owners of the library's objects.
struct TSexp {
    // Null until a build succeeds. Releasing null does nothing, so an early return or a failed
    // build needs no special care; copying is disabled because two owners would release the same
    // object twice.
    gcry_sexp_t Value = nullptr;
    TSexp() = default;
    TSexp(const TSexp&) = delete;
    TSexp& operator=(const TSexp&) = delete;
    ~TSexp() { gcry_sexp_release(Value); }
};

struct TMpi {
    gcry_mpi_t Value = nullptr;
    // Reads the bytes as an unsigned big-endian number, so a modulus with its top bit set is not
    // taken as negative. A failed scan leaves Value null, which callers must test before use.
    explicit TMpi(TByteView Bytes) {
        if (gcry_mpi_scan(&Value, GCRYMPI_FMT_USG, Bytes.data(), Bytes.size(), nullptr) != 0)
            Value = nullptr;
    }
    TMpi(const TMpi&) = delete;
    TMpi& operator=(const TMpi&) = delete;
    ~TMpi() { gcry_mpi_release(Value); }
};

const char* DigestName(TDigestKind Kind) {
    switch (Kind) {
    case TDigestKind::Sha224: return "sha224";
    case TDigestKind::Sha256: return "sha256";
    case TDigestKind::Sha384: return "sha384";
    case TDigestKind::Sha512: return "sha512";
    case TDigestKind::Sha3_256: return "sha3-256";
    case TDigestKind::Sha3_512: return "sha3-512";
    default: return nullptr; // the weak ones are never asked for
    }
}

// Ed25519 is absent because VerifyEcdsa is the caller: a null name makes it refuse a key whose
// curve does not belong to ECDSA.
const char* CurveName(TCurve Curve) {
    switch (Curve) {
    case TCurve::NistP256: return "NIST P-256";
    case TCurve::NistP384: return "NIST P-384";
    case TCurve::NistP521: return "NIST P-521";
    default: return nullptr;
    }
}

// The results of gcry_sexp_build are not looked at where it is called; a failed build shows up
// here as a null Value and counts as a failed check.
bool Verify(const TSexp& Signature, const TSexp& Data, const TSexp& Key) {
    return Signature.Value && Data.Value && Key.Value && gcry_pk_verify(Signature.Value, Data.Value, Key.Value) == 0;
}

// The %b format takes its length as an int, so a larger size must be refused before the cast.
bool FitsInt(std::size_t Size) {
    return Size <= static_cast<std::size_t>(INT_MAX);
}

// A scalar of an EdDSA signature at its fixed width: OpenPGP's legacy form drops leading zeros.
bool PadScalar(const TBytes& Scalar, TBytes& Out) {
    if (Scalar.size() > Ed25519KeySize)
        return false;
    // A 31-byte scalar gets one zero byte in front. The zeros must go before the value, since what
    // was dropped were its leading bytes.
    Out.assign(Ed25519KeySize - Scalar.size(), 0);
    Out.insert(Out.end(), Scalar.begin(), Scalar.end());
    return true;
}

bool VerifyEdDsa(TByteView Point, TByteView Message, const TBytes& R, const TBytes& S) {
    TBytes r, s;
    if (Point.size() != Ed25519KeySize || !PadScalar(R, r) || !PadScalar(S, s) || !FitsInt(Message.size()))
        return false;
    TSexp key, signature, data;
    gcry_sexp_build(&key.Value, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                    static_cast<int>(Point.size()), Point.data());
    gcry_sexp_build(&signature.Value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", static_cast<int>(r.size()),
                    r.data(), static_cast<int>(s.size()), s.data());
    // The sha512 here is the hash EdDSA uses inside itself; value is the message as given. In the
    // OpenPGP case that message is already a digest, of whatever kind the signature named.
    gcry_sexp_build(&data.Value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                    static_cast<int>(Message.size()), Message.data());
    return Verify(signature, data, key);
}

bool VerifyRsa(const TPublicKeyMaterial& Key, TDigestKind Kind, TByteView Digest, const TSignatureMaterial& Sig) {
    // A digest without a name here, such as SHA-1, ends in false before any mathematics is done.
    const char* name = DigestName(Kind);
    TMpi n(Key.Modulus), e(Key.Exponent), s(Sig.S);
    if (!name || !n.Value || !e.Value || !s.Value)
        return false;
    TSexp key, signature, data;
    gcry_sexp_build(&key.Value, nullptr, "(public-key (rsa (n %m) (e %m)))", n.Value, e.Value);
    gcry_sexp_build(&signature.Value, nullptr, "(sig-val (rsa (s %m)))", s.Value);
    // With the pkcs1 flag the library builds the padded block itself from the digest's name and
    // bytes, so a digest of a different kind than the signer used does not match.
    gcry_sexp_build(&data.Value, nullptr, "(data (flags pkcs1) (hash %s %b))", name, static_cast<int>(Digest.size()),
                    Digest.data());
    return Verify(signature, data, key);
}

bool VerifyEcdsa(const TPublicKeyMaterial& Key, TByteView Digest, const TSignatureMaterial& Sig) {
    const char* curve = CurveName(Key.Curve);
    TMpi r(Sig.R), s(Sig.S);
    if (!curve || !r.Value || !s.Value || !FitsInt(Key.Point.size()))
        return false;
    // The digest is cut to the curve's size here (every supported curve's size is whole bytes
    // except P-521's, whose 66 bytes no supported digest reaches), so the library never has to
    // shift a number whose leading zero bytes it cannot see.
    const std::size_t curveBytes = (static_cast<std::size_t>(Key.Bits) + 7) / 8;
    // A 64-byte SHA-512 digest is cut to its first 32 bytes for P-256, while a 32-byte SHA-256
    // digest goes unchanged to P-384.
    const TByteView value = Digest.first(Digest.size() < curveBytes ? Digest.size() : curveBytes);
    TSexp key, signature, data;
    gcry_sexp_build(&key.Value, nullptr, "(public-key (ecc (curve %s) (q %b)))", curve,
                    static_cast<int>(Key.Point.size()), Key.Point.data());
    gcry_sexp_build(&signature.Value, nullptr, "(sig-val (ecdsa (r %m) (s %m)))", r.Value, s.Value);
    gcry_sexp_build(&data.Value, nullptr, "(data (flags raw) (value %b))", static_cast<int>(value.size()), value.data());
    return Verify(signature, data, key);
}

} // namespace

bool VerifyDigestSignature(const TPublicKeyMaterial& Key, TDigestKind Kind, TByteView Digest,
                           const TSignatureMaterial& Signature) {
    if (!EnsureGcrypt() || Digest.empty())
        return false;
    switch (Key.Algorithm) {
    case TKeyAlgorithm::Rsa: return VerifyRsa(Key, Kind, Digest, Signature);
    case TKeyAlgorithm::Ecdsa: return VerifyEcdsa(Key, Digest, Signature);
    // Both EdDSA kinds hold a bare 32-byte point by now and differ only in how they were stored,
    // so one routine serves them. Kind plays no part here or for ECDSA.
    case TKeyAlgorithm::EdDsaLegacy:
    case TKeyAlgorithm::Ed25519: return VerifyEdDsa(Key.Point, Digest, Signature.R, Signature.S);
    case TKeyAlgorithm::Other: return false;
    }
    return false;
}

bool VerifyEd25519(TByteView PublicKey, TByteView Message, TByteView Signature) {
    if (!EnsureGcrypt() || Signature.size() != Ed25519SignatureSize)
        return false;
    // The size test above is what keeps these two 32-byte halves, R and then S, inside the
    // signature.
    const TBytes r(Signature.begin(), Signature.begin() + 32), s(Signature.begin() + 32, Signature.end());
    return VerifyEdDsa(PublicKey, Message, r, s);
}
