// Tasks on the process's default thread pool: start a body, mark it cancelled, wait for it.
// The body decides itself when to look at the mark; nothing ever stops a running body.
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "ScopedHandle.h"

enum class TTaskStatus { Created, WaitingToRun, Running, Completed, Canceled, Exception };

class TTask;
// A task is owned together by whoever started it (to cancel it or wait for it) and by the pool
// until its body has returned.
using TTaskPtr = std::shared_ptr<TTask>;

class TTask : public std::enable_shared_from_this<TTask> {
public:
    using TBody = std::function<void(TTask& Self)>;

    // Submits Body to the default pool and returns at once. The pool keeps the task alive until
    // its body has returned, so the caller may drop the returned handle. A body may wait for
    // other tasks: the task tells the pool it may run long, so the pool adds threads for them.
    // Throws std::system_error when the pool refuses the work.
    static TTaskPtr Run(TBody Body);

    // Waits, without time limit, until every task has finished. When bodies threw, the first
    // of them in the order of Tasks is rethrown after all have finished.
    static void WaitForAll(const std::vector<TTaskPtr>& Tasks);

    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    // Marks the task; a body that looks at Status or IsCanceled sees the mark from then on, and
    // CancelEvent is set.
    void Cancel();
    bool IsCanceled() const;
    // Manual-reset, set by Cancel: a body that waits for something else (a read, for instance)
    // waits for this too, so that a cancel ends the wait.
    HANDLE CancelEvent() const { return canceledEvent_.Get(); }
    // Canceled as soon as the task is marked, whatever its body is doing; otherwise the stage
    // of its run. Exception: the body ended by throwing.
    TTaskStatus Status() const;

    // Waits, without time limit, until the body has returned, then rethrows what it threw.
    // Never call it on the main thread for a task that hands work to the main thread.
    void Wait() const;

private:
    // Only Run makes tasks.
    struct TRunKey {
        explicit TRunKey() = default;
    };

public:
    TTask(TRunKey, TBody Body);

private:
    static void CALLBACK Callback(PTP_CALLBACK_INSTANCE Instance, void* Context);
    void WaitDone() const;

    TBody body_;
    TEventHandle done_;          // manual-reset, set when the body has returned
    TEventHandle canceledEvent_; // manual-reset, set by Cancel
    std::atomic<TTaskStatus> stage_{TTaskStatus::Created};
    std::atomic<bool> canceled_{false};
    std::exception_ptr error_; // written by the body's thread before done_ is set
    HMODULE module_ = nullptr; // the reference Run took on the module of this code
};
