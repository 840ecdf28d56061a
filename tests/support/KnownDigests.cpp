/*
 * Builds the report text that tests expect from a digest table; a null SHA512 reads "(not known)",
 * since a null pointer cannot be appended.
 */
#include "support/KnownDigests.h"

std::wstring AllDigestLines(const TDigests& Digests, bool WithSha512) {
    std::wstring lines = std::wstring(L"MD5: ") + Digests.Md5 + L"\r\nSHA1: " + Digests.Sha1 + L"\r\nSHA256: " +
                         Digests.Sha256 + L"\r\nCRC32: " + Digests.Crc32 + L"\r\n";
    if (WithSha512)
        lines += std::wstring(L"SHA512: ") + (Digests.Sha512 ? Digests.Sha512 : L"(not known)") + L"\r\n";
    return lines;
}
