// Reads that never end by themselves, as from a stalled share or device, for the hash job's I/O
// seam (THashJobIo). From its FirstStalled-th read on, the job reads from a pipe that nobody
// writes to: the read stays pending until the job cancels it, or, when the stand-in ignores
// cancels as some drivers do, until Release writes into the pipe. Earlier reads read the file.
// A job that never ends its read must fail its test, not hang it: SafetyMs after the first
// stall the stand-in starts giving every pending read bytes, until it goes.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

#include "HashJob.h"
#include "ScopedHandle.h"

class TStalledRead {
public:
    enum class TCancel { Honoured, Ignored };

    explicit TStalledRead(TCancel Cancel = TCancel::Honoured, int FirstStalled = 1, DWORD SafetyMs = 5000);
    ~TStalledRead();
    TStalledRead(const TStalledRead&) = delete;
    TStalledRead& operator=(const TStalledRead&) = delete;

    // Points Io's reads and cancels at this stand-in; one stand-in at a time in a process.
    void Install(THashJobIo& Io);
    // Set once a read is pending.
    HANDLE Stalled() const { return stalled_.Get(); }
    bool WaitUntilStalled(DWORD TimeoutMs) const { return WaitForSingleObject(Stalled(), TimeoutMs) == WAIT_OBJECT_0; }
    // Cancels the job asked for.
    int Cancels() const { return cancels_; }
    // Ends a pending read by giving it bytes; false when the pipe would not take them.
    bool Release();

private:
    static BOOL WINAPI ReadFile(HANDLE File, LPVOID Buffer, DWORD Size, LPDWORD Read, LPOVERLAPPED Overlapped);
    static BOOL WINAPI CancelIoEx(HANDLE File, LPOVERLAPPED Overlapped);

    const TCancel cancel_;
    const int firstStalled_;
    std::atomic<int> reads_{0};
    std::atomic<int> cancels_{0};
    TFileHandle server_, client_;
    TEventHandle stalled_;
    TEventHandle stop_;
    std::thread safety_;
};
