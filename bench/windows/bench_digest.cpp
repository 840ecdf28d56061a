// Throughput of every digest of DigestTable through HashInit/HashUpdate/HashFinal, each alone on
// one thread over the same in-memory buffer (256 MiB, fed in the hash job's block size), in
// several rounds; plus what starting and finishing an empty digest costs (it matters for many
// small files). Each digest's time per byte against SHA256's at 100 is what DigestTable's Cost
// column holds; the lanes that PlanLanes makes of those costs on two processors are printed for
// every digest at once and for the digests checked as designed.
//
//   bench_digest [ROUNDS]      (5 rounds unless given)
#include "BlockRing.h"
#include "DigestTable.h"
#include "HashJob.h"
#include "HashLib.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t BufferBytes = size_t(256) << 20;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

struct TRates {
    double Median = 0;
    double Best = 0;
};

TRates PrintRates(const wchar_t* Name, std::vector<double> Rates, const std::wstring& Digest) {
    std::printf("%-9ls", Name);
    for (double r : Rates)
        std::printf(" %8.1f", r);
    std::sort(Rates.begin(), Rates.end());
    const TRates rates{Rates[Rates.size() / 2], Rates.back()};
    std::printf("   median %8.1f  best %8.1f  %ls\n", rates.Median, rates.Best, Digest.c_str());
    return rates;
}

void PrintPlan(const char* Title, const std::vector<TChecksumAlgorithm>& Digests, const std::vector<double>& Costs) {
    std::printf("  %s:", Title);
    const auto plan = PlanLanes(Costs, 2);
    for (const std::vector<int>& lane : plan) {
        double sum = 0;
        std::printf("  [");
        for (int index : lane) {
            std::printf(" %ls", AlgorithmInfo(Digests[size_t(index)]).Name);
            sum += Costs[size_t(index)];
        }
        std::printf(" ] %.0f", sum);
    }
    double total = 0;
    for (double cost : Costs)
        total += cost;
    std::printf("   (all %.0f, half %.0f)\n", total, total / 2);
}

// The plans on two processors of every digest and of those checked as designed, by Cost(row).
template <typename TCostOf>
void PrintPlans(const char* Costs, TCostOf CostOf) {
    std::vector<TChecksumAlgorithm> all, designed;
    std::vector<double> allCosts, designedCosts;
    for (const TDigestInfo& info : DigestTable) {
        all.push_back(info.Algorithm);
        allCosts.push_back(CostOf(info));
        if (info.Checked) {
            designed.push_back(info.Algorithm);
            designedCosts.push_back(CostOf(info));
        }
    }
    std::printf("lanes on 2 processors by %s (digests, then the lane's cost):\n", Costs);
    PrintPlan("every digest       ", all, allCosts);
    PrintPlan("checked as designed", designed, designedCosts);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    std::vector<unsigned char> buffer(BufferBytes);
    std::mt19937 rng(1);
    for (auto& b : buffer)
        b = static_cast<unsigned char>(rng());

    std::printf("Each digest alone on one thread over a %zu MiB buffer fed in %lu-byte pieces, %d rounds, MB/s "
                "(10^6 bytes of input)\n",
                BufferBytes >> 20, static_cast<unsigned long>(HashBlockSize), rounds);
    std::vector<TRates> rates;
    for (const TDigestInfo& a : DigestTable) {
        std::vector<double> round;
        std::wstring digest;
        for (int r = 0; r < rounds; ++r) {
            THashContext ctx{};
            const auto start = Clock::now();
            HashInit(ctx, a.AlgId());
            for (size_t at = 0; at < BufferBytes; at += HashBlockSize)
                HashUpdate(ctx, buffer.data() + at, uint32_t(std::min<size_t>(HashBlockSize, BufferBytes - at)));
            digest = HashFinal(ctx);
            round.push_back(double(BufferBytes) / Seconds(start) / 1e6);
        }
        rates.push_back(PrintRates(a.Name, round, digest));
    }
    // The lanes' plan takes costs against SHA256 at 100.
    const auto measured = [&](const TDigestInfo& Info) {
        return 100 * rates[size_t(TChecksumAlgorithm::SHA256)].Median / rates[size_t(Info.Algorithm)].Median;
    };
    std::printf("time per byte against SHA256 = 100, from the medians (the table's Cost):\n");
    for (const TDigestInfo& a : DigestTable)
        std::printf("  %-9ls measured %6.1f  (best against best %6.1f)  table %5.0f\n", a.Name, measured(a),
                    100 * rates[size_t(TChecksumAlgorithm::SHA256)].Best / rates[size_t(a.Algorithm)].Best, a.Cost);
    PrintPlans("the measured costs", measured);
    PrintPlans("the table's costs", [](const TDigestInfo& Info) { return Info.Cost; });

    std::printf("HashInit + HashFinal with no data, ms each (mean of 20)\n");
    for (const TDigestInfo& a : DigestTable) {
        const auto start = Clock::now();
        for (int i = 0; i < 20; ++i) {
            THashContext ctx{};
            HashInit(ctx, a.AlgId());
            HashFinal(ctx);
        }
        std::printf("%-9ls %8.3f\n", a.Name, Seconds(start) * 1000 / 20);
    }
    std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
    return 0;
}
