#include "support/KnownDigests.h"

std::wstring AllDigestLines(const TDigests& Digests) {
    return std::wstring(L"MD5: ") + Digests.Md5 + L"\r\nSHA1: " + Digests.Sha1 + L"\r\nSHA256: " + Digests.Sha256 +
           L"\r\nCRC32: " + Digests.Crc32 + L"\r\n";
}
