#include "HashLib.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

constexpr DWORD NoFlags = 0;
// What a failed service call is put down to when it left no code of its own.
constexpr DWORD UnknownServiceError = static_cast<DWORD>(NTE_FAIL);

DWORD LastServiceError() {
    const DWORD code = GetLastError();
    return code != ERROR_SUCCESS ? code : UnknownServiceError;
}

bool IsServiceAlgorithm(uint32_t AlgId) {
    const TDigestEngine* engine = DigestEngineOf(AlgId);
    return engine && engine->Platform();
}

// Acquires a provider for hashing. Digests need no keys, so the provider is a verification
// context: it neither opens nor creates a key container in the user's profile (a fresh profile
// has none) and works for users whose profile cannot be written. Returns 0, with the service's
// code in Error, when no provider could be had; a value the service may have left in its
// out-parameter on failure is never kept.
HCRYPTPROV AcquireProvider(const TCryptoApi& Api, DWORD& Error) {
    HCRYPTPROV prov = 0;
    if (Api.AcquireContext(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return prov;
    Error = LastServiceError();
    return 0;
}

// The process's one provider. Read without the lock once held; acquired and given back under it.
class TSharedProvider {
public:
    ~TSharedProvider() { Release(); }

    // The provider, or 0 with the service's code in Error.
    HCRYPTPROV Get(DWORD& Error) {
        const HCRYPTPROV held = prov_.load(std::memory_order_acquire);
        if (held != 0)
            return held;
        std::lock_guard<std::mutex> guard(mutex_);
        if (prov_.load(std::memory_order_relaxed) == 0) {
            const TCryptoApi& api = CryptoApi();
            const HCRYPTPROV acquired = AcquireProvider(api, Error);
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

// The fault SetHashFault set, checked by every step; one relaxed load while none is set.
class TFaultInjection {
public:
    void Set(const THashFault& Fault) {
        std::lock_guard<std::mutex> guard(mutex_);
        fault_ = Fault;
        calls_ = 0;
        armed_.store(Fault.AlgId != 0, std::memory_order_release);
    }

    // True, with the fault's code in Code, when this call is the one to fail.
    bool Fails(uint32_t AlgId, THashStep Step, DWORD& Code) {
        if (!armed_.load(std::memory_order_acquire))
            return false;
        std::lock_guard<std::mutex> guard(mutex_);
        if (fault_.AlgId != AlgId || fault_.Step != Step || ++calls_ != fault_.Call)
            return false;
        Code = fault_.Code;
        return true;
    }

private:
    std::mutex mutex_;
    std::atomic<bool> armed_{false};
    THashFault fault_;
    int calls_ = 0;
};

TFaultInjection& FaultInjection() {
    static TFaultInjection injection;
    return injection;
}

// The digest bytes as hex; empty text, with the service's code in Error, when the
// service does not give them.
std::wstring ServiceDigestText(const TCryptoApi& Api, HCRYPTHASH Hash, DWORD& Error) {
    DWORD len = 0;
    if (!Api.GetHashParam(Hash, HP_HASHVAL, nullptr, &len, NoFlags)) {
        Error = LastServiceError();
        return {};
    }
    std::vector<BYTE> digest(len);
    if (!Api.GetHashParam(Hash, HP_HASHVAL, digest.data(), &len, NoFlags)) {
        Error = LastServiceError();
        return {};
    }
    // Lower-case digits, the form records keep; the report chooses its case where it renders them.
    return DigestHex(digest.data(), std::min<size_t>(len, digest.size()));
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

void SetHashFault(const THashFault& Fault) {
    FaultInjection().Set(Fault);
}

bool HashInit(THashContext& Ctx, uint32_t AlgId) {
    // Stored whatever follows, on purpose: leaving the old value would let a context reused from
    // an earlier CRC32 digest render that checksum under the new algorithm.
    Ctx.HashType = AlgId;
    Ctx.Error = ERROR_SUCCESS;
    Ctx.hHash = 0;
    Ctx.hProv = 0;
    Ctx.Engine = nullptr;
    Ctx.State = nullptr;
    DWORD code = ERROR_SUCCESS;
    if (FaultInjection().Fails(AlgId, THashStep::Init, code)) {
        Ctx.Error = code;
        return false;
    }
    if (IsServiceAlgorithm(AlgId)) {
        // One provider serves every digest; hash objects of one provider may run side by side.
        Ctx.hProv = SharedProvider().Get(Ctx.Error);
        if (Ctx.hProv == 0) {
            if (Ctx.Error == ERROR_SUCCESS)
                Ctx.Error = UnknownServiceError;
            return false;
        }
        HCRYPTHASH hash = 0;
        if (!CryptoApi().CreateHash(Ctx.hProv, AlgId, 0, NoFlags, &hash) || hash == 0) {
            Ctx.Error = LastServiceError();
            Ctx.hProv = 0;
            return false;
        }
        Ctx.hHash = hash;
        return true;
    }
    const TDigestEngine* engine = DigestEngineOf(AlgId);
    if (!engine || engine->Platform()) {
        Ctx.Error = static_cast<DWORD>(NTE_BAD_ALGID);
        return false;
    }
    Ctx.Engine = engine;
    Ctx.State = engine->Start();
    if (!Ctx.State) {
        Ctx.Error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    return true;
}

bool HashUpdate(THashContext& Ctx, const void* Data, uint32_t Len) {
    if (Ctx.Error != ERROR_SUCCESS)
        return false;
    DWORD code = ERROR_SUCCESS;
    if (FaultInjection().Fails(Ctx.HashType, THashStep::Update, code)) {
        Ctx.Error = code;
        return false;
    }
    if (IsServiceAlgorithm(Ctx.HashType)) {
        if (Ctx.hHash == 0) {
            Ctx.Error = ERROR_INVALID_HANDLE;
            return false;
        }
        if (!CryptoApi().HashData(Ctx.hHash, static_cast<const BYTE*>(Data), Len, NoFlags)) {
            Ctx.Error = LastServiceError();
            return false;
        }
        return true;
    }
    if (Ctx.Engine) {
        if (!Ctx.State) {
            Ctx.Error = ERROR_INVALID_HANDLE;
            return false;
        }
        Ctx.Engine->Feed(Ctx.State, Data, Len);
        return true;
    }
    Ctx.Error = static_cast<DWORD>(NTE_BAD_ALGID);
    return false;
}

void HashReleaseProvider() {
    SharedProvider().Release();
}

std::wstring HashFinal(THashContext& Ctx) {
    std::wstring text;
    DWORD code = ERROR_SUCCESS;
    if (Ctx.Error == ERROR_SUCCESS && FaultInjection().Fails(Ctx.HashType, THashStep::Final, code))
        Ctx.Error = code;
    if (IsServiceAlgorithm(Ctx.HashType)) {
        const TCryptoApi& api = CryptoApi();
        if (Ctx.hHash == 0 && Ctx.Error == ERROR_SUCCESS)
            Ctx.Error = ERROR_INVALID_HANDLE;
        if (Ctx.Error == ERROR_SUCCESS)
            text = ServiceDigestText(api, Ctx.hHash, Ctx.Error);
        // Destroyed whatever happened above; its result tells us nothing we could act on, and
        // a digest already in hand is whole. The provider is only borrowed and stays with the
        // process.
        if (Ctx.hHash != 0)
            api.DestroyHash(Ctx.hHash);
    } else if (Ctx.Engine) {
        if (!Ctx.State && Ctx.Error == ERROR_SUCCESS)
            Ctx.Error = ERROR_INVALID_HANDLE;
        if (Ctx.State) {
            // Finished whatever happened above, so that the state is freed; its digest is kept
            // only when every step succeeded.
            std::vector<unsigned char> digest(Ctx.Engine->DigestBytes);
            Ctx.Engine->Finish(Ctx.State, Ctx.Error == ERROR_SUCCESS ? digest.data() : nullptr);
            if (Ctx.Error == ERROR_SUCCESS)
                text = DigestHex(digest.data(), digest.size());
        }
    } else if (Ctx.Error == ERROR_SUCCESS) {
        Ctx.Error = static_cast<DWORD>(NTE_BAD_ALGID); // never started
    }
    Ctx.hHash = 0;
    Ctx.hProv = 0;
    Ctx.State = nullptr;
    if (Ctx.Error != ERROR_SUCCESS)
        return {};
    return text;
}
