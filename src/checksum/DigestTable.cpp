#include "DigestTable.h"

#include <algorithm>

#include "Texts.h"

namespace {

using A = TChecksumAlgorithm;
using S = TChecksumStyle;

} // namespace

// One digest a line, as the table reads.
// clang-format off
const std::array<TDigestInfo, ChecksumAlgorithmCount> DigestTable = {{
//   digest     name       ALG_ID        hex  cost  check box     setting    box  on     style   ext       Save filter                 GNU tool      BSD tag    hyphenated
    {A::MD5,    L"MD5",    0x8003,        32,  20, L"CB_MD5",    L"MD5",     38, true,  S::Gnu, L"md5",    Texts::Md5FilterName,     L"md5sum",    L"MD5",    nullptr},
    {A::SHA1,   L"SHA1",   0x8004,        40,  45, L"CB_SHA1",   L"SHA1",    42, true,  S::Gnu, L"sha1",   Texts::Sha1FilterName,    L"sha1sum",   L"SHA1",   L"SHA-1"},
    {A::SHA256, L"SHA256", 0x800C,        64, 100, L"CB_SHA256", L"SHA256",  56, true,  S::Gnu, L"sha256", Texts::Sha256FilterName,  L"sha256sum", L"SHA256", L"SHA-256"},
    {A::CRC32,  L"CRC32",  OwnCrc32AlgId,  8,  10, L"CB_CRC32",  L"CRC32",   50, true,  S::Sfv, L"sfv",    Texts::SfvFilterName,     nullptr,      L"CRC32",  nullptr},
    {A::SHA512, L"SHA512", 0x800E,       128,  65, L"CB_SHA512", L"SHA512",  56, false, S::Gnu, L"sha512", Texts::Sha512FilterName,  L"sha512sum", L"SHA512", L"SHA-512"},
}};
// clang-format on

std::optional<TChecksumAlgorithm> AlgorithmOfHexLength(std::size_t Length) {
    for (const auto& info : DigestTable)
        if (info.HexLength == Length)
            return info.Algorithm;
    return std::nullopt;
}

std::vector<TChecksumAlgorithm> ChecksumFileOrder() {
    std::vector<TChecksumAlgorithm> order;
    for (const auto& info : DigestTable)
        order.push_back(info.Algorithm);
    std::stable_sort(order.begin(), order.end(), [](TChecksumAlgorithm X, TChecksumAlgorithm Y) {
        return AlgorithmInfo(X).HexLength > AlgorithmInfo(Y).HexLength;
    });
    return order;
}

std::wstring ChecksumFilePatterns() {
    std::wstring patterns;
    for (TChecksumAlgorithm algorithm : ChecksumFileOrder()) {
        if (!patterns.empty())
            patterns += L';';
        patterns += std::wstring(L"*.") + AlgorithmInfo(algorithm).Extension;
    }
    return patterns;
}

bool TDigestChoice::Any() const {
    return std::find(on_.begin(), on_.end(), true) != on_.end();
}

TDigestChoice DesignedDigests() {
    TDigestChoice choice;
    for (const auto& info : DigestTable)
        choice[info.Algorithm] = info.Checked;
    return choice;
}
