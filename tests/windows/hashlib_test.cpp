// The digest context: known answers through the real CryptoAPI and our CRC-32, text case,
// feeding in pieces and in parallel, and the handle discipline against a scripted stand-in for
// the crypto service that fails the calls it is told to fail.
#include "HashLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/TextHelpers.h"

namespace {

const uint32_t AllAlgorithms[] = {CALG_MD5,    CALG_SHA1,    CALG_SHA_256,  HashTypeCrc32, CALG_SHA_512,
                                  AlgIdBlake3, AlgIdBlake2b, AlgIdSha3_256, AlgIdXxh128};
const uint32_t ServiceAlgorithms[] = {CALG_MD5, CALG_SHA1, CALG_SHA_256, CALG_SHA_512};

std::string AlgName(uint32_t AlgId) {
    switch (AlgId) {
    case CALG_MD5:
        return "MD5";
    case CALG_SHA1:
        return "SHA1";
    case CALG_SHA_256:
        return "SHA256";
    case HashTypeCrc32:
        return "CRC32";
    case CALG_SHA_512:
        return "SHA512";
    case AlgIdBlake3:
        return "BLAKE3";
    case AlgIdBlake2b:
        return "BLAKE2b";
    case AlgIdSha3_256:
        return "SHA3-256";
    case AlgIdXxh128:
        return "XXH128";
    default:
        return "id " + std::to_string(AlgId);
    }
}

std::wstring Widen(const std::string& Text) {
    return std::wstring(Text.begin(), Text.end());
}

std::vector<unsigned char> RandomBytes(size_t Count, uint32_t Seed) {
    std::mt19937 rng(Seed);
    std::vector<unsigned char> bytes(Count);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

// Feeds Data in pieces of the given sizes, cycling through them, and returns the text.
std::wstring DigestInPieces(uint32_t AlgId, const unsigned char* Data, size_t Len,
                            const std::vector<size_t>& PieceSizes) {
    THashContext ctx{};
    HashInit(ctx, AlgId);
    size_t pos = 0;
    for (size_t i = 0; pos < Len; ++i) {
        const size_t piece = std::min(Len - pos, PieceSizes[i % PieceSizes.size()]);
        HashUpdate(ctx, Data + pos, static_cast<uint32_t>(piece));
        pos += piece;
    }
    return HashFinal(ctx);
}

std::wstring Digest(uint32_t AlgId, const std::string& Text) {
    return DigestInPieces(AlgId, reinterpret_cast<const unsigned char*>(Text.data()), Text.size(), {Text.size() + 1});
}

// ---- Known answers through the real service --------------------------------------------------

struct KnownAnswer {
    uint32_t alg;
    std::string input;
    std::string digest; // lower case
};

const std::string Fips448Bit = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string Fips896Bit = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                               "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

const KnownAnswer KnownAnswers[] = {
    // RFC 1321, appendix A.5 (test suite).
    {CALG_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {CALG_MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {CALG_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {CALG_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {CALG_MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {CALG_MD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {CALG_MD5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    // FIPS 180 examples (SHA-1: one-block "abc", two-block 448-bit message; empty message as
    // published with the NIST example values).
    {CALG_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {CALG_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {CALG_SHA1, Fips448Bit, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    // FIPS 180 examples for SHA-256, same messages.
    {CALG_SHA_256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {CALG_SHA_256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {CALG_SHA_256, Fips448Bit, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    // FIPS 180-4 examples for SHA-512: one block ("abc"), two blocks (the 896-bit message); the
    // empty message as NIST's SHA512ShortMsg vector of length 0 gives it.
    {CALG_SHA_512, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a"
     "538327af927da3e"},
    {CALG_SHA_512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2"
     "a9ac94fa54ca49f"},
    {CALG_SHA_512, Fips896Bit,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545"
     "e96e55b874be909"},
    // CRC-32/ISO-HDLC catalogue check value ("123456789"); the others as zlib's crc32 gives
    // them. "33" has a leading zero digit.
    {HashTypeCrc32, "", "00000000"},
    {HashTypeCrc32, "abc", "352441c2"},
    {HashTypeCrc32, "123456789", "cbf43926"},
    {HashTypeCrc32, "33", "0a6216d9"},
    // The libraries' digests as the Windows builds run them: BLAKE3's test vector of length 0 and
    // b3sum of "abc", RFC 7693 appendix A, FIPS 202 examples of SHA3-256, xxhsum -H2.
    {AlgIdBlake3, "", "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {AlgIdBlake3, "abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},
    {AlgIdBlake2b, "abc",
     "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab9"
     "2386edd4009923"},
    {AlgIdSha3_256, "", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
    {AlgIdSha3_256, Fips448Bit, "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376"},
    {AlgIdXxh128, "", "99aa06d3014798d86001c324468d497f"},
    {AlgIdXxh128, "abc", "06b05ab6733a618578af5f94892f3950"},
};

TEST(HashLibKnownAnswers, InLowerCaseHex) {
    for (const KnownAnswer& k : KnownAnswers) {
        SCOPED_TRACE(AlgName(k.alg) + " of \"" + k.input + "\"");
        EXPECT_EQ(Digest(k.alg, k.input), Widen(k.digest));
    }
}

TEST(HashLibKnownAnswers, StartedAndFinishedWithoutAnyUpdate) {
    for (const KnownAnswer& k : KnownAnswers) {
        if (!k.input.empty())
            continue;
        THashContext ctx{};
        HashInit(ctx, k.alg);
        EXPECT_EQ(HashFinal(ctx), Widen(k.digest)) << AlgName(k.alg);
    }
}

TEST(HashLibKnownAnswers, MillionLettersAInOddPieces) {
    // FIPS 180 long-message examples; CRC-32 as zlib's crc32 gives it.
    const struct {
        uint32_t alg;
        std::string digest;
    } cases[] = {
        {CALG_SHA1, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {CALG_SHA_256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {CALG_SHA_512, "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
                       "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
        {HashTypeCrc32, "dc25bfbc"},
        {AlgIdSha3_256, "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"},
        // Python's hashlib.blake2b of the same message.
        {AlgIdBlake2b, "98fb3efb7206fd19ebf69b6f312cf7b64e3b94dbe1a17107913975a793f177e1"
                       "d077609d7fba363cbba00d05f7aa4e4fa8715d6428104c0a75643b0ff3fd3eaf"},
    };
    const std::vector<unsigned char> million(1000000, 'a');
    const std::vector<size_t> oddPieces = {1, 3, 7, 61, 509, 4093, 65521, 262139};
    for (const auto& c : cases)
        EXPECT_EQ(DigestInPieces(c.alg, million.data(), million.size(), oddPieces), Widen(c.digest)) << AlgName(c.alg);
}

TEST(HashLibKnownAnswers, EveryStepSaysItSucceeded) {
    // CRC32 too: the job ends a file with an error block when any step of any digest says false.
    for (uint32_t alg : AllAlgorithms) {
        THashContext ctx{};
        EXPECT_TRUE(HashInit(ctx, alg)) << AlgName(alg);
        EXPECT_TRUE(HashUpdate(ctx, "abc", 3)) << AlgName(alg);
        EXPECT_EQ(HashFinal(ctx), Digest(alg, "abc")) << AlgName(alg);
        EXPECT_EQ(ctx.Error, DWORD(ERROR_SUCCESS)) << AlgName(alg);
        EXPECT_EQ(ctx.hProv, HCRYPTPROV(0));
        EXPECT_EQ(ctx.hHash, HCRYPTHASH(0));
    }
}

// ---- Pieces, repeats and parallel contexts --------------------------------------------------

TEST(HashLibFeeding, RandomSplitPointsGiveTheSameDigest) {
    const std::vector<unsigned char> data = RandomBytes(200000, 0x5EED);
    std::mt19937 rng(7);
    for (uint32_t alg : AllAlgorithms) {
        const std::wstring whole = DigestInPieces(alg, data.data(), data.size(), {data.size()});
        for (int round = 0; round < 8; ++round) {
            // Random piece sizes, zero included; the cycle is long enough to cover the buffer.
            std::vector<size_t> pieces(64);
            for (auto& p : pieces)
                p = rng() % 9000;
            pieces.push_back(data.size());
            EXPECT_EQ(DigestInPieces(alg, data.data(), data.size(), pieces), whole)
                << AlgName(alg) << " round " << round;
        }
    }
}

TEST(HashLibFeeding, FinishingTwice) {
    // The digest is gone after its finish, and the second finish says so.
    for (uint32_t alg : AllAlgorithms) {
        THashContext ctx{};
        HashInit(ctx, alg);
        HashUpdate(ctx, "abc", 3);
        const std::wstring first = HashFinal(ctx);
        EXPECT_FALSE(first.empty()) << AlgName(alg);
        EXPECT_EQ(HashFinal(ctx), L"") << AlgName(alg);
        EXPECT_EQ(ctx.Error, DWORD(ERROR_INVALID_HANDLE)) << AlgName(alg);
    }
}

TEST(HashLibFeeding, ContextIsReusableForTheNextFile) {
    for (uint32_t alg : AllAlgorithms) {
        THashContext ctx{};
        HashInit(ctx, alg);
        HashUpdate(ctx, "first file", 10);
        HashFinal(ctx);
        HashInit(ctx, alg);
        HashUpdate(ctx, "abc", 3);
        EXPECT_EQ(HashFinal(ctx), Digest(alg, "abc")) << AlgName(alg);
    }
}

TEST(HashLibFeeding, ContextsInParallelOnOneBufferMatchEachAlone) {
    // As the hash job does it: every block goes to every context at once, each on a thread of
    // its own, and the next block waits for all of them.
    const std::vector<unsigned char> data = RandomBytes(3 * 1048576 + 12345, 0xB10C);
    const size_t block = 1048576;

    constexpr size_t count = std::size(AllAlgorithms);
    THashContext contexts[count] = {};
    for (size_t i = 0; i < count; ++i)
        HashInit(contexts[i], AllAlgorithms[i]);
    for (size_t pos = 0; pos < data.size(); pos += block) {
        const uint32_t len = static_cast<uint32_t>(std::min(block, data.size() - pos));
        std::vector<std::thread> workers;
        for (THashContext& ctx : contexts)
            workers.emplace_back([&ctx, &data, pos, len] { HashUpdate(ctx, data.data() + pos, len); });
        for (std::thread& w : workers)
            w.join();
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t alg = AllAlgorithms[i];
        EXPECT_EQ(HashFinal(contexts[i]), DigestInPieces(alg, data.data(), data.size(), {block})) << AlgName(alg);
    }
}

std::atomic<int> RealAcquisitions{0};

BOOL WINAPI CountingRealAcquire(HCRYPTPROV* Prov, LPCSTR Container, LPCSTR Provider, DWORD Type, DWORD Flags) {
    // Successes only: a prefix without the default container fails the first try.
    const BOOL ok = SystemCryptoApi().AcquireContext(Prov, Container, Provider, Type, Flags);
    if (ok)
        ++RealAcquisitions;
    return ok;
}

TEST(HashLibFeeding, DigestsStartedAtOnceOnManyThreadsAcquireOneProvider) {
    // From a process without a provider, as at the first file of the first job.
    HashReleaseProvider();
    RealAcquisitions = 0;
    CryptoApi().AcquireContext = &CountingRealAcquire;
    std::vector<std::wstring> texts(8);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < texts.size(); ++i)
        workers.emplace_back([&texts, i] { texts[i] = Digest(AllAlgorithms[i % 3], "abc"); });
    for (std::thread& w : workers)
        w.join();
    HashReleaseProvider();
    CryptoApi() = SystemCryptoApi();

    EXPECT_EQ(RealAcquisitions.load(), 1);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], Digest(AllAlgorithms[i % 3], "abc")) << AlgName(AllAlgorithms[i % 3]);
}

// ---- Handle discipline against a scripted service -------------------------------------------

// Stands in for CryptoAPI: hands out fresh handle values, fails the calls it is told to fail
// (numbered from 1 in call order), and records every call. Misuse of a handle (0, never handed
// out, or already released) and unexpected arguments are collected in Faults.
struct TScriptedService {
    std::set<int> FailCalls;
    DWORD AcquireError = static_cast<DWORD>(NTE_BAD_KEYSET);
    uint32_t ExpectedAlg = 0;

    std::vector<std::string> Trace;
    std::vector<std::string> Faults;
    std::set<uintptr_t> LiveProviders;
    std::map<uintptr_t, uintptr_t> LiveHashes; // hash -> its provider
    uintptr_t NextHandle = 0x1000;
    int CallCount = 0;

    // The digest it gives: bytes below 16 and above 9 show leading zeros and letters.
    static constexpr BYTE DigestBytes[4] = {0x00, 0x0A, 0x5F, 0xE1};

    // Records the call and says whether it is one to fail.
    bool Fails(const std::string& Name) {
        const bool fail = FailCalls.count(++CallCount) != 0;
        Trace.push_back(fail ? Name + "-fail" : Name);
        return fail;
    }
    void CheckProvider(const char* Op, HCRYPTPROV Prov) {
        if (Prov == 0)
            Faults.push_back(std::string(Op) + " got provider 0");
        else if (LiveProviders.count(Prov) == 0)
            Faults.push_back(std::string(Op) + " got a provider that is not held");
    }
    void CheckHash(const char* Op, HCRYPTHASH Hash) {
        if (Hash == 0)
            Faults.push_back(std::string(Op) + " got hash 0");
        else if (LiveHashes.count(Hash) == 0)
            Faults.push_back(std::string(Op) + " got a hash that is not held");
    }
};

TScriptedService* Service = nullptr;
constexpr uintptr_t Junk = 0xDEAD; // left in out-parameters by failing calls

BOOL WINAPI ScriptedAcquire(HCRYPTPROV* phProv, LPCSTR Container, LPCSTR Provider, DWORD ProvType, DWORD Flags) {
    const bool fail = Service->Fails(Flags == CRYPT_VERIFYCONTEXT ? "Acquire" : "Acquire?");
    if (Container != nullptr || Provider != nullptr || ProvType != PROV_RSA_AES)
        Service->Faults.push_back("Acquire arguments");
    if (fail) {
        *phProv = Junk;
        SetLastError(Service->AcquireError);
        return FALSE;
    }
    *phProv = Service->NextHandle++;
    Service->LiveProviders.insert(*phProv);
    return TRUE;
}

BOOL WINAPI ScriptedCreateHash(HCRYPTPROV Prov, ALG_ID Alg, HCRYPTKEY Key, DWORD Flags, HCRYPTHASH* phHash) {
    const bool fail = Service->Fails("Create");
    Service->CheckProvider("Create", Prov);
    if (Alg != Service->ExpectedAlg || Key != 0 || Flags != 0)
        Service->Faults.push_back("Create arguments");
    if (fail) {
        *phHash = Junk;
        SetLastError(static_cast<DWORD>(NTE_BAD_ALGID));
        return FALSE;
    }
    *phHash = Service->NextHandle++;
    Service->LiveHashes[*phHash] = Prov;
    return TRUE;
}

BOOL WINAPI ScriptedHashData(HCRYPTHASH Hash, const BYTE*, DWORD, DWORD Flags) {
    const bool fail = Service->Fails("Data");
    Service->CheckHash("Data", Hash);
    if (Flags != 0)
        Service->Faults.push_back("Data flags");
    if (!fail)
        return TRUE;
    SetLastError(static_cast<DWORD>(NTE_BAD_HASH));
    return FALSE;
}

BOOL WINAPI ScriptedGetHashParam(HCRYPTHASH Hash, DWORD Param, BYTE* Buffer, DWORD* Len, DWORD Flags) {
    const bool fail = Service->Fails("Param");
    Service->CheckHash("Param", Hash);
    if (Param != HP_HASHVAL || Flags != 0)
        Service->Faults.push_back("Param arguments");
    if (fail) {
        // A service that fails without a code of its own.
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    if (Buffer != nullptr) {
        if (*Len < sizeof TScriptedService::DigestBytes)
            return FALSE;
        std::copy(std::begin(TScriptedService::DigestBytes), std::end(TScriptedService::DigestBytes), Buffer);
    }
    *Len = sizeof TScriptedService::DigestBytes;
    return TRUE;
}

BOOL WINAPI ScriptedDestroyHash(HCRYPTHASH Hash) {
    const bool fail = Service->Fails("Destroy");
    Service->CheckHash("Destroy", Hash);
    Service->LiveHashes.erase(Hash); // gone even when the call fails: it must not come again
    return fail ? FALSE : TRUE;
}

BOOL WINAPI ScriptedReleaseContext(HCRYPTPROV Prov, DWORD Flags) {
    const bool fail = Service->Fails("Release");
    Service->CheckProvider("Release", Prov);
    if (Flags != 0)
        Service->Faults.push_back("Release flags");
    for (const auto& [hash, owner] : Service->LiveHashes)
        if (owner == Prov)
            Service->Faults.push_back("Release before its hash was destroyed");
    Service->LiveProviders.erase(Prov);
    return fail ? FALSE : TRUE;
}

// Puts the scripted service in place of CryptoAPI for one test.
class HashLibHandles : public ::testing::Test {
protected:
    TScriptedService Script;

    // The process's provider goes back to the service that gave it on either side of the swap,
    // so that every case starts with none held.
    void SetUp() override {
        HashReleaseProvider();
        Service = &Script;
        CryptoApi() = TCryptoApi{ScriptedAcquire,      ScriptedCreateHash,  ScriptedHashData,
                                 ScriptedGetHashParam, ScriptedDestroyHash, ScriptedReleaseContext};
    }
    void TearDown() override {
        SetHashFault({});
        HashReleaseProvider();
        CryptoApi() = SystemCryptoApi();
        Service = nullptr;
    }

    std::string TraceText() const {
        std::string text;
        for (const std::string& call : Script.Trace)
            text += (text.empty() ? "" : " ") + call;
        return text;
    }
    // Gives the process's provider back first: whatever is held after that was leaked.
    void ExpectNoHandleMisuseOrLeak() const {
        HashReleaseProvider();
        for (const std::string& fault : Script.Faults)
            ADD_FAILURE() << fault;
        EXPECT_TRUE(Script.LiveProviders.empty()) << "provider not released";
        EXPECT_TRUE(Script.LiveHashes.empty()) << "hash not destroyed";
    }
};

TEST_F(HashLibHandles, EachCallFailingInTurn) {
    const DWORD BadKeyset = static_cast<DWORD>(NTE_BAD_KEYSET);
    const DWORD OtherError = static_cast<DWORD>(NTE_PROV_TYPE_NOT_DEF);
    const DWORD BadAlgId = static_cast<DWORD>(NTE_BAD_ALGID);
    const DWORD BadHash = static_cast<DWORD>(NTE_BAD_HASH);
    const DWORD NoCode = static_cast<DWORD>(NTE_FAIL); // what a failure without a code is put down to
    const std::wstring Digest = L"000a5fe1";
    // After any failure the digest takes no more data and gives no text: a digest of part of the
    // data must never come out. Destroying the hash object or giving the provider back comes
    // after the digest is in hand, so their failure leaves it whole.
    struct Case {
        const char* what;
        std::set<int> failCalls;
        DWORD acquireError;
        bool init, update1, update2;
        std::wstring text;
        DWORD error;
        std::string trace;
    };
    const Case cases[] = {
        {"nothing fails", {}, 0, true, true, true, Digest, 0, "Acquire Create Data Data Param Param Destroy Release"},
        // A verification context needs no key container: no retry that would create one.
        {"provider refused, no key set", {1, 2}, BadKeyset, false, false, false, L"", BadKeyset, "Acquire-fail"},
        {"provider refused for another reason", {1}, OtherError, false, false, false, L"", OtherError, "Acquire-fail"},
        {"hash object not created", {2}, 0, false, false, false, L"", BadAlgId, "Acquire Create-fail Release"},
        {"first update fails", {3}, 0, true, false, false, L"", BadHash, "Acquire Create Data-fail Destroy Release"},
        {"second update fails",
         {4},
         0,
         true,
         true,
         false,
         L"",
         BadHash,
         "Acquire Create Data Data-fail Destroy Release"},
        {"length query fails",
         {5},
         0,
         true,
         true,
         true,
         L"",
         NoCode,
         "Acquire Create Data Data Param-fail Destroy Release"},
        {"digest query fails",
         {6},
         0,
         true,
         true,
         true,
         L"",
         NoCode,
         "Acquire Create Data Data Param Param-fail Destroy Release"},
        {"destroy fails",
         {7},
         0,
         true,
         true,
         true,
         Digest,
         0,
         "Acquire Create Data Data Param Param Destroy-fail Release"},
        {"release fails",
         {8},
         0,
         true,
         true,
         true,
         Digest,
         0,
         "Acquire Create Data Data Param Param Destroy Release-fail"},
    };
    for (uint32_t alg : ServiceAlgorithms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(AlgName(alg) + ": " + c.what);
            Script = TScriptedService{};
            Script.FailCalls = c.failCalls;
            Script.AcquireError = c.acquireError;
            Script.ExpectedAlg = alg;

            THashContext ctx{};
            EXPECT_EQ(HashInit(ctx, alg), c.init);
            if (!c.init || ctx.hProv == 0) {
                EXPECT_EQ(ctx.hHash, HCRYPTHASH(0)) << "failed start holds a hash handle";
            }
            EXPECT_NE(ctx.hProv, HCRYPTPROV(Junk));
            EXPECT_EQ(HashUpdate(ctx, "abc", 3), c.update1);
            EXPECT_EQ(HashUpdate(ctx, "def", 3), c.update2);
            EXPECT_EQ(HashFinal(ctx), c.text);
            EXPECT_EQ(ctx.Error, c.error);
            EXPECT_EQ(ctx.hProv, HCRYPTPROV(0));
            EXPECT_EQ(ctx.hHash, HCRYPTHASH(0));
            // Finishing again passes nothing to the service.
            EXPECT_EQ(HashFinal(ctx), L"");
            // The finish destroys only the hash object; the provider goes back with the process.
            EXPECT_EQ(TraceText().find("Release"), std::string::npos) << "a finish released the provider";
            HashReleaseProvider();
            EXPECT_EQ(TraceText(), c.trace);
            ExpectNoHandleMisuseOrLeak();
        }
    }
}

// The seam the hash job's tests fail digests through: each step of each digest failing in
// turn, the CRC32 one included, which has no service to fail.
TEST_F(HashLibHandles, AChosenCallOfAChosenDigestFails) {
    const DWORD Code = ERROR_NOT_ENOUGH_MEMORY;
    struct TCase {
        const char* What;
        THashStep Step;
        int Call;
        bool Init, Update1, Update2;
        std::string ServiceTrace; // what reaches the scripted service for a service digest
    };
    const TCase cases[] = {
        {"start", THashStep::Init, 1, false, false, false, ""},
        {"first update", THashStep::Update, 1, true, false, false, "Acquire Create Destroy Release"},
        {"second update", THashStep::Update, 2, true, true, false, "Acquire Create Data Destroy Release"},
        {"finish", THashStep::Final, 1, true, true, true, "Acquire Create Data Data Destroy Release"},
    };
    for (uint32_t alg : AllAlgorithms) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(AlgName(alg) + ": " + c.What);
            Script = TScriptedService{};
            Script.ExpectedAlg = alg;
            SetHashFault({alg, c.Step, c.Call, Code});
            THashContext ctx{};
            EXPECT_EQ(HashInit(ctx, alg), c.Init);
            EXPECT_EQ(HashUpdate(ctx, "abc", 3), c.Update1);
            EXPECT_EQ(HashUpdate(ctx, "def", 3), c.Update2);
            EXPECT_EQ(HashFinal(ctx), L"");
            EXPECT_EQ(ctx.Error, Code);
            SetHashFault({});
            HashReleaseProvider();
            EXPECT_EQ(TraceText(), DigestEngineOf(alg)->Platform() ? c.ServiceTrace : "");
            ExpectNoHandleMisuseOrLeak();
        }
    }
}

TEST_F(HashLibHandles, AFaultOfOneDigestLeavesTheOthersAndLaterCallsAlone) {
    SetHashFault({CALG_MD5, THashStep::Update, 1, ERROR_NOT_ENOUGH_MEMORY});
    THashContext md5{}, sha1{}, crc{};
    Script.ExpectedAlg = CALG_MD5;
    HashInit(md5, CALG_MD5);
    Script.ExpectedAlg = CALG_SHA1;
    HashInit(sha1, CALG_SHA1);
    HashInit(crc, HashTypeCrc32);
    for (THashContext* ctx : {&md5, &sha1, &crc})
        HashUpdate(*ctx, "abc", 3);
    EXPECT_EQ(HashFinal(md5), L"");
    EXPECT_EQ(HashFinal(sha1), L"000a5fe1");
    EXPECT_EQ(HashFinal(crc), L"352441c2");
    // The fault was the first update's; the next MD5 digest is whole.
    Script.ExpectedAlg = CALG_MD5;
    HashInit(md5, CALG_MD5);
    EXPECT_TRUE(HashUpdate(md5, "abc", 3));
    EXPECT_EQ(HashFinal(md5), L"000a5fe1");
    SetHashFault({});
    ExpectNoHandleMisuseOrLeak();
}

TEST_F(HashLibHandles, DigestsShareOneProviderAcquiredOnce) {
    THashContext md5{}, sha1{}, again{};
    Script.ExpectedAlg = CALG_MD5;
    HashInit(md5, CALG_MD5);
    Script.ExpectedAlg = CALG_SHA1;
    HashInit(sha1, CALG_SHA1);
    EXPECT_EQ(md5.hProv, sha1.hProv);
    EXPECT_NE(md5.hHash, sha1.hHash);
    HashFinal(md5);
    HashFinal(sha1);
    // The next file's digest takes the same provider again.
    HashInit(again, CALG_SHA1);
    HashFinal(again);
    HashReleaseProvider();
    EXPECT_EQ(TraceText(),
              "Acquire Create Create Param Param Destroy Param Param Destroy Create Param Param Destroy Release");
    ExpectNoHandleMisuseOrLeak();
}

TEST_F(HashLibHandles, ProviderRefusedOnceIsAskedForAgainByTheNextDigest) {
    Script.FailCalls = {1};
    Script.AcquireError = static_cast<DWORD>(NTE_PROV_TYPE_NOT_DEF);
    Script.ExpectedAlg = CALG_MD5;
    THashContext first{}, second{};
    EXPECT_FALSE(HashInit(first, CALG_MD5));
    EXPECT_EQ(HashFinal(first), L"");
    EXPECT_TRUE(HashInit(second, CALG_MD5));
    EXPECT_EQ(HashFinal(second), L"000a5fe1");
    HashReleaseProvider();
    EXPECT_EQ(TraceText(), "Acquire-fail Acquire Create Param Param Destroy Release");
    ExpectNoHandleMisuseOrLeak();
}

TEST_F(HashLibHandles, UnknownIdsNeverReachTheService) {
    const uint32_t ids[] = {0, 0x8001 /* CALG_MD2, not ours */, 0x800D, 0x9006, 0xFFFFFFFF};
    for (uint32_t id : ids) {
        THashContext ctx{};
        EXPECT_FALSE(HashInit(ctx, id)) << AlgName(id);
        EXPECT_FALSE(HashUpdate(ctx, "abc", 3)) << AlgName(id);
        EXPECT_EQ(HashFinal(ctx), L"") << AlgName(id);
        EXPECT_EQ(ctx.Error, DWORD(NTE_BAD_ALGID)) << AlgName(id);
    }
    // A zero-filled context that was never started.
    THashContext idle{};
    EXPECT_FALSE(HashUpdate(idle, "abc", 3));
    EXPECT_EQ(HashFinal(idle), L"");
    EXPECT_EQ(TraceText(), "");
    ExpectNoHandleMisuseOrLeak();
}

TEST_F(HashLibHandles, OurOwnDigestsNeverReachTheService) {
    for (uint32_t alg : std::initializer_list<uint32_t>{HashTypeCrc32, AlgIdBlake3, AlgIdBlake2b, AlgIdSha3_256, AlgIdXxh128}) {
        THashContext ctx{};
        EXPECT_TRUE(HashInit(ctx, alg)) << AlgName(alg);
        HashUpdate(ctx, "abc", 3);
        EXPECT_FALSE(HashFinal(ctx).empty()) << AlgName(alg);
    }
    EXPECT_EQ(TraceText(), "");
}

TEST_F(HashLibHandles, FailedStartAfterCrcDoesNotRenderTheOldChecksum) {
    // A record that last held a CRC32 digest, started for MD5 when no provider can be had:
    // the MD5 line must come out empty, not as the previous file's CRC.
    THashContext ctx{};
    HashInit(ctx, HashTypeCrc32);
    HashUpdate(ctx, "abc", 3);
    HashFinal(ctx);

    Script.FailCalls = {1, 2};
    Script.AcquireError = static_cast<DWORD>(NTE_BAD_KEYSET);
    EXPECT_FALSE(HashInit(ctx, CALG_MD5));
    EXPECT_FALSE(HashUpdate(ctx, "more", 4));
    EXPECT_EQ(HashFinal(ctx), L"");
    EXPECT_EQ(TraceText(), "Acquire-fail");
    ExpectNoHandleMisuseOrLeak();
}

} // namespace
