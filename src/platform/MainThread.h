// Hand-offs to the main thread: a worker asks the main thread to run a procedure and waits
// until it has run. The main thread serves them whenever it dispatches messages, also inside
// modal loops (dialogs, message boxes) and while it pumps messages waiting for a job to end.
#pragma once

#include <functional>

// Call on the thread that runs the windows, before any worker hands work to it; later calls
// only answer. False, with the system's code in GetLastError, when the window that receives
// the hand-offs cannot be made: the program cannot run its jobs and must not start them.
bool InitMainThread();
bool IsMainThread();

// Runs Proc on the main thread and returns when it has run. Called on the main thread, it runs
// Proc at once. An exception thrown by Proc is rethrown in the caller. Called on another thread
// before InitMainThread has succeeded, it throws std::logic_error and never runs Proc.
void Synchronize(const std::function<void()>& Proc);

// Dispatches every message waiting for the calling thread, hand-offs included. A WM_QUIT
// stops it and is posted again.
void ProcessMessages();

// Pumps messages until Done returns true. A WM_QUIT that arrives meanwhile does not end the
// wait; it is posted again afterwards, so the outer loop still sees it.
void ProcessMessagesUntil(const std::function<bool()>& Done);
