/*
 * Answers by walking the rows of DigestTable: which digests share a hexadecimal length, how their
 * checksum files are listed and which start out checked. ChecksumFilePatterns takes its order from
 * ChecksumFileOrder, so the two agree.
 */
#include "DigestTable.h"

#include <algorithm>


std::vector<TChecksumAlgorithm> AlgorithmsOfHexLength(std::size_t Length) {
    std::vector<TChecksumAlgorithm> found;
    for (const auto& info : DigestTable)
        if (info.HexLength == Length)
            found.push_back(info.Algorithm);
    return found;
}

std::vector<TChecksumAlgorithm> ChecksumFileOrder() {
    std::vector<TChecksumAlgorithm> order;
    for (const auto& info : DigestTable)
        order.push_back(info.Algorithm);
    // Digests of equal length must keep the table's order, hence the stable sort: 128 digits give
    // SHA512 then BLAKE2b, 64 give SHA256, BLAKE3, SHA3_256.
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
