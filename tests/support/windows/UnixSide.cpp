#include "support/windows/UnixSide.h"

#include <windows.h>

#include <atomic>

namespace {

using TUnixFileName = char*(CDECL*)(const wchar_t*);

TUnixFileName UnixFileNameProc() {
    // Through the generic function type: the exported address has the signature above.
    return reinterpret_cast<TUnixFileName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

} // namespace

bool UnderWine() {
    return UnixFileNameProc() != nullptr;
}

std::string UnixPath(const std::wstring& WindowsPath) {
    const TUnixFileName proc = UnixFileNameProc();
    char* name = proc ? proc(WindowsPath.c_str()) : nullptr;
    if (!name)
        return {};
    std::string path(name);
    HeapFree(GetProcessHeap(), 0, name); // Wine allocates it on the process heap
    return path;
}

bool RunUnixScript(const std::string& Script, unsigned TimeoutMs) {
    // Wine starts a Unix program without a process handle to wait on: the script marks its end
    // by creating a file, which is waited for.
    static std::atomic<unsigned> serial{0};
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring done = std::wstring(temp) + L"veskar-unix-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(serial++) + L".done";
    const std::string doneUnix = UnixPath(done);
    if (doneUnix.empty())
        return false;
    const std::string script = Script + "; touch '" + doneUnix + "'";
    std::wstring wide(script.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, script.data(), static_cast<int>(script.size()),
                                                        wide.data(), static_cast<int>(wide.size()))));
    std::wstring commandLine = L"/bin/sh -c \"" + wide + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    while (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > end)
            return false;
        Sleep(20);
    }
    DeleteFileW(done.c_str());
    return true;
}

TUnixTreeRemoval::~TUnixTreeRemoval() {
    if (!unixPath_.empty())
        RunUnixScript("rm -rf '" + unixPath_ + "'");
}
