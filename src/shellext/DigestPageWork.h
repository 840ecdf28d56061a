// The page's digests: the program's own hash job over the listed files, run on a thread of the
// DLL's own, never on Explorer's. The settings (which digests, which case) are read there too.
//
// The work reaches its page only by posting one message to it when something new is there; the
// page takes the news itself (Take). Cancel returns at once: the work stops its read at once and
// ends by itself. The thread holds a reference to the DLL and a module lock until it has ended,
// so DllCanUnloadNow says no and the DLL stays mapped while any of its code still runs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ChecksumTypes.h"
#include "CriticalSection.h"
#include "FileBlock.h"
#include "HashJob.h"
#include "ShellExtModule.h"
#include "StringList.h"

struct TPageFile {
    TFileRecord Record;
    std::wstring Block;
};

// What came since the last Take.
struct TPageNews {
    std::vector<TPageFile> Files;
    std::vector<std::wstring> Texts; // blocks of no one file (a failure of the whole job)
    int Progress = 0;
    bool OptionsKnown = false;
    THashOptions Options;
    bool Ended = false;
};

// The options of the page's job: the digests and the case the window's settings hold (the INI
// file at IniPath when there is one, else the registry), the file's name and size around them.
THashOptions LoadPageOptions(const std::wstring& IniPath);

class TDigestPageWork final : private IHashJobHost, public std::enable_shared_from_this<TDigestPageWork> {
    struct TCreateKey {
        explicit TCreateKey() = default;
    };

public:
    TDigestPageWork(TCreateKey, std::vector<std::wstring> Paths, std::wstring IniPath, HWND Notify, UINT Message);

    // Starts the work's thread; false when no thread could be started (the page says so).
    static std::shared_ptr<TDigestPageWork> Start(std::vector<std::wstring> Paths, std::wstring IniPath, HWND Notify,
                                                  UINT Message);
    TPageNews Take();
    // Stops the job and posts nothing from then on.
    void Cancel();

private:
    static DWORD WINAPI ThreadMain(void* Parameter);
    void Run();
    void Post();

    // IHashJobHost, called on the job's threads.
    void SynchronizeResult(const std::wstring& Result) override;
    void SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) override;
    void SynchronizeProgress(int Position) override;
    bool SynchronizeJobEnd(int FileCountSeen, bool MayContinue) override;
    void SynchronizeJobFailure(std::exception_ptr Failure) override;

    TModuleLock lock_;
    const std::vector<std::wstring> paths_;
    const std::wstring iniPath_;
    const UINT message_;

    TCriticalSection guard_; // guards everything below
    HWND notify_;
    bool posted_ = false; // a message is on its way and not taken yet
    bool canceled_ = false;
    TTaskPtr task_;
    TPageNews news_;
};
