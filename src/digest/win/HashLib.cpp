#include "HashLib.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

constexpr DWORD NoFlags = 0;

bool IsServiceAlgorithm(uint32_t AlgId) {
    return AlgId == CALG_MD5 || AlgId == CALG_SHA1 || AlgId == CALG_SHA_256 || AlgId == CALG_SHA_512;
}

// Upper-case digits; HashFinal lowers the whole text afterwards when asked.
void AppendHex(std::wstring& Text, uint32_t Value, int Digits) {
    static constexpr wchar_t HexDigits[] = L"0123456789ABCDEF";
    for (int shift = (Digits - 1) * 4; shift >= 0; shift -= 4)
        Text += HexDigits[(Value >> shift) & 0xF];
}

// Acquires a provider for hashing. Digests need no keys, so the provider is a verification
// context: it neither opens nor creates a key container in the user's profile (a fresh profile
// has none) and works for users whose profile cannot be written. Returns 0 when no provider
// could be had; a value the service may have left in its out-parameter on failure is never kept.
HCRYPTPROV AcquireProvider(const TCryptoApi& Api) {
    HCRYPTPROV prov = 0;
    if (Api.AcquireContext(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return prov;
    return 0;
}

// The process's one provider. Read without the lock once held; acquired and given back under it.
class TSharedProvider {
public:
    ~TSharedProvider() { Release(); }

    HCRYPTPROV Get() {
        const HCRYPTPROV held = prov_.load(std::memory_order_acquire);
        if (held != 0)
            return held;
        std::lock_guard<std::mutex> guard(mutex_);
        if (prov_.load(std::memory_order_relaxed) == 0) {
            const TCryptoApi& api = CryptoApi();
            const HCRYPTPROV acquired = AcquireProvider(api);
            // Kept with the provider so that it goes back to the service that gave it, even if
            // the entry points were swapped meanwhile.
            release_ = api.ReleaseContext;
            prov_.store(acquired, std::memory_order_release);
        }
        return prov_.load(std::memory_order_relaxed);
    }

    void Release() {
        std::lock_guard<std::mutex> guard(mutex_);
        const HCRYPTPROV held = prov_.exchange(0);
        if (held != 0)
            release_(held, NoFlags);
    }

private:
    std::mutex mutex_;
    std::atomic<HCRYPTPROV> prov_{0};
    decltype(&CryptReleaseContext) release_ = nullptr;
};

TSharedProvider& SharedProvider() {
    static TSharedProvider provider;
    return provider;
}

// The digest bytes as upper-case hex, or empty text when the service does not give them.
std::wstring ServiceDigestText(const TCryptoApi& Api, HCRYPTHASH Hash) {
    DWORD len = 0;
    if (!Api.GetHashParam(Hash, HP_HASHVAL, nullptr, &len, NoFlags))
        return {};
    std::vector<BYTE> digest(len);
    if (!Api.GetHashParam(Hash, HP_HASHVAL, digest.data(), &len, NoFlags))
        return {};
    std::wstring text;
    const size_t count = std::min<size_t>(len, digest.size());
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
        AppendHex(text, digest[i], 2);
    return text;
}

} // namespace

const TCryptoApi& SystemCryptoApi() {
    static const TCryptoApi api = {
        &CryptAcquireContextA, &CryptCreateHash,  &CryptHashData,
        &CryptGetHashParam,    &CryptDestroyHash, &CryptReleaseContext,
    };
    return api;
}

TCryptoApi& CryptoApi() {
    static TCryptoApi api = SystemCryptoApi();
    return api;
}

bool HashInit(THashContext& Ctx, uint32_t AlgId) {
    bool result = false;
    if (IsServiceAlgorithm(AlgId)) {
        const TCryptoApi& api = CryptoApi();
        // One provider serves every digest; hash objects of one provider may run side by side.
        Ctx.hHash = 0;
        Ctx.hProv = SharedProvider().Get();
        if (Ctx.hProv != 0) {
            HCRYPTHASH hash = 0;
            if (api.CreateHash(Ctx.hProv, AlgId, 0, NoFlags, &hash))
                Ctx.hHash = hash;
            result = Ctx.hHash != 0;
        }
    } else if (AlgId == HashTypeCrc32) {
        MakeCrc32Table();
        Ctx.HashValue = 0;
    }
    // Stored even when no provider could be had, on purpose: leaving the old value would let a
    // context reused from an earlier CRC32 digest render that checksum under the new algorithm.
    Ctx.HashType = AlgId;
    return result;
}

bool HashUpdate(THashContext& Ctx, const void* Data, uint32_t Len) {
    if (IsServiceAlgorithm(Ctx.HashType)) {
        if (Ctx.hHash == 0)
            return false;
        return CryptoApi().HashData(Ctx.hHash, static_cast<const BYTE*>(Data), Len, NoFlags) != FALSE;
    }
    if (Ctx.HashType == HashTypeCrc32)
        Ctx.HashValue = Crc32Update(Ctx.HashValue, Data, Len);
    return false;
}

void HashReleaseProvider() {
    SharedProvider().Release();
}

std::wstring HashFinal(THashContext& Ctx, bool Upper) {
    std::wstring text;
    if (IsServiceAlgorithm(Ctx.HashType)) {
        const TCryptoApi& api = CryptoApi();
        if (Ctx.hHash != 0)
            text = ServiceDigestText(api, Ctx.hHash);
        // Destroyed whatever happened above; its result tells us nothing we could act on. The
        // provider is only borrowed and stays with the process.
        if (Ctx.hHash != 0)
            api.DestroyHash(Ctx.hHash);
    } else if (Ctx.HashType == HashTypeCrc32) {
        AppendHex(text, Ctx.HashValue, 8);
    }
    Ctx.hHash = 0;
    Ctx.hProv = 0;

    if (!Upper)
        std::transform(text.begin(), text.end(), text.begin(),
                       [](wchar_t c) { return (c >= L'A' && c <= L'F') ? wchar_t(c - L'A' + L'a') : c; });
    return text;
}
