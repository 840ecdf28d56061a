/*
 * Wraps one libgcrypt hash context in a movable object, so that callers feed bytes in pieces and
 * take the value once. The constructor opens the context, Update feeds it, and Finish reads the
 * value and closes it. A null handle stands for a failed start, a moved-from object and a finished
 * one alike; Update then does nothing and Finish returns empty bytes.
 */
#include "Digests.h"

#include <utility>

#include <gcrypt.h>

#include "Gcrypt.h"

namespace {

int LibraryAlgorithm(TDigestKind Kind) {
    switch (Kind) {
    case TDigestKind::Md5: return GCRY_MD_MD5;
    case TDigestKind::Sha1: return GCRY_MD_SHA1;
    case TDigestKind::Ripemd160: return GCRY_MD_RMD160;
    case TDigestKind::Sha224: return GCRY_MD_SHA224;
    case TDigestKind::Sha256: return GCRY_MD_SHA256;
    case TDigestKind::Sha384: return GCRY_MD_SHA384;
    case TDigestKind::Sha512: return GCRY_MD_SHA512;
    case TDigestKind::Sha3_256: return GCRY_MD_SHA3_256;
    case TDigestKind::Sha3_512: return GCRY_MD_SHA3_512;
    case TDigestKind::Blake2b512: return GCRY_MD_BLAKE2B_512;
    case TDigestKind::Crc24: return GCRY_MD_CRC24_RFC2440;
    }
    return 0;
}

} // namespace

TDigest::TDigest(TDigestKind Kind) : algorithm_(LibraryAlgorithm(Kind)) {
    gcry_md_hd_t handle = nullptr;
    if (EnsureGcrypt() && gcry_md_open(&handle, algorithm_, 0) == 0)
        handle_ = handle;
}

TDigest::~TDigest() {
    if (handle_)
        gcry_md_close(static_cast<gcry_md_hd_t>(handle_));
}

TDigest::TDigest(TDigest&& Other) noexcept
    : handle_(std::exchange(Other.handle_, nullptr)), algorithm_(Other.algorithm_) {}

TDigest& TDigest::operator=(TDigest&& Other) noexcept {
    if (this != &Other) {
        if (handle_)
            gcry_md_close(static_cast<gcry_md_hd_t>(handle_));
        // Taking the handle leaves Other with null, so its destructor cannot close the same
        // context a second time.
        handle_ = std::exchange(Other.handle_, nullptr);
        algorithm_ = Other.algorithm_;
    }
    return *this;
}

void TDigest::Update(TByteView Bytes) {
    if (handle_ && !Bytes.empty())
        gcry_md_write(static_cast<gcry_md_hd_t>(handle_), Bytes.data(), Bytes.size());
}

TBytes TDigest::Finish() {
    if (!handle_)
        return {};
    auto* handle = static_cast<gcry_md_hd_t>(handle_);
    // The pointer leads into the context's own memory, so the bytes have to be copied out before
    // the close below.
    const unsigned char* value = gcry_md_read(handle, algorithm_);
    TBytes out;
    if (value)
        out.assign(value, value + gcry_md_get_algo_dlen(algorithm_));
    gcry_md_close(handle);
    handle_ = nullptr;
    return out;
}

std::optional<TBytes> DigestOf(TDigestKind Kind, TByteView Bytes) {
    TDigest digest(Kind);
    if (!digest.Ready())
        return std::nullopt;
    digest.Update(Bytes);
    return digest.Finish();
}
