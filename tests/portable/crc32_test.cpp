// CRC-32 known answers and the equivalence of both main-loop widths. The 8-byte loop is the
// one the 32-bit program runs; it is checked here because that program cannot run on the
// build machines.
#include "Crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using UpdateFn = uint32_t (*)(uint32_t, const void*, uint32_t);

struct Width {
    const char* name;
    UpdateFn update;
};

class Crc32Widths : public ::testing::TestWithParam<Width> {
protected:
    uint32_t Of(const std::string& text) const {
        return GetParam().update(0, text.data(), static_cast<uint32_t>(text.size()));
    }
};

TEST_P(Crc32Widths, KnownAnswers) {
    // Check values of the CRC-32/ISO-HDLC catalogue entry (the "123456789" check) and of
    // zlib's crc32 for the other texts.
    struct Case {
        std::string text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Of(c.text), c.crc) << "input \"" << c.text << "\"";
}

TEST_P(Crc32Widths, NullOrEmptyInputLeavesValue) {
    const UpdateFn update = GetParam().update;
    EXPECT_EQ(update(0, nullptr, 0), 0u);
    EXPECT_EQ(update(0, nullptr, 5), 0u);
    EXPECT_EQ(update(0x12345678u, "abc", 0), 0x12345678u);
}

TEST_P(Crc32Widths, EveryAlignmentAndShortLengthAgreesWithBytewise) {
    // Lengths 1..11 at all four alignments cover lead-in, main loop and tail in every mix.
    const std::string text = "0123456789abcdefghij";
    alignas(16) unsigned char buffer[64];
    for (uint32_t len = 1; len <= 11; ++len) {
        uint32_t expected = 0;
        for (uint32_t i = 0; i < len; ++i)
            expected = GetParam().update(expected, &text[i], 1);
        for (size_t offset = 0; offset < 4; ++offset) {
            std::memcpy(buffer + offset, text.data(), len);
            EXPECT_EQ(GetParam().update(0, buffer + offset, len), expected) << "len " << len << " offset " << offset;
        }
    }
}

TEST_P(Crc32Widths, RandomSplitsChain) {
    std::mt19937 rng(20241207);
    std::vector<unsigned char> data(100000);
    for (auto& b : data)
        b = static_cast<unsigned char>(rng());
    const uint32_t whole = GetParam().update(0, data.data(), static_cast<uint32_t>(data.size()));
    for (int round = 0; round < 20; ++round) {
        uint32_t crc = 0;
        size_t pos = 0;
        while (pos < data.size()) {
            size_t piece = std::min<size_t>(data.size() - pos, rng() % 9000);
            crc = GetParam().update(crc, data.data() + pos, static_cast<uint32_t>(piece));
            pos += piece;
        }
        EXPECT_EQ(crc, whole) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, Crc32Widths,
                         ::testing::Values(Width{"By4", Crc32UpdateBy4}, Width{"By8", Crc32UpdateBy8},
                                           Width{"By16", Crc32UpdateBy16}, Width{"Build", Crc32Update}),
                         [](const auto& Case) { return std::string(Case.param.name); });

// The tables are made by the compiler: the classic table's first non-zero and last entries, and
// a later table's entry checked by hand (one zero byte after byte 1).
TEST(Crc32Tables, HoldTheClassicValues) {
    EXPECT_EQ(Crc32Table[0][1], 0x77073096u);
    EXPECT_EQ(Crc32Table[0][255], 0x2D02EF8Du);
    EXPECT_EQ(Crc32Table[1][1], (Crc32Table[0][1] >> 8) ^ Crc32Table[0][Crc32Table[0][1] & 0xFF]);
}

} // namespace
