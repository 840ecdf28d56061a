/*
 * Keeps workers within a fixed span of the reporter, using counters and reusable done marks under
 * one lock. Reporter and workers wait on the same condition, so Extend, Reported, Done and Close
 * wake them all. Take and WaitDone then test again what they need.
 */
#include "WorkWindow.h"

#include <algorithm>

#include "WaitLock.h"

// The lock and its condition, from the platform the program is built for.
struct TWorkWindow::TSync : TWaitLock {};

class TWorkWindow::TGuard {
public:
    explicit TGuard(TSync& Sync) : sync_(Sync) { sync_.Enter(); }
    ~TGuard() { sync_.Leave(); }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

private:
    TSync& sync_;
};

TWorkWindow::TWorkWindow(int Size)
    : size_(std::max(Size, 1)), sync_(std::make_unique<TSync>()), done_(static_cast<size_t>(size_), 0) {
}

TWorkWindow::~TWorkWindow() = default;

void TWorkWindow::Extend(int64_t Count) {
    {
        TGuard guard(*sync_);
        if (Count <= count_)
            return;
        count_ = Count;
    }
    sync_->WakeAll();
}

bool TWorkWindow::WaitDone(int64_t Item) {
    TGuard guard(*sync_);
    while (!done_[static_cast<size_t>(PlaceOf(Item))] && !closed_)
        sync_->Wait();
    // An item already done still counts after a close.
    return done_[static_cast<size_t>(PlaceOf(Item))] != 0;
}

void TWorkWindow::Reported() {
    {
        TGuard guard(*sync_);
        // Left set, this mark would make WaitDone return early for the item Size further on.
        done_[static_cast<size_t>(PlaceOf(reported_))] = 0;
        ++reported_;
    }
    sync_->WakeAll();
}

void TWorkWindow::Close() {
    {
        TGuard guard(*sync_);
        closed_ = true;
    }
    sync_->WakeAll();
}

bool TWorkWindow::Take(int64_t& Item) {
    TGuard guard(*sync_);
    // With size_ 4 and reported_ 2, item 5 may be taken; item 6 would share place 2 with
    // unreported item 2.
    while (!closed_ && !(taken_ < count_ && taken_ < reported_ + size_))
        sync_->Wait();
    if (closed_)
        return false;
    Item = taken_++;
    return true;
}

void TWorkWindow::Done(int64_t Item) {
    {
        TGuard guard(*sync_);
        done_[static_cast<size_t>(PlaceOf(Item))] = 1;
    }
    sync_->WakeAll();
}
