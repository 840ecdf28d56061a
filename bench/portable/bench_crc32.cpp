// Throughput of the CRC-32 main loops on this machine, over the hash job's block size. The
// 16-byte loop is the one the 64-bit program runs, the 8-byte loop the 32-bit program's.
#include "Crc32.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr uint32_t BlockSize = 6553600; // the hash job's read buffer
constexpr int BlocksPerRound = 40;      // about 262 MB a round
constexpr int Rounds = 5;

using UpdateFn = uint32_t (*)(uint32_t, const void*, uint32_t);

// Returns MB/s (10^6 bytes a second) of one round; Crc receives the round's value so that the
// work cannot be dropped and both loops can be compared.
double MeasureRound(UpdateFn Update, const std::vector<unsigned char>& Block, uint32_t& Crc) {
    const auto start = std::chrono::steady_clock::now();
    uint32_t crc = 0;
    for (int i = 0; i < BlocksPerRound; ++i)
        crc = Update(crc, Block.data(), BlockSize);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    Crc = crc;
    return double(BlockSize) * BlocksPerRound / seconds.count() / 1e6;
}

} // namespace

int main() {
    std::vector<unsigned char> block(BlockSize);
    std::mt19937 rng(1);
    for (auto& b : block)
        b = static_cast<unsigned char>(rng());

    const struct {
        const char* name;
        UpdateFn update;
    } loops[] = {{"Crc32UpdateBy4", Crc32UpdateBy4}, {"Crc32UpdateBy8", Crc32UpdateBy8},
                 {"Crc32UpdateBy16", Crc32UpdateBy16}};

    std::printf("CRC-32 over a %u-byte buffer, %d buffers a round, MB/s (10^6 bytes)\n", BlockSize, BlocksPerRound);
    constexpr int count = sizeof loops / sizeof loops[0];
    uint32_t crcs[count] = {};
    for (int l = 0; l < count; ++l) {
        std::vector<double> rates;
        std::printf("%-15s", loops[l].name);
        for (int r = 0; r < Rounds; ++r) {
            rates.push_back(MeasureRound(loops[l].update, block, crcs[l]));
            std::printf(" %8.1f", rates.back());
        }
        std::sort(rates.begin(), rates.end());
        std::printf("   median %8.1f  best %8.1f\n", rates[Rounds / 2], rates.back());
    }
    bool same = true;
    std::printf("values");
    for (int l = 0; l < count; ++l) {
        std::printf(" %08X", crcs[l]);
        same = same && crcs[l] == crcs[0];
    }
    std::printf("%s\n", same ? "" : "  MISMATCH");
    return same ? 0 : 1;
}
