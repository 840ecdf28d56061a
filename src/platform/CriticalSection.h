// A re-entrant lock of the platform (critical section), owned for its whole life.
#pragma once

#include <windows.h>

// Wraps a critical section and a guard that enters it when made and leaves it when destroyed, also
// while an exception unwinds. A thread may enter again, but must leave as often as it entered.
class TCriticalSection {
public:
    TCriticalSection() { InitializeCriticalSection(&cs_); }
    ~TCriticalSection() { DeleteCriticalSection(&cs_); }
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&cs_); }
    void Leave() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

class TLockGuard {
public:
    explicit TLockGuard(TCriticalSection& Lock) : lock_(Lock) { lock_.Enter(); }
    ~TLockGuard() { lock_.Leave(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    // Only a reference, so the lock must outlive the guard.
    TCriticalSection& lock_;
};
