#include "WorkWindow.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

// Windows' slim lock and condition variable: they wait and wake within the process, where the
// mutex and condition of MinGW's threads call into the system at every wait and every wake, which
// for small files cost more than the work the window hands out.
struct TWorkWindow::TSync {
    SRWLOCK Lock = SRWLOCK_INIT;
    CONDITION_VARIABLE Changed = CONDITION_VARIABLE_INIT;

    void Enter() { AcquireSRWLockExclusive(&Lock); }
    void Leave() { ReleaseSRWLockExclusive(&Lock); }
    // Left while waiting; held again on return, which may come without a change.
    void Wait() { SleepConditionVariableSRW(&Changed, &Lock, INFINITE, 0); }
    void WakeAll() { WakeAllConditionVariable(&Changed); }
};
#else
#include <condition_variable>
#include <mutex>

struct TWorkWindow::TSync {
    std::mutex Lock;
    std::condition_variable_any Changed;

    void Enter() { Lock.lock(); }
    void Leave() { Lock.unlock(); }
    void Wait() { Changed.wait(Lock); }
    void WakeAll() { Changed.notify_all(); }
};
#endif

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
    return done_[static_cast<size_t>(PlaceOf(Item))] != 0;
}

void TWorkWindow::Reported() {
    {
        TGuard guard(*sync_);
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
