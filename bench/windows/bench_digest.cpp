// Throughput of the four digests through HashInit/HashUpdate/HashFinal over the hash job's
// block size, each alone and all four side by side on one buffer (as the hash job feeds
// them), plus what starting and finishing an empty digest costs (it matters for many small
// files).
#include "HashLib.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t BlockSize = 6553600; // the hash job's read buffer
constexpr int BlocksPerRound = 16;      // about 105 MB a round
constexpr int Rounds = 3;

const struct {
    const char* name;
    uint32_t alg;
} Algorithms[] = {{"MD5", CALG_MD5}, {"SHA1", CALG_SHA1}, {"SHA256", CALG_SHA_256}, {"CRC32", HashTypeCrc32}};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

double MegabytesPerSecond(double Seconds) {
    return double(BlockSize) * BlocksPerRound / Seconds / 1e6;
}

void PrintRates(const char* Name, std::vector<double> Rates, const std::wstring& Digest) {
    std::printf("%-8s", Name);
    for (double r : Rates)
        std::printf(" %8.1f", r);
    std::sort(Rates.begin(), Rates.end());
    std::printf("   median %8.1f  best %8.1f  %ls\n", Rates[Rates.size() / 2], Rates.back(), Digest.c_str());
}

} // namespace

int wmain() {
    std::vector<unsigned char> block(BlockSize);
    std::mt19937 rng(1);
    for (auto& b : block)
        b = static_cast<unsigned char>(rng());

    std::printf("Digests over a %u-byte buffer, %d buffers a round, MB/s (10^6 bytes of input)\n", BlockSize,
                BlocksPerRound);
    for (const auto& a : Algorithms) {
        std::vector<double> rates;
        std::wstring digest;
        for (int r = 0; r < Rounds; ++r) {
            THashContext ctx{};
            const auto start = Clock::now();
            HashInit(ctx, a.alg);
            for (int i = 0; i < BlocksPerRound; ++i)
                HashUpdate(ctx, block.data(), BlockSize);
            digest = HashFinal(ctx);
            rates.push_back(MegabytesPerSecond(Seconds(start)));
        }
        PrintRates(a.name, rates, digest);
    }

    // All four on every block: one after another on this thread, then side by side with one
    // thread per digest and block, joined before the next block like the hash job's tasks.
    // The figure is input bytes per second, each byte going to all four digests.
    for (bool parallel : {false, true}) {
        std::vector<double> rates;
        for (int r = 0; r < Rounds; ++r) {
            THashContext contexts[4] = {};
            const auto start = Clock::now();
            for (int i = 0; i < 4; ++i)
                HashInit(contexts[i], Algorithms[i].alg);
            for (int b = 0; b < BlocksPerRound; ++b) {
                std::vector<std::thread> workers;
                for (THashContext& ctx : contexts) {
                    if (parallel)
                        workers.emplace_back([&ctx, &block] { HashUpdate(ctx, block.data(), BlockSize); });
                    else
                        HashUpdate(ctx, block.data(), BlockSize);
                }
                for (std::thread& w : workers)
                    w.join();
            }
            for (THashContext& ctx : contexts)
                HashFinal(ctx);
            rates.push_back(MegabytesPerSecond(Seconds(start)));
        }
        PrintRates("all four", rates, parallel ? L"(in parallel)" : L"(one after another)");
    }

    std::printf("HashInit + HashFinal with no data, ms each (mean of 20)\n");
    for (const auto& a : Algorithms) {
        const auto start = Clock::now();
        for (int i = 0; i < 20; ++i) {
            THashContext ctx{};
            HashInit(ctx, a.alg);
            HashFinal(ctx);
        }
        std::printf("%-8s %8.3f\n", a.name, Seconds(start) * 1000 / 20);
    }
    std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
    return 0;
}
