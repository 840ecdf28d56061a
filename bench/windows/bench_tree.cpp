// A folder tree through the real window: the program's own start with the folder on its
// command line (walk, job, view), while another thread sends the window WM_NULL in a loop and
// notes the longest round trip. Prints the total time, files a second, the blocks the view
// holds, the peak working set and the worst round trip against the idle one.
//   bench_tree FOLDER [EXPECTED_FILES]
// Needs a display (Xvfb under Wine).
#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "BenchArgs.h"
#include "RoundTripProbe.h"
#include "MainThread.h"
#include "UnitMain.h"
#include "Utils.h"
#include "Texts.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t CountOf(const std::wstring& Text, const std::wstring& What) {
    size_t n = 0;
    for (size_t at = Text.find(What); at != std::wstring::npos; at = Text.find(What, at + What.size()))
        ++n;
    return n;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const auto args = FolderAndNumber(argc, argv, "bench_tree FOLDER [EXPECTED_FILES]", -1);
    if (!args)
        return 2;
    const std::wstring folder = args->Folder;
    const long long expected = args->Number;
    OleInitialize(nullptr);
    LoadFormatSettings();
    if (!InitMainThread()) {
        std::fprintf(stderr, "bench_tree: no main-thread hand-off window\n");
        return 1;
    }

    TRoundTripProbe pinger([] { return FindWindowW(FormMainClassName, nullptr); });
    const auto start = Clock::now();
    // Starts the walk and the job as the command line does.
    auto form = TFormMain::Create({folder}, SW_SHOWNORMAL, false);
    ProcessMessagesUntil([&] { return !form->JobRunning(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double busyWorst = pinger.TakeWorst();
    const long long busySlow = pinger.TakeSlow();
    const long long pings = pinger.Count();

    const std::wstring text = form->ResultText();
    const size_t blocks = CountOf(text, Texts::FileNameLabel);
    const size_t errors = CountOf(text, Texts::OpenFailedLabel);
    // Idle round trips of the same window: the baseline. What the copy of the text above kept
    // waiting is not part of it.
    pinger.TakeWorst();
    pinger.TakeSlow();
    ProcessMessagesUntil([t = Clock::now()] { return Clock::now() - t > std::chrono::seconds(2); });
    const double idleWorst = pinger.TakeWorst();
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);

    std::printf("tree                  %ls\n", folder.c_str());
    std::printf("blocks in the view    %zu (error blocks %zu%s)\n", blocks, errors,
                expected < 0                                 ? ""
                : static_cast<long long>(blocks) == expected ? ", as many as files"
                                                             : ", NOT as many as files");
    std::printf("walk and job          %.1f s, %.0f files a second\n", seconds, static_cast<double>(blocks) / seconds);
    std::printf("peak working set      %.1f MB (text %.1f MB as UTF-16)\n",
                static_cast<double>(pmc.PeakWorkingSetSize) / 1048576.0,
                static_cast<double>(text.size()) * 2 / 1048576.0);
    std::printf("worst round trip      %.1f ms during walk and job (%lld sent, %lld over 100 ms), idle %.1f ms "
                "(baseline), ratio %.1f (goal 100 ms)\n",
                busyWorst, pings, busySlow, idleWorst, idleWorst > 0 ? busyWorst / idleWorst : 0.0);
    std::fflush(stdout);
    form.reset();
    OleUninitialize();
    return 0;
}
