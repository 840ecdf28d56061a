// The digests signature checks need, all computed by libgcrypt.
#pragma once

#include <cstddef>
#include <optional>

#include "SignatureBytes.h"

enum class TDigestKind { Md5, Sha1, Ripemd160, Sha224, Sha256, Sha384, Sha512, Sha3_256, Sha3_512, Blake2b512, Crc24 };

// One running digest; move-only, the library's handle released with it.
class TDigest {
public:
    TDigest() = default;
    explicit TDigest(TDigestKind Kind);
    ~TDigest();
    TDigest(TDigest&& Other) noexcept;
    TDigest& operator=(TDigest&& Other) noexcept;
    TDigest(const TDigest&) = delete;
    TDigest& operator=(const TDigest&) = delete;

    bool Ready() const { return handle_ != nullptr; }
    void Update(TByteView Bytes);
    // The digest of everything given so far; the object is spent afterwards.
    TBytes Finish();

private:
    void* handle_ = nullptr; // gcry_md_hd_t
    int algorithm_ = 0;
};

std::optional<TBytes> DigestOf(TDigestKind Kind, TByteView Bytes);
