/*
 * Passes blocks from a producer to several lanes, each of which goes through all of them in order
 * at its own pace. The producer waits for a free slot, then publishes the block's length; a lane
 * calls Take, uses the slot, then calls Done. One mutex guards the counters, and each change wakes
 * all waiters. PlanLanes separately spreads work over lanes by cost.
 */
#include "BlockRing.h"

#include <algorithm>
#include <numeric>

TBlockRing::TBlockRing(int Slots, int Lanes)
    : slots_(std::max(Slots, 1)), lengths_(static_cast<size_t>(slots_), 0),
      consumed_(static_cast<size_t>(std::max(Lanes, 1)), 0) {
}

bool TBlockRing::WaitForFreeSlot() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Block published_ goes where block published_ - slots_ was: every lane must be past that one.
    changed_.wait(lock, [this] {
        // With 4 slots and 6 blocks published, the slowest lane must have done block 2, so its
        // count must be at least 3.
        return aborted_ || *std::min_element(consumed_.begin(), consumed_.end()) > published_ - slots_;
    });
    return !aborted_;
}

void TBlockRing::Publish(uint32_t Length) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lengths_[static_cast<size_t>(SlotOf(published_))] = Length;
        ++published_;
    }
    changed_.notify_all();
}

void TBlockRing::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void TBlockRing::Abort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
}

bool TBlockRing::Aborted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
}

bool TBlockRing::Take(int Lane, int& Slot, uint32_t& Length) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int64_t next = consumed_[static_cast<size_t>(Lane)];
    changed_.wait(lock, [&] { return aborted_ || finished_ || published_ > next; });
    // After Finish a lane still gets the blocks already published; an abort drops them at once.
    if (aborted_ || published_ <= next)
        return false;
    // The lane's count moves only in Done, so the slot cannot be reused while the lane reads it.
    Slot = SlotOf(next);
    Length = lengths_[static_cast<size_t>(Slot)];
    return true;
}

void TBlockRing::Done(int Lane) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++consumed_[static_cast<size_t>(Lane)];
    }
    changed_.notify_all();
}

std::vector<std::vector<int>> PlanLanes(const std::vector<double>& Costs, unsigned Processors) {
    std::vector<std::vector<int>> lanes;
    if (Costs.empty())
        return lanes;
    std::vector<int> order(Costs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Costs[a] > Costs[b]; });

    const size_t laneCount = std::min<size_t>(std::max(Processors, 1u), Costs.size());
    lanes.resize(laneCount);
    std::vector<double> load(laneCount, 0.0);
    for (size_t i = 0; i < order.size(); ++i) {
        // The first laneCount digests open a lane each; the rest join the cheapest lane.
        const size_t lane =
            i < laneCount ? i : static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        // Costs 5, 3, 2, 2 on two lanes give {0, 3} and {1, 2}: the tie at load 5 goes to the
        // first lane.
        lanes[lane].push_back(order[i]);
        load[lane] += Costs[static_cast<size_t>(order[i])];
    }
    return lanes;
}
