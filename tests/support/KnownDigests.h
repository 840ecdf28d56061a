// Digests of short messages whose values are published, shared by every test that hashes them.
#pragma once

#include <string>

struct TDigests {
    const wchar_t* Md5;
    const wchar_t* Sha1;
    const wchar_t* Sha256;
    const wchar_t* Crc32;
};

// RFC 1321 A.5, FIPS 180-2 appendices A and B, CRC-32 check of "abc" (rhash --crc32).
inline constexpr TDigests AbcDigests = {
    L"900150983cd24fb0d6963f7d28e17f72", L"a9993e364706816aba3e25717850c26c9cd0d89d",
    L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", L"352441c2"};
// The empty message: RFC 1321 A.5, FIPS 180-2 (SHA1, SHA256 of ""), CRC-32 of nothing.
inline constexpr TDigests EmptyDigests = {
    L"d41d8cd98f00b204e9800998ecf8427e", L"da39a3ee5e6b4b0d3255bfef95601890afd80709",
    L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", L"00000000"};

// The four digest lines of a report block with every digest chosen, in lower case.
std::wstring AllDigestLines(const TDigests& Digests);
