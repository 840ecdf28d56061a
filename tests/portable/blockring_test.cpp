// The reader/lanes hand-over of the hash job's block loop, with real threads, and the split of
// the digests into lanes.
#include "BlockRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Block n's bytes: its index stamped all over the slot, so that a lane sees whether the reader
// refilled the slot under it.
constexpr int WordsPerSlot = 64;

struct TStampedSlots {
    explicit TStampedSlots(int Slots) : Words(static_cast<size_t>(Slots) * WordsPerSlot) {}
    void Stamp(int Slot, int64_t Block) {
        for (int w = 0; w < WordsPerSlot; ++w)
            Words[static_cast<size_t>(Slot) * WordsPerSlot + w].store(Block, std::memory_order_relaxed);
    }
    bool Holds(int Slot, int64_t Block) const {
        for (int w = 0; w < WordsPerSlot; ++w)
            if (Words[static_cast<size_t>(Slot) * WordsPerSlot + w].load(std::memory_order_relaxed) != Block)
                return false;
        return true;
    }
    std::vector<std::atomic<int64_t>> Words;
};

uint32_t LengthOf(int64_t Block) {
    return static_cast<uint32_t>(Block % 7 + 1);
}

TEST(BlockRing, EveryLaneTakesEveryBlockInOrderAndNoSlotIsRefilledUnderALane) {
    constexpr int64_t BlockCount = 300;
    const struct { int Slots, Lanes; } cases[] = {{1, 1}, {1, 3}, {2, 2}, {3, 2}, {3, 4}, {5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Slots << " slots, " << c.Lanes << " lanes");
        TBlockRing ring(c.Slots, c.Lanes);
        TStampedSlots slots(c.Slots);
        std::vector<std::vector<int64_t>> seen(static_cast<size_t>(c.Lanes));
        std::vector<int> refilled(static_cast<size_t>(c.Lanes), 0);
        std::vector<std::thread> lanes;
        for (int lane = 0; lane < c.Lanes; ++lane)
            lanes.emplace_back([&, lane] {
                int slot = 0;
                uint32_t length = 0;
                while (ring.Take(lane, slot, length)) {
                    const int64_t block = slots.Words[static_cast<size_t>(slot) * WordsPerSlot].load();
                    seen[static_cast<size_t>(lane)].push_back(block);
                    // Lane 0 dawdles over its blocks, so that the others run ahead of it.
                    for (int i = 0; i < (lane == 0 ? 200 : 1); ++i)
                        std::this_thread::yield();
                    if (length != LengthOf(block) || !slots.Holds(slot, block))
                        ++refilled[static_cast<size_t>(lane)];
                    ring.Done(lane);
                }
            });
        for (int64_t block = 0; block < BlockCount; ++block) {
            ASSERT_TRUE(ring.WaitForFreeSlot());
            slots.Stamp(ring.SlotOf(block), block);
            ring.Publish(LengthOf(block));
        }
        ring.Finish();
        for (std::thread& lane : lanes)
            lane.join();

        std::vector<int64_t> all(BlockCount);
        for (int64_t block = 0; block < BlockCount; ++block)
            all[static_cast<size_t>(block)] = block;
        for (int lane = 0; lane < c.Lanes; ++lane) {
            EXPECT_EQ(all, seen[static_cast<size_t>(lane)]) << "lane " << lane;
            EXPECT_EQ(0, refilled[static_cast<size_t>(lane)]) << "lane " << lane;
        }
    }
}

TEST(BlockRing, AbortReleasesAReaderWaitingForASlotAndTheLanes) {
    // Lane 1 never takes a block: the reader fills both slots and then has to wait for it.
    TBlockRing ring(2, 2);
    std::atomic<int> published{0}, taken{0};
    std::thread reader([&] {
        while (ring.WaitForFreeSlot()) {
            ring.Publish(1);
            ++published;
        }
    });
    std::thread quick([&] {
        int slot = 0;
        uint32_t length = 0;
        while (ring.Take(0, slot, length)) {
            ++taken;
            ring.Done(0);
        }
    });
    while (taken.load() < 2)
        std::this_thread::yield();
    ring.Abort();
    reader.join();
    quick.join();
    EXPECT_EQ(2, published.load());
    EXPECT_EQ(2, taken.load());
    int slot = 0;
    uint32_t length = 0;
    EXPECT_FALSE(ring.Take(1, slot, length)); // aborted: not even the waiting blocks are handed out
    EXPECT_TRUE(ring.Aborted());
}

TEST(BlockRing, FinishedRingHandsOutWhatWasPublishedThenStops) {
    TBlockRing ring(4, 1);
    for (uint32_t length : {10u, 20u, 3u}) {
        ASSERT_TRUE(ring.WaitForFreeSlot());
        ring.Publish(length);
    }
    ring.Finish();
    std::vector<uint32_t> lengths;
    int slot = 0;
    uint32_t length = 0;
    while (ring.Take(0, slot, length)) {
        lengths.push_back(length);
        ring.Done(0);
    }
    EXPECT_EQ((std::vector<uint32_t>{10, 20, 3}), lengths);
}

TEST(PlanLanes, CostliestDigestAloneWhenThereAreProcessorsForIt) {
    // Costs as the hash job gives them, in its digests' order MD5, SHA1, SHA256, CRC32.
    const std::vector<double> digests = {20, 45, 100, 10};
    using TLanes = std::vector<std::vector<int>>;
    const struct {
        std::vector<double> Costs;
        unsigned Processors;
        TLanes Lanes;
    } cases[] = {
        {digests, 0, {{2, 1, 0, 3}}},
        {digests, 1, {{2, 1, 0, 3}}},
        {digests, 2, {{2}, {1, 0, 3}}},
        {digests, 3, {{2}, {1}, {0, 3}}},
        {digests, 4, {{2}, {1}, {0}, {3}}},
        {digests, 16, {{2}, {1}, {0}, {3}}},
        // Once the two middle ones outweigh the costliest, the cheapest joins the costliest.
        {{50, 40, 40, 30}, 2, {{0, 3}, {1, 2}}},
        {{100}, 4, {{0}}},
        {{}, 4, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Lanes, PlanLanes(c.Costs, c.Processors)) << c.Costs.size() << " digests, " << c.Processors;
}

} // namespace
