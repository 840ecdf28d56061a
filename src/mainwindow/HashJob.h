// The hash job: works through FileList on a pool thread and reaches the window only through
// IHashJobHost, so that tests and benchmarks drive the real job without a window.
#pragma once

#include <string>

#include "mainwindow/CriticalSection.h"
#include "mainwindow/StringList.h"

// The ten option check boxes as the job sees them.
struct THashOptions {
    bool MD5 = true, SHA1 = true, SHA256 = true, CRC32 = true;
    bool Path = true, Size = true, Ver = true, Time = true, CalcTime = false, Upcase = false;
};

// What the job needs from the window. Every call except ReadOptions is carried out on the main
// thread while the job waits; a call made on the main thread runs at once.
class IHashJobHost {
public:
    virtual ~IHashJobHost() = default;
    // The option states; the job copies the algorithms once and reads the line options per file.
    virtual THashOptions ReadOptions() = 0;
    virtual void SynchronizeResult(const std::wstring& Result) = 0;
    virtual void SynchronizeProgress(int Position) = 0;
    // The job's end step, one main-thread step. When MayContinue is true (the job was neither
    // cancelled nor failed) and FileList has grown beyond FileCountSeen, the host returns true
    // and the job takes the new paths up. Otherwise the host runs EnableControls, clears
    // HashTask and returns false; the job then ends.
    virtual bool SynchronizeJobEnd(int FileCountSeen, bool MayContinue) = 0;
};
