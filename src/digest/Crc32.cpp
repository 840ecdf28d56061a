/*
 * Computes CRC-32 from tables made at compile time, taking 4, 8 or 16 bytes a step. The public
 * functions pick a width of UpdateSliced, which turns the finished value back into the register,
 * steps single bytes up to an aligned address, runs the wide loop, and steps the rest singly. The
 * width changes the speed but not the result.
 */
#include "Crc32.h"

#include <cstring>

namespace {

constexpr TCrc32Tables MakeCrc32Tables() {
    TCrc32Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Eight shifts push the byte out of the register, with the polynomial added whenever a 1
        // drops out. For i = 0x80 seven shifts leave 1, and the eighth gives the polynomial
        // itself, 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ Crc32Polynomial : c >> 1;
        t[0][i] = c;
    }
    // A second pass, because c & 0xFF may pick any entry of t[0], which must be complete by then.
    // The step is StepByte's with a zero byte.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = t[0][i];
        for (std::size_t j = 1; j < t.size(); ++j) {
            c = (c >> 8) ^ t[0][c & 0xFF];
            t[j][i] = c;
        }
    }
    return t;
}

} // namespace

constinit const TCrc32Tables Crc32Table = MakeCrc32Tables();

namespace {

constexpr uint32_t Crc32Preset = 0xFFFFFFFFu;

inline uint32_t StepByte(uint32_t c, uint8_t b) {
    return Crc32Table[0][(c ^ b) & 0xFF] ^ (c >> 8);
}

// Words are read as little-endian, which both Windows targets are; memcpy keeps the read
// well-defined and compiles to a plain load.
inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

template <unsigned Width>
uint32_t UpdateSliced(uint32_t crc, const void* data, uint32_t len) {
    if (data == nullptr || len == 0)
        return crc;
    auto p = static_cast<const uint8_t*>(data);
    // Undoes the inversion of the finished value: 0 becomes the all-ones preset, and an earlier
    // result becomes the register it came from. The return inverts again, which is what lets calls
    // chain.
    uint32_t c = crc ^ Crc32Preset;

    // Lead-in up to a 4-byte boundary, so the word reads are aligned.
    while (len != 0 && (reinterpret_cast<uintptr_t>(p) & 3) != 0) {
        c = StepByte(c, *p++);
        --len;
    }
    if constexpr (Width == 4) {
        for (; len >= 4; len -= 4, p += 4) {
            // The register is four bytes wide, so it is mixed into the first word of a step and
            // into no later one; the wider loops do the same.
            c ^= LoadWord(p);
            c = Crc32Table[3][c & 0xFF] ^ Crc32Table[2][(c >> 8) & 0xFF] ^ Crc32Table[1][(c >> 16) & 0xFF] ^
                Crc32Table[0][c >> 24];
        }
    } else if constexpr (Width == 8) {
        for (; len >= 8; len -= 8, p += 8) {
            c ^= LoadWord(p);
            const uint32_t w2 = LoadWord(p + 4);
            c = Crc32Table[7][c & 0xFF] ^ Crc32Table[6][(c >> 8) & 0xFF] ^ Crc32Table[5][(c >> 16) & 0xFF] ^
                Crc32Table[4][c >> 24] ^ Crc32Table[3][w2 & 0xFF] ^ Crc32Table[2][(w2 >> 8) & 0xFF] ^
                Crc32Table[1][(w2 >> 16) & 0xFF] ^ Crc32Table[0][w2 >> 24];
        }
    } else {
        static_assert(Width == 16);
        // Each byte's table is the one for the bytes that still follow it in the step.
        for (; len >= 16; len -= 16, p += 16) {
            const uint32_t w0 = c ^ LoadWord(p);
            const uint32_t w1 = LoadWord(p + 4);
            const uint32_t w2 = LoadWord(p + 8);
            const uint32_t w3 = LoadWord(p + 12);
            c = Crc32Table[15][w0 & 0xFF] ^ Crc32Table[14][(w0 >> 8) & 0xFF] ^ Crc32Table[13][(w0 >> 16) & 0xFF] ^
                Crc32Table[12][w0 >> 24] ^ Crc32Table[11][w1 & 0xFF] ^ Crc32Table[10][(w1 >> 8) & 0xFF] ^
                Crc32Table[9][(w1 >> 16) & 0xFF] ^ Crc32Table[8][w1 >> 24] ^ Crc32Table[7][w2 & 0xFF] ^
                Crc32Table[6][(w2 >> 8) & 0xFF] ^ Crc32Table[5][(w2 >> 16) & 0xFF] ^ Crc32Table[4][w2 >> 24] ^
                Crc32Table[3][w3 & 0xFF] ^ Crc32Table[2][(w3 >> 8) & 0xFF] ^ Crc32Table[1][(w3 >> 16) & 0xFF] ^
                Crc32Table[0][w3 >> 24];
        }
    }
    // Fewer than Width bytes are left here, at most 15. Input too short for a wide step is handled
    // wholly by the single-byte loops.
    while (len != 0) {
        c = StepByte(c, *p++);
        --len;
    }
    return c ^ Crc32Preset;
}

} // namespace

uint32_t Crc32UpdateBy4(uint32_t Crc, const void* Data, uint32_t Len) {
    return UpdateSliced<4>(Crc, Data, Len);
}

uint32_t Crc32UpdateBy8(uint32_t Crc, const void* Data, uint32_t Len) {
    return UpdateSliced<8>(Crc, Data, Len);
}

uint32_t Crc32UpdateBy16(uint32_t Crc, const void* Data, uint32_t Len) {
    return UpdateSliced<16>(Crc, Data, Len);
}

uint32_t Crc32Update(uint32_t Crc, const void* Data, uint32_t Len) {
    // bench_crc32 under Wine on x86-64: the 16-byte loop about 2.4 times the 4-byte loop's speed.
    if constexpr (sizeof(void*) == 8)
        return Crc32UpdateBy16(Crc, Data, Len);
    else
        return Crc32UpdateBy8(Crc, Data, Len);
}
