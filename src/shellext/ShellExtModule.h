// The shell extension DLL's module: its instance and the count of its live objects and locks,
// the one thing its objects share, so that DllCanUnloadNow says when Explorer may unload it.
#pragma once

#include <windows.h>

HINSTANCE ShellExtInstance();
// Objects, server locks and running work of the DLL.
long ShellExtLockCount();

// Counts one live object (or running work) of the DLL for as long as it lives.
class TModuleLock {
public:
    TModuleLock();
    ~TModuleLock();
    TModuleLock(const TModuleLock&);
    TModuleLock& operator=(const TModuleLock&) = default;
};
