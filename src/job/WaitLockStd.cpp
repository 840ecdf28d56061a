/*
 * Backs the lock with a standard mutex and condition variable held together.
 */
#include "WaitLock.h"

#include <condition_variable>
#include <mutex>

struct TWaitLock::TState {
    std::mutex Lock;
    // The _any kind waits on the bare mutex; condition_variable accepts only a unique_lock.
    std::condition_variable_any Changed;
};

TWaitLock::TWaitLock() : state_(std::make_unique<TState>()) {
}

TWaitLock::~TWaitLock() = default;

void TWaitLock::Enter() {
    state_->Lock.lock();
}

void TWaitLock::Leave() {
    state_->Lock.unlock();
}

void TWaitLock::Wait() {
    state_->Changed.wait(state_->Lock);
}

void TWaitLock::WakeAll() {
    state_->Changed.notify_all();
}
