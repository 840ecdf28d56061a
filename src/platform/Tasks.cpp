#include "Tasks.h"

#include <system_error>
#include <utility>

namespace {

std::system_error LastErrorException(const char* What) {
    return std::system_error(static_cast<int>(GetLastError()), std::system_category(), What);
}

} // namespace

TTask::TTask(TRunKey, TBody Body)
    : body_(std::move(Body)), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      canceledEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!done_.Valid() || !canceledEvent_.Valid())
        throw LastErrorException("CreateEventW");
}

TTaskPtr TTask::Run(TBody Body) {
    TTaskPtr task = std::make_shared<TTask>(TRunKey{}, std::move(Body));
    // The pool's reference: released by Callback once the body has returned.
    auto keepAlive = std::make_unique<TTaskPtr>(task);
    // The module this code lives in (a DLL when a shell extension runs tasks) stays loaded until
    // the callback has returned, however soon after the body its host lets it go.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&TTask::Callback),
                       &task->module_);
    task->stage_ = TTaskStatus::WaitingToRun;
    if (!TrySubmitThreadpoolCallback(&TTask::Callback, keepAlive.get(), nullptr)) {
        task->stage_ = TTaskStatus::Created;
        if (task->module_)
            FreeLibrary(std::exchange(task->module_, nullptr));
        throw LastErrorException("TrySubmitThreadpoolCallback");
    }
    keepAlive.release();
    return task;
}

void CALLBACK TTask::Callback(PTP_CALLBACK_INSTANCE Instance, void* Context) {
    std::unique_ptr<TTaskPtr> keepAlive(static_cast<TTaskPtr*>(Context));
    TTask& self = **keepAlive;
    // A body may block waiting for other tasks of the same pool; this lets the pool start
    // further threads instead of queueing those tasks behind the waiting one.
    CallbackMayRunLong(Instance);
    self.stage_ = TTaskStatus::Running;
    try {
        self.body_(self);
        self.stage_ = TTaskStatus::Completed;
    } catch (...) {
        // Passed on: Wait and WaitForAll rethrow it.
        self.error_ = std::current_exception();
        self.stage_ = TTaskStatus::Exception;
    }
    // The body's captures are released on the pool thread, before anybody sees the task done.
    self.body_ = nullptr;
    if (const HMODULE module = std::exchange(self.module_, nullptr))
        FreeLibraryWhenCallbackReturns(Instance, module);
    SetEvent(self.done_.Get());
}

void TTask::Cancel() {
    canceled_ = true;
    SetEvent(canceledEvent_.Get());
}

bool TTask::IsCanceled() const {
    return canceled_;
}

TTaskStatus TTask::Status() const {
    return canceled_ ? TTaskStatus::Canceled : stage_.load();
}

void TTask::WaitDone() const {
    WaitForSingleObject(done_.Get(), INFINITE);
}

void TTask::Wait() const {
    WaitDone();
    if (error_)
        std::rethrow_exception(error_);
}

void TTask::WaitForAll(const std::vector<TTaskPtr>& Tasks) {
    for (const TTaskPtr& task : Tasks)
        task->WaitDone();
    for (const TTaskPtr& task : Tasks)
        if (task->error_)
            std::rethrow_exception(task->error_);
}
