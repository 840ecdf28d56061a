// The digests our engines compute in the process: known answers from the published vectors of
// each algorithm, and the same digests however the data is cut into pieces and wherever it lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DigestEngine.h"
#include "TextCodec.h"
#include "support/DigestVectors.h"
#include "support/KnownDigests.h"

namespace {

const TDigestEngine* const OwnEngines[] = {&Crc32Engine, &Blake3Engine, &Blake2bEngine, &Sha3_256Engine, &Xxh128Engine};

std::string Hex(const wchar_t* Digest) {
    return ToUtf8(Digest);
}

TEST(DigestEngines, Blake3TestVectors) {
    for (const TBlake3Vector& v : Blake3Vectors())
        EXPECT_EQ(ToUtf8(OwnDigestOf(Blake3Engine, Blake3VectorInput(v.InputLength))), v.Hash) << v.InputLength;
}

TEST(DigestEngines, PublishedAnswers) {
    struct Case {
        const TDigestEngine* Engine;
        std::string Input;
        const char* Expected;
        const char* Source;
    };
    const std::string million(1000000, 'a');
    const std::string nist448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::vector<Case> cases = {
        {&Crc32Engine, "123456789", "cbf43926", "the CRC-32 check value"},
        {&Crc32Engine, "abc", "352441c2", "KnownDigests"},
        {&Blake3Engine, "abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85", "b3sum"},
        {&Blake2bEngine, "", "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
                             "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce", "b2sum"},
        {&Blake2bEngine, "abc", "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
                                "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923", "RFC 7693 A"},
        {&Sha3_256Engine, "", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a", "FIPS 202 example"},
        {&Sha3_256Engine, "abc", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532", "FIPS 202 example"},
        {&Sha3_256Engine, nist448, "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376", "FIPS 202 example"},
        {&Sha3_256Engine, million, "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1", "FIPS 202 example"},
        {&Xxh128Engine, "", "99aa06d3014798d86001c324468d497f", "xxhsum -H2"},
        {&Xxh128Engine, "abc", "06b05ab6733a618578af5f94892f3950", "xxhsum -H2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUtf8(OwnDigestOf(*c.Engine, c.Input)), c.Expected) << c.Source << ", " << c.Input.size() << " bytes";
    // The tables the other tests share agree.
    EXPECT_EQ(ToUtf8(OwnDigestOf(Blake3Engine, "")), Hex(EmptyDigests.Blake3));
    EXPECT_EQ(ToUtf8(OwnDigestOf(Xxh128Engine, "abc")), Hex(AbcDigests.Xxh128));
}

// The million-'a' message fed in odd pieces, from an address that is not aligned, to every
// engine: the same digest as in one piece. XXH128 and BLAKE3 keep inner buffers whose edges
// (64 bytes, 1,024-byte chunks, 256-byte stripes) the random cuts cross.
TEST(DigestEngines, PiecesAndMisalignedDataGiveTheWholeDigest) {
    std::string buffer(1000001, 'a');
    const char* data = buffer.data() + 1;
    const std::size_t length = buffer.size() - 1;
    std::mt19937 rng(7);
    for (const TDigestEngine* engine : OwnEngines) {
        const std::wstring whole = OwnDigestOf(*engine, std::string_view(data, length));
        void* state = engine->Start();
        ASSERT_NE(state, nullptr);
        for (std::size_t at = 0; at < length;) {
            const std::size_t piece = std::min<std::size_t>(length - at, rng() % 5000);
            engine->Feed(state, data + at, piece);
            at += piece;
        }
        std::vector<unsigned char> digest(engine->DigestBytes);
        engine->Finish(state, digest.data());
        EXPECT_EQ(DigestHex(digest.data(), digest.size()), whole) << engine->AlgId;
    }
}

TEST(DigestEngines, EveryIdNamesItsEngineAndThePlatformsHaveNoFunctions) {
    for (const TDigestEngine* engine : OwnEngines) {
        EXPECT_EQ(DigestEngineOf(engine->AlgId), engine);
        EXPECT_FALSE(engine->Platform());
    }
    for (const TDigestEngine* engine : {&Md5Engine, &Sha1Engine, &Sha256Engine, &Sha512Engine}) {
        EXPECT_EQ(DigestEngineOf(engine->AlgId), engine);
        EXPECT_TRUE(engine->Platform());
    }
    EXPECT_EQ(DigestEngineOf(0x8001), nullptr); // CALG_MD2, not ours
}

} // namespace
