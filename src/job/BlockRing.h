// The hand-over between the one thread that reads a file block by block and the lanes that feed
// those blocks to the digests. A lane is a thread of its own running one or more digests; every
// lane takes every block, in order. The blocks live in a ring of slots: the reader refills a slot
// only once every lane is done with the block in it, so a quick lane may run ahead of a slow one
// by up to the ring's size instead of waiting for it block by block.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class TBlockRing {
public:
    TBlockRing(int Slots, int Lanes);
    TBlockRing(const TBlockRing&) = delete;
    TBlockRing& operator=(const TBlockRing&) = delete;

    int Slots() const { return slots_; }
    // The slot that block Index (counted from 0) is read into.
    int SlotOf(int64_t Index) const { return static_cast<int>(Index % slots_); }

    // Reader. Waits until every lane is done with the block that last used the slot of the next
    // block; false when the ring was aborted meanwhile, and then nothing may be written.
    bool WaitForFreeSlot();
    // The next block, Length bytes, is in its slot; lanes may take it.
    void Publish(uint32_t Length);
    // No block follows the published ones; the lanes return once they have taken them all.
    void Finish();
    // The lanes stop at their next look, whatever they have not taken yet; a reader waiting for a
    // slot gives up. Any thread may call it, any number of times.
    void Abort();
    bool Aborted() const;

    // Lane. Waits for the lane's next block: true with its slot and length, false when the ring
    // finished without it or was aborted. Every block taken is handed back with Done before the
    // lane asks for the next one.
    bool Take(int Lane, int& Slot, uint32_t& Length);
    void Done(int Lane);

private:
    const int slots_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint32_t> lengths_; // per slot, the length of the block published into it
    std::vector<int64_t> consumed_; // per lane, the blocks it is done with
    int64_t published_ = 0;         // blocks the reader published
    bool finished_ = false;
    bool aborted_ = false;
};

// Splits digests among at most Processors lanes so that the costliest lane is as cheap as it can
// be made simply: the costliest digest first, each into the lane with the least cost so far.
// Costs[i] is digest i's cost per byte relative to the others. The result holds the digests'
// indices per lane, lanes in order of their first digest's cost; never an empty lane, at least
// one lane for at least one digest.
std::vector<std::vector<int>> PlanLanes(const std::vector<double>& Costs, unsigned Processors);
