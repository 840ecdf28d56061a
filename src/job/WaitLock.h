// A lock with one condition to wait on for a change: what the work window guards its state with.
// The portable build takes the standard library's (WaitLockStd.cpp), the Windows build the
// system's slim lock (win/WaitLockWin.cpp).
#pragma once

#include <memory>

class TWaitLock {
public:
    TWaitLock();
    ~TWaitLock();
    TWaitLock(const TWaitLock&) = delete;
    TWaitLock& operator=(const TWaitLock&) = delete;

    void Enter();
    void Leave();
    // Left while waiting; held again on return, which may come without a change.
    void Wait();
    void WakeAll();

private:
    struct TState;
    const std::unique_ptr<TState> state_;
};
