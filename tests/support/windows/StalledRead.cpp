/*
 * Diverts a job's reads from its file to a named pipe that stays empty, so they remain pending.
 * The hooks put into the job's I/O table are static and find their instance through one
 * process-wide pointer. The first diverted read sets an event, which starts the safety thread's
 * countdown to feeding the pipe.
 */
#include "support/windows/StalledRead.h"

#include <string>

namespace {

std::atomic<TStalledRead*> Current{nullptr};
std::atomic<unsigned> Serial{0};

} // namespace

TStalledRead::TStalledRead(TCancel Cancel, int FirstStalled, DWORD SafetyMs)
    : cancel_(Cancel), firstStalled_(FirstStalled), stalled_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    const std::wstring name =
        L"\\\\.\\pipe\\veskar-stalled-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(Serial++);
    server_.Reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr));
    // Overlapped, so a read on the empty pipe returns as pending instead of blocking the job's
    // thread.
    client_.Reset(CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    safety_ = std::thread([this, SafetyMs] {
        const HANDLE stalledOrStop[] = {stalled_.Get(), stop_.Get()};
        if (WaitForMultipleObjects(2, stalledOrStop, FALSE, INFINITE) != WAIT_OBJECT_0)
            return;
        if (WaitForSingleObject(stop_.Get(), SafetyMs) != WAIT_TIMEOUT)
            return;
        // Repeated because the job may issue another read after each one that gets bytes.
        do
            Release();
        while (WaitForSingleObject(stop_.Get(), 100) == WAIT_TIMEOUT);
    });
}

TStalledRead::~TStalledRead() {
    // Manual-reset, so it ends whichever wait the thread is in; the join must precede the closing
    // of the handles it uses.
    SetEvent(stop_.Get());
    safety_.join();
    TStalledRead* self = this;
    Current.compare_exchange_strong(self, nullptr);
}

void TStalledRead::Install(THashJobIo& Io) {
    Current = this;
    Io.ReadFile = &TStalledRead::ReadFile;
    Io.CancelIoEx = &TStalledRead::CancelIoEx;
}

bool TStalledRead::Release() {
    const char bytes[] = "late";
    DWORD written = 0;
    return WriteFile(server_.Get(), bytes, sizeof bytes - 1, &written, nullptr) && written == sizeof bytes - 1;
}

BOOL WINAPI TStalledRead::ReadFile(HANDLE File, LPVOID Buffer, DWORD Size, LPDWORD Read, LPOVERLAPPED Overlapped) {
    TStalledRead* self = Current;
    // With FirstStalled 3, counts 1 and 2 read the file and count 3 stalls.
    if (!self || ++self->reads_ < self->firstStalled_)
        return ::ReadFile(File, Buffer, Size, Read, Overlapped);
    const BOOL result = ::ReadFile(self->client_.Get(), Buffer, Size, Read, Overlapped);
    // Saved because SetEvent may overwrite the ERROR_IO_PENDING the caller checks for.
    const DWORD code = GetLastError();
    SetEvent(self->stalled_.Get());
    SetLastError(code);
    return result;
}

BOOL WINAPI TStalledRead::CancelIoEx(HANDLE File, LPOVERLAPPED Overlapped) {
    TStalledRead* self = Current;
    if (!self)
        return ::CancelIoEx(File, Overlapped);
    ++self->cancels_;
    if (self->cancel_ == TCancel::Ignored)
        return TRUE;
    // The stalled read is pending on the pipe's handle, not on File.
    return ::CancelIoEx(self->client_.Get(), Overlapped);
}
