// The window's intake over a folder that may never end walking (under Wine, Z:\proc: entries come
// and go, links lead back into the tree and out to the whole file system). The folder is handed to
// the real window as a command-line argument would be; another thread prints the process's memory
// and the paths that the walk handed over every second, clicks Stop after SECONDS and prints how
// long the walk took to end, then closes the window and prints how long that took.
//
//   bench_endless FOLDER [SECONDS]
#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "UnitMain.h"
#include "UnitMainDesign.h"
#include "MainThread.h"

namespace {

double MiB(SIZE_T Bytes) {
    return double(Bytes) / (1024.0 * 1024.0);
}

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return counters;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_endless FOLDER [SECONDS]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const int seconds = argc > 2 ? _wtoi(argv[2]) : 30;

    OleInitialize(nullptr);
    auto form = TFormMain::Create({}, SW_SHOWNORMAL, false);
    for (int box : {IDC_CB_Size, IDC_CB_Ver, IDC_CB_Time})
        SendMessageW(GetDlgItem(form->Handle(), box), BM_SETCHECK, BST_UNCHECKED, 0);
    ProcessMessages();
    const PROCESS_MEMORY_COUNTERS start = Memory();
    std::printf("before the walk: committed %.1f MiB, working set %.1f MiB\n", MiB(start.PagefileUsage),
                MiB(start.WorkingSetSize));

    std::atomic<bool> walkEnded{false};
    std::atomic<ULONGLONG> stopTick{0};
    SIZE_T peakCommitted = start.PagefileUsage;
    std::thread sampler([&] {
        for (int s = 1; s <= seconds && !walkEnded; ++s) {
            for (int i = 0; i < 10 && !walkEnded; ++i)
                Sleep(100);
            const PROCESS_MEMORY_COUNTERS now = Memory();
            peakCommitted = std::max(peakCommitted, now.PagefileUsage);
            const int count = form->Jobs().QueuedCount();
            const int waiting = form->Jobs().WaitingCount();
            std::printf("%3d s: committed %7.1f MiB, working set %7.1f MiB, paths handed over %8d, waiting for the "
                        "job %6d\n",
                        s, MiB(now.PagefileUsage), MiB(now.WorkingSetSize), count, waiting);
            std::fflush(stdout);
        }
        if (!walkEnded) {
            stopTick = GetTickCount64();
            PostMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(IDC_Btn_Stop, BN_CLICKED), 0);
        }
    });
    const ULONGLONG walkStart = GetTickCount64();
    form->Intake().QueueCommandLine({folder});
    const ULONGLONG walkEnd = GetTickCount64();
    walkEnded = true;
    sampler.join();
    if (stopTick != 0)
        std::printf("Stop ended the walk after %llu ms\n", static_cast<unsigned long long>(walkEnd - stopTick));
    else
        std::printf("the walk ended by itself after %.1f s\n", double(walkEnd - walkStart) / 1000.0);
    std::printf("peak committed memory during the walk: %.1f MiB (%.1f MiB above the start)\n", MiB(peakCommitted),
                MiB(peakCommitted - start.PagefileUsage));

    const ULONGLONG closeStart = GetTickCount64();
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    std::printf("the close took %llu ms\n", static_cast<unsigned long long>(GetTickCount64() - closeStart));
    form.reset();
    OleUninitialize();
    return 0;
}
