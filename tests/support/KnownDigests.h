// Digests of short messages whose values are published, shared by every test that hashes them.
#pragma once

#include <string>

struct TDigests {
    const wchar_t* Md5;
    const wchar_t* Sha1;
    const wchar_t* Sha256;
    const wchar_t* Crc32;
    const wchar_t* Sha512 = nullptr; // where a test needs it
};

// RFC 1321 A.5, FIPS 180-2 appendices A and B, CRC-32 check of "abc" (rhash --crc32), FIPS 180-4
// example of SHA-512 ("abc", one block).
inline constexpr TDigests AbcDigests = {
    L"900150983cd24fb0d6963f7d28e17f72", L"a9993e364706816aba3e25717850c26c9cd0d89d",
    L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", L"352441c2",
    L"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
    L"2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"};
// The empty message: RFC 1321 A.5, FIPS 180-2 (SHA1, SHA256 of ""), CRC-32 of nothing, NIST's
// SHA512ShortMsg test vector of length 0.
inline constexpr TDigests EmptyDigests = {
    L"d41d8cd98f00b204e9800998ecf8427e", L"da39a3ee5e6b4b0d3255bfef95601890afd80709",
    L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", L"00000000",
    L"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
    L"47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"};

// The digest lines of a report block, in lower case: those of the digests chosen as designed
// (all but SHA512), and with WithSha512 the SHA512 line after them too.
std::wstring AllDigestLines(const TDigests& Digests, bool WithSha512 = false);
