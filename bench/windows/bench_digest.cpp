// Throughput of every digest of DigestTable through HashInit/HashUpdate/HashFinal over the hash
// job's block size, each alone and all side by side on one buffer (as the hash job feeds them),
// plus what starting and finishing an empty digest costs (it matters for many small files). Each
// digest's time per byte against SHA256's is what DigestTable's Cost column holds.
#include "DigestTable.h"
#include "HashLib.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t BlockSize = 6553600; // the hash job's read buffer
constexpr int BlocksPerRound = 16;      // about 105 MB a round
constexpr int Rounds = 3;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

double MegabytesPerSecond(double Seconds) {
    return double(BlockSize) * BlocksPerRound / Seconds / 1e6;
}

// Returns the median.
double PrintRates(const char* Name, std::vector<double> Rates, const std::wstring& Digest) {
    std::printf("%-8s", Name);
    for (double r : Rates)
        std::printf(" %8.1f", r);
    std::sort(Rates.begin(), Rates.end());
    std::printf("   median %8.1f  best %8.1f  %ls\n", Rates[Rates.size() / 2], Rates.back(), Digest.c_str());
    return Rates[Rates.size() / 2];
}

std::string Narrow(const wchar_t* Text) {
    std::string narrow;
    for (; *Text; ++Text)
        narrow.push_back(static_cast<char>(*Text));
    return narrow;
}

} // namespace

int wmain() {
    std::vector<unsigned char> block(BlockSize);
    std::mt19937 rng(1);
    for (auto& b : block)
        b = static_cast<unsigned char>(rng());

    std::printf("Digests over a %u-byte buffer, %d buffers a round, MB/s (10^6 bytes of input)\n", BlockSize,
                BlocksPerRound);
    std::vector<double> medians;
    for (const TDigestInfo& a : DigestTable) {
        std::vector<double> rates;
        std::wstring digest;
        for (int r = 0; r < Rounds; ++r) {
            THashContext ctx{};
            const auto start = Clock::now();
            HashInit(ctx, a.AlgId());
            for (int i = 0; i < BlocksPerRound; ++i)
                HashUpdate(ctx, block.data(), BlockSize);
            digest = HashFinal(ctx);
            rates.push_back(MegabytesPerSecond(Seconds(start)));
        }
        medians.push_back(PrintRates(Narrow(a.Name).c_str(), rates, digest));
    }
    // The lanes' plan takes costs against SHA256 at 100.
    const double sha256 = medians[static_cast<size_t>(TChecksumAlgorithm::SHA256)];
    std::printf("time per byte against SHA256 = 100 (the table's cost):");
    for (const TDigestInfo& a : DigestTable)
        std::printf("  %ls %.0f (table %.0f)", a.Name, 100 * sha256 / medians[static_cast<size_t>(a.Algorithm)],
                    a.Cost);
    std::printf("\n");

    // All of them on every block: one after another on this thread, then side by side with one
    // thread per digest and block, joined before the next block like the hash job's tasks.
    // The figure is input bytes per second, each byte going to every digest.
    for (bool parallel : {false, true}) {
        std::vector<double> rates;
        for (int r = 0; r < Rounds; ++r) {
            THashContext contexts[ChecksumAlgorithmCount] = {};
            const auto start = Clock::now();
            for (size_t i = 0; i < ChecksumAlgorithmCount; ++i)
                HashInit(contexts[i], DigestTable[i].AlgId());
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
        PrintRates("all", rates, parallel ? L"(in parallel)" : L"(one after another)");
    }

    std::printf("HashInit + HashFinal with no data, ms each (mean of 20)\n");
    for (const TDigestInfo& a : DigestTable) {
        const auto start = Clock::now();
        for (int i = 0; i < 20; ++i) {
            THashContext ctx{};
            HashInit(ctx, a.AlgId());
            HashFinal(ctx);
        }
        std::printf("%-8ls %8.3f\n", a.Name, Seconds(start) * 1000 / 20);
    }
    std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
    return 0;
}
