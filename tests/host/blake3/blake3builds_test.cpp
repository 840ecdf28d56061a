// BLAKE3's official C code built as the 32-bit program builds it (the SSE2 and SSE4.1 intrinsics
// files, no assembly) and with no SIMD path at all (the portable code the dispatcher falls back
// to), each checked against BLAKE3's own test vectors. The 32-bit program cannot run here; these
// builds run its code paths on the host.
#include <gtest/gtest.h>

#include <blake3.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/DigestVectors.h"

namespace {

std::string Blake3Hex(const std::string& Input, std::size_t Piece) {
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    for (std::size_t at = 0; at < Input.size(); at += Piece)
        blake3_hasher_update(&hasher, Input.data() + at, std::min(Piece, Input.size() - at));
    unsigned char out[BLAKE3_OUT_LEN];
    blake3_hasher_finalize(&hasher, out, sizeof out);
    std::string hex;
    char two[3];
    for (unsigned char b : out) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

TEST(Blake3Build, TestVectorsWholeAndInOddPieces) {
    for (const TBlake3Vector& v : Blake3Vectors()) {
        const std::string input = Blake3VectorInput(v.InputLength);
        EXPECT_EQ(Blake3Hex(input, input.size() + 1), v.Hash) << v.InputLength;
        EXPECT_EQ(Blake3Hex(input, 1000), v.Hash) << v.InputLength << " in pieces of 1,000";
    }
}

} // namespace
