// CRC-32 of ISO 3309 / IEEE 802.3 / ITU-T V.42: reflected polynomial 0xEDB88320, register
// preset to all ones, result inverted. Table driven, several bytes per step.
//
// Errors in digest: none; CRC-32 is arithmetic, and the block ring reports a lane or a reader
// that gave up by an abort that ends every wait (TBlockRing::Abort), never by an exception. The
// platform's digests (win/HashLib.h) keep the system's code in their context instead.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t Crc32Polynomial = 0xEDB88320u;

// Sixteen tables of 256 entries: Crc32Table[0][i] is the register (started at zero) after byte i,
// Crc32Table[j][i] that value after j further zero bytes. Made by the compiler, so that they are
// there before the first update and never written while files are digested side by side.
using TCrc32Tables = std::array<std::array<uint32_t, 256>, 16>;
extern const TCrc32Tables Crc32Table;

// Crc is the running value in its finished (inverted) form: 0 for no bytes at all. Returns the
// CRC of everything fed so far, so calls chain. The 64-bit build takes 16 bytes a step, the
// 32-bit build 8; both give the same value.
uint32_t Crc32Update(uint32_t Crc, const void* Data, uint32_t Len);

// The main-loop widths, all compiled everywhere so that each can be tested and measured
// on any machine. Crc32Update is one of them, chosen by the build.
uint32_t Crc32UpdateBy4(uint32_t Crc, const void* Data, uint32_t Len);
uint32_t Crc32UpdateBy8(uint32_t Crc, const void* Data, uint32_t Len);
uint32_t Crc32UpdateBy16(uint32_t Crc, const void* Data, uint32_t Len);
