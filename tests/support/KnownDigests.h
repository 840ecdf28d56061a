// Digests of short messages whose values are published, shared by every test that hashes them.
#pragma once

#include <string>

struct TDigests {
    const wchar_t* Md5;
    const wchar_t* Sha1;
    const wchar_t* Sha256;
    const wchar_t* Crc32;
    const wchar_t* Sha512 = nullptr; // where a test needs it
    const wchar_t* Blake3 = nullptr;
    const wchar_t* Blake2b = nullptr;
    const wchar_t* Sha3_256 = nullptr;
    const wchar_t* Xxh128 = nullptr;
};

// RFC 1321 A.5, FIPS 180-2 appendices A and B, CRC-32 check of "abc" (rhash --crc32), FIPS 180-4
// example of SHA-512 ("abc", one block), b3sum 1.2.0, RFC 7693 appendix A (BLAKE2b-512), NIST's
// FIPS 202 example of SHA3-256 ("abc"), xxhsum 0.8.1 -H2.
inline constexpr TDigests AbcDigests = {
    L"900150983cd24fb0d6963f7d28e17f72", L"a9993e364706816aba3e25717850c26c9cd0d89d",
    L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", L"352441c2",
    L"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
    L"2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
    L"6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85",
    L"ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
    L"7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923",
    L"3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532", L"06b05ab6733a618578af5f94892f3950"};
// The empty message: RFC 1321 A.5, FIPS 180-2 (SHA1, SHA256 of ""), CRC-32 of nothing, NIST's
// SHA512ShortMsg test vector of length 0, BLAKE3's test vector of length 0, b2sum of nothing,
// NIST's SHA3-256 example of the empty message, xxhsum -H2 of nothing.
inline constexpr TDigests EmptyDigests = {
    L"d41d8cd98f00b204e9800998ecf8427e", L"da39a3ee5e6b4b0d3255bfef95601890afd80709",
    L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", L"00000000",
    L"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
    L"47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
    L"af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262",
    L"786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
    L"d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce",
    L"a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a", L"99aa06d3014798d86001c324468d497f"};

// The digest lines of a report block, in lower case: those of the digests chosen as designed
// (all but SHA512), and with WithSha512 the SHA512 line after them too.
std::wstring AllDigestLines(const TDigests& Digests, bool WithSha512 = false);
