#include "WaitLock.h"

#include <windows.h>

// Windows' slim lock and condition variable. They wait and wake without the kernel objects that
// the mutex and condition of MinGW's threads go through at every wait and every wake: for small
// files, that cost more than the work the window hands out.
struct TWaitLock::TState {
    SRWLOCK Lock = SRWLOCK_INIT;
    CONDITION_VARIABLE Changed = CONDITION_VARIABLE_INIT;
};

TWaitLock::TWaitLock() : state_(std::make_unique<TState>()) {
}

TWaitLock::~TWaitLock() = default;

void TWaitLock::Enter() {
    AcquireSRWLockExclusive(&state_->Lock);
}

void TWaitLock::Leave() {
    ReleaseSRWLockExclusive(&state_->Lock);
}

void TWaitLock::Wait() {
    SleepConditionVariableSRW(&state_->Changed, &state_->Lock, INFINITE, 0);
}

void TWaitLock::WakeAll() {
    WakeAllConditionVariable(&state_->Changed);
}
