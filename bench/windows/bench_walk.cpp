// What the folder walk costs against the platform's own listing of the same tree: a bare loop
// that only lists every folder (FindFirstFileExW, recursively, paths built, nothing else) and the
// real window's walk (AddFolder, with its pumping, link tests and loop guard). Meanwhile another
// thread sends the window a message every few milliseconds and the worst wait for an answer is
// printed. Needs a display (Xvfb under Wine).
//
//   bench_walk FOLDER [FILES]
//
// FOLDER is made with FILES empty files (default 10,000) in folders of 100 when it does not exist.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchArgs.h"
#include "MainThread.h"
#include "UnitMain.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

void MakeTree(const std::wstring& Folder, int Files) {
    CreateDirectoryW(Folder.c_str(), nullptr);
    for (int i = 0; i < Files; ++i) {
        const std::wstring sub = Folder + L"\\d" + std::to_wstring(i / 100);
        if (i % 100 == 0)
            CreateDirectoryW(sub.c_str(), nullptr);
        HANDLE file = CreateFileW((sub + L"\\f" + std::to_wstring(i) + L".bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
}

// The platform floor: every folder listed once, every path built, nothing asked again.
void BareWalk(const std::wstring& Folder, std::vector<std::wstring>& Paths) {
    WIN32_FIND_DATAW entry;
    HANDLE find =
        FindFirstFileExW((Folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> folders;
    do {
        if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0)
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(Folder + L"\\" + entry.cFileName);
        else
            Paths.push_back(Folder + L"\\" + entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    for (const std::wstring& folder : folders)
        BareWalk(folder, Paths);
}

// Sends the window a message every 5 ms while running and keeps the longest round trip.
class TResponseProbe {
public:
    explicit TResponseProbe(HWND Wnd)
        : thread_([this, Wnd] {
              while (!stop_) {
                  const auto start = Clock::now();
                  DWORD_PTR result = 0;
                  SendMessageTimeoutW(Wnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
                  worst_ = std::max(worst_.load(), Seconds(start));
                  Sleep(5);
              }
              done_ = true;
          }) {}
    // Called on the window's thread, which answers the last message while the probe ends.
    double Stop() {
        stop_ = true;
        while (!done_)
            ProcessMessages();
        thread_.join();
        return worst_;
    }

private:
    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<double> worst_{0};
    std::thread thread_;
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    const auto args = FolderAndNumber(argc, argv, "bench_walk FOLDER [FILES]", 10000);
    if (!args)
        return 2;
    const std::wstring folder = args->Folder;
    const int files = static_cast<int>(args->Number);
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        MakeTree(folder, files);

    OleInitialize(nullptr);
    auto form = TFormMain::Create({}, SW_SHOWNORMAL, false);
    ProcessMessages();

    double bestBare = 1e9, bestWalk = 1e9, worstAnswer = 0;
    size_t bareCount = 0, walkCount = 0;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::wstring> paths;
        auto start = Clock::now();
        BareWalk(folder, paths);
        bestBare = std::min(bestBare, Seconds(start));
        bareCount = paths.size();

        // Each walk appends to the window's list.
        const size_t before = form->Jobs().Queued().size();
        TResponseProbe probe(form->Handle());
        start = Clock::now();
        form->Intake().AddFolder(folder);
        bestWalk = std::min(bestWalk, Seconds(start));
        worstAnswer = std::max(worstAnswer, probe.Stop());
        walkCount = form->Jobs().Queued().size() - before;
    }
    std::printf("bare listing: %zu files in %.3f s (%.0f files/s)\n", bareCount, bestBare, bareCount / bestBare);
    std::printf("window's walk: %zu files in %.3f s (%.0f files/s), %.2fx the bare listing's time\n", walkCount,
                bestWalk, walkCount / bestWalk, bestWalk / bestBare);
    std::printf("longest wait for the window to answer during the walks: %.1f ms\n", worstAnswer * 1000.0);
    form.reset();
    OleUninitialize();
    return 0;
}
