// The program as the local server of the Explorer verb's drop target: COM starts it with
// "-Embedding", Explorer creates the drop target and drops the whole selection on it, and the
// program opens one window whose job takes the items in Explorer's order.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// How long a start by COM waits for its drop before it ends without a window.
constexpr DWORD VerbDropWaitMs = 60000;

// Registers the drop target's class object for one use (a later invocation starts a new process,
// so each selection gets a window of its own), pumps the thread's messages until a drop came or
// WaitMs passed, and revokes the registration. Returns the dropped paths in their order; empty
// when no drop came (or it held no file system item). Call on a thread in a single-threaded
// apartment.
std::vector<std::wstring> ReceiveVerbDrop(DWORD WaitMs = VerbDropWaitMs);
