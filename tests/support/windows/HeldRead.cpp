/*
 * Stands in for the hash job's ReadFile and CancelIoEx and keeps one chosen read pending. The read
 * moves from Waiting to Held, then to Resumed or Cancelled, whichever comes first; lock_ guards
 * that state and the saved arguments. Two manual-reset events tie the threads together: held_
 * tells the test and the safety thread that the read has arrived, and stop_ ends the safety
 * thread. Install must come before the job's reads, and the object must outlive them.
 */
#include "support/windows/HeldRead.h"

#include "MainThread.h"

#include <iterator>
#include <string_view>
#include <utility>

namespace {

// The replacement functions are static and get no context argument, so they find their instance
// here; while it is null, calls go straight to the platform.
std::atomic<THeldRead*> Current{nullptr};

// NTSTATUS of a read that was cancelled, as the platform leaves it in OVERLAPPED::Internal
// (ntstatus.h does not mix with windows.h).
constexpr ULONG_PTR StatusCancelled = 0xC0000120;

} // namespace

THeldRead::THeldRead(int FirstHeld, DWORD SafetyMs) : THeldRead(FirstHeld, std::wstring(), SafetyMs) {
}

THeldRead::THeldRead(std::wstring FileName, DWORD SafetyMs) : THeldRead(0, std::move(FileName), SafetyMs) {
}

THeldRead::THeldRead(int FirstHeld, std::wstring FileName, DWORD SafetyMs)
    : firstHeld_(FirstHeld), fileName_(std::move(FileName)), held_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    safety_ = std::thread([this, SafetyMs] {
        const HANDLE heldOrStop[] = {held_.Get(), stop_.Get()};
        // The SafetyMs clock starts only once a read is held. Setting stop_ ends either wait, so
        // the destructor need not sit out the timeout.
        if (WaitForMultipleObjects(2, heldOrStop, FALSE, INFINITE) == WAIT_OBJECT_0 &&
            WaitForSingleObject(stop_.Get(), SafetyMs) == WAIT_TIMEOUT)
            Resume();
    });
}

THeldRead::~THeldRead() {
    SetEvent(stop_.Get());
    safety_.join();
    // A job still waiting for the read must not wait for a stand-in that is gone.
    Resume();
    THeldRead* self = this;
    Current.compare_exchange_strong(self, nullptr);
}

void THeldRead::Install(THashJobIo& Io) {
    Current = this;
    Io.ReadFile = &THeldRead::ReadFile;
    Io.CancelIoEx = &THeldRead::CancelIoEx;
}

bool THeldRead::WaitUntilHeld(DWORD TimeoutMs) const {
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    ProcessMessagesUntil(
        [&] { return WaitForSingleObject(held_.Get(), 0) == WAIT_OBJECT_0 || GetTickCount64() >= end; });
    // Testing a manual-reset event does not clear it, so this last look is still true after the
    // loop has seen it, and also for a read held just at the deadline.
    return WaitForSingleObject(held_.Get(), 0) == WAIT_OBJECT_0;
}

void THeldRead::Resume() {
    std::lock_guard<std::mutex> guard(lock_);
    // The test, the safety thread and the destructor may all come here, but the state check under
    // the lock lets the read start once at most, and not after a cancel.
    if (state_ != TState::Held)
        return;
    state_ = TState::Resumed;
    // The real read sets the job's event when it ends, as a read that was only slow would.
    if (!::ReadFile(file_, buffer_, size_, nullptr, overlapped_) && GetLastError() != ERROR_IO_PENDING)
        SetEvent(overlapped_->hEvent);
}

bool THeldRead::Cancelled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_ == TState::Cancelled;
}

bool THeldRead::Holds(HANDLE File) {
    // Each read gets its own number from the atomic counter, so one read at most matches: with
    // firstHeld_ 2, the first and third pass through.
    if (fileName_.empty())
        return ++reads_ == firstHeld_;
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleW(File, path, DWORD(std::size(path)), FILE_NAME_NORMALIZED);
    // A result as large as the buffer or larger is the size needed, not a path that was written.
    if (length == 0 || length >= std::size(path))
        return false;
    const std::wstring_view name(path, length);
    const size_t tail = fileName_.size();
    // The name must follow a backslash and match without regard to case. For "a.bin", the 14
    // characters of \\?\C:\t\a.bin have a backslash at index 14 - 5 - 1 = 8 and match; in
    // \\?\C:\t\ba.bin the character before the tail is "b", so it does not.
    if (name.size() <= tail || name[name.size() - tail - 1] != L'\\' ||
        CompareStringOrdinal(name.data() + name.size() - tail, int(tail), fileName_.data(), int(tail), TRUE) !=
            CSTR_EQUAL)
        return false;
    std::lock_guard<std::mutex> guard(lock_);
    // Only the file's first read finds the state Waiting; later reads of the same file pass
    // through.
    return state_ == TState::Waiting;
}

BOOL WINAPI THeldRead::ReadFile(HANDLE File, LPVOID Buffer, DWORD Size, LPDWORD Read, LPOVERLAPPED Overlapped) {
    THeldRead* self = Current;
    if (!self || !self->Holds(File))
        return ::ReadFile(File, Buffer, Size, Read, Overlapped);
    {
        std::lock_guard<std::mutex> guard(self->lock_);
        self->state_ = TState::Held;
        self->file_ = File;
        self->buffer_ = Buffer;
        self->size_ = Size;
        self->overlapped_ = Overlapped;
        // What the platform does when it starts a read that does not end at once.
        Overlapped->Internal = STATUS_PENDING;
        ResetEvent(Overlapped->hEvent);
    }
    // Signalled after the arguments are stored, so a Resume that follows WaitUntilHeld finds them
    // complete. The last error is set after this call, so that SetEvent cannot change it.
    SetEvent(self->held_.Get());
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI THeldRead::CancelIoEx(HANDLE File, LPOVERLAPPED Overlapped) {
    if (THeldRead* self = Current) {
        std::lock_guard<std::mutex> guard(self->lock_);
        // The OVERLAPPED address identifies the read. Once Resume has started it, the state no
        // longer matches and the cancel goes to the platform, which then has the real read.
        if (self->state_ == TState::Held && Overlapped == self->overlapped_) {
            self->state_ = TState::Cancelled;
            Overlapped->Internal = StatusCancelled;
            SetEvent(Overlapped->hEvent);
            return TRUE;
        }
    }
    return ::CancelIoEx(File, Overlapped);
}
