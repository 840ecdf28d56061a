// One read of the hash job held back until the test lets it go, for tests that need a job to be
// running while something else happens (a drop, a walk, Browse, Stop, a close), however fast the
// machine. The FirstHeld-th read after Install is not started: the stand-in reports it pending
// and leaves its event unset. Resume starts it for real, so the job goes on as if the read had
// only been slow; the job's own cancel (Stop, the window's close) ends it as a cancelled read.
// Every other read, and every cancel of another read, is the platform's. With several files in
// flight the job's reads come in no fixed order: a test over several files names the file whose
// first read is held instead of counting reads.
// A held read that is neither resumed nor cancelled is resumed SafetyMs after it was held, so
// that a job that never lets go of it fails its test instead of hanging it.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "HashJob.h"
#include "ScopedHandle.h"

class THeldRead {
public:
    explicit THeldRead(int FirstHeld = 1, DWORD SafetyMs = 20000);
    // Holds the first read of the file whose name (the last part of its path) is FileName.
    explicit THeldRead(std::wstring FileName, DWORD SafetyMs = 20000);
    ~THeldRead();
    THeldRead(const THeldRead&) = delete;
    THeldRead& operator=(const THeldRead&) = delete;

    // Points Io's reads and cancels at this stand-in; one stand-in at a time in a process.
    void Install(THashJobIo& Io);
    // Pumps the thread's messages (the job's start needs them) until the read is held; false
    // when TimeoutMs passed first.
    bool WaitUntilHeld(DWORD TimeoutMs = 20000) const;
    // Starts the held read for real; nothing when none is held any more.
    void Resume();
    // True once the job cancelled the held read.
    bool Cancelled() const;

private:
    THeldRead(int FirstHeld, std::wstring FileName, DWORD SafetyMs);
    enum class TState { Waiting, Held, Resumed, Cancelled };
    static BOOL WINAPI ReadFile(HANDLE File, LPVOID Buffer, DWORD Size, LPDWORD Read, LPOVERLAPPED Overlapped);
    static BOOL WINAPI CancelIoEx(HANDLE File, LPOVERLAPPED Overlapped);

    // True when this read is the one to hold.
    bool Holds(HANDLE File);

    const int firstHeld_;
    const std::wstring fileName_; // empty: the firstHeld_-th read is held
    std::atomic<int> reads_{0};
    mutable std::mutex lock_;
    TState state_ = TState::Waiting; // under lock_
    HANDLE file_ = nullptr;          // the held read, under lock_
    LPVOID buffer_ = nullptr;
    DWORD size_ = 0;
    LPOVERLAPPED overlapped_ = nullptr;
    TEventHandle held_;
    TEventHandle stop_;
    std::thread safety_;
};
