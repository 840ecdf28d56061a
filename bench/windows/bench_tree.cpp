// A folder tree through the real window: the program's own start with the folder on its
// command line (walk, job, view), while another thread sends the window WM_NULL in a loop and
// notes the longest round trip. Prints the total time, files a second, the blocks the view
// holds, the process's own memory counters (peak working set, private bytes) beside the size of
// the view's text and the worst round trip against the idle one (the first, which waits for the
// window's own start, apart). The blocks are counted through the view's own search, so that the
// benchmark holds no copy of the text.
//   bench_tree FOLDER [EXPECTED_FILES]
// Needs a display (Xvfb under Wine).
#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchArgs.h"
#include "FileBlock.h"
#include "FolderWalk.h"
#include "RoundTripProbe.h"
#include "MainThread.h"
#include "UnitMain.h"
#include "UserLocale.h"
#include "Texts.h"

namespace {

using Clock = std::chrono::steady_clock;

// Occurrences of What in the view, found by EM_FINDTEXTEXW one after the other.
size_t CountInView(HWND View, const wchar_t* What) {
    size_t n = 0;
    FINDTEXTEXW find{};
    find.chrg = CHARRANGE{0, -1};
    find.lpstrText = What;
    while (SendMessageW(View, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&find)) >= 0) {
        ++n;
        find.chrg.cpMin = find.chrgText.cpMax;
    }
    return n;
}

// Whether the view's blocks are the walk's paths, each once, in the walk's order: the folder is
// walked again (the same listing the window's walk got) and each path's name line, break and all,
// must be the next name line in the view; then no name line may follow. Returns
// the paths checked; Mismatch gets the first path that broke the order.
size_t CheckWalkOrder(HWND View, const std::wstring& Folder, bool ShowPath, std::wstring& Mismatch) {
    struct TChecker : IWalkObserver {
        HWND View;
        bool ShowPath;
        LONG At = 0;
        size_t Checked = 0;
        std::wstring Mismatch;
        bool EntryListed() override { return Mismatch.empty(); }
        bool GoOn() const override { return Mismatch.empty(); }
        LONG Find(const std::wstring& What) const {
            FINDTEXTEXW find{};
            find.chrg = CHARRANGE{At, -1};
            find.lpstrText = What.c_str();
            if (SendMessageW(View, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&find)) < 0)
                return -1;
            return find.chrgText.cpMin;
        }
        void PathFound(const std::wstring& Path, uint32_t) override {
            if (!Mismatch.empty())
                return;
            // The whole line with its break (the view's search takes CR LF for a break), so that
            // a longer name that starts with this one does not pass for it.
            const LONG next = Find(Texts::FileNameLabel);
            if (next < 0 || Find(GetFileNameLine(Path, ShowPath)) != next) {
                Mismatch = Path;
                return;
            }
            At = next + 1;
            ++Checked;
        }
    } checker;
    checker.View = View;
    checker.ShowPath = ShowPath;
    WalkFolder(Folder, TWalkIo{}, checker);
    if (checker.Mismatch.empty() && checker.Find(Texts::FileNameLabel) >= 0)
        checker.Mismatch = L"(a name line after the walk's last path)";
    Mismatch = checker.Mismatch;
    return checker.Checked;
}

// The view's line count, asked from a thread of its own twice a second: how fast blocks came in
// early and late in the same job, whatever the machine's speed that day. It looks for the view
// from the start: the command line's walk runs inside the window's start, so the window may hold
// most of the blocks before its start returns.
class TLineSampler {
public:
    TLineSampler() : thread_([this] { Run(); }) {}
    ~TLineSampler() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Lines a second while the view's lines went from From to To shares of the final count.
    double Rate(double From, double To) const {
        if (samples_.empty())
            return 0;
        const double last = static_cast<double>(samples_.back().Lines);
        auto at = [&](double Share) {
            return std::find_if(samples_.begin(), samples_.end(),
                                [&](const TSample& S) { return static_cast<double>(S.Lines) >= Share * last; });
        };
        const auto a = at(From), b = at(To);
        if (a == samples_.end() || b == samples_.end() || b->Seconds <= a->Seconds)
            return 0;
        return static_cast<double>(b->Lines - a->Lines) / (b->Seconds - a->Seconds);
    }

private:
    struct TSample {
        double Seconds;
        LRESULT Lines;
    };
    void Run() {
        const auto start = Clock::now();
        while (!stop_) {
            if (!IsWindow(view_)) {
                const HWND form = FindWindowW(FormMainClassName, nullptr);
                view_ = form ? GetDlgItem(form, IDC_RichEdit1) : nullptr;
                if (!view_) {
                    Sleep(5);
                    continue;
                }
            }
            DWORD_PTR lines = 0;
            if (SendMessageTimeoutW(view_, EM_GETLINECOUNT, 0, 0, SMTO_NORMAL, 60000, &lines))
                samples_.push_back(
                    {std::chrono::duration<double>(Clock::now() - start).count(), static_cast<LRESULT>(lines)});
            Sleep(500);
        }
    }
    HWND view_ = nullptr;
    std::atomic<bool> stop_{false};
    std::vector<TSample> samples_;
    std::thread thread_;
};

// The process's processor time so far (user and kernel, all threads), in seconds: on a machine
// shared with other work it moves far less than the time on the clock.
double ProcessorSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& T) {
        return static_cast<double>((static_cast<uint64_t>(T.dwHighDateTime) << 32) | T.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

double MB(SIZE_T Bytes) {
    return static_cast<double>(Bytes) / 1048576.0;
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
    TLineSampler sampler;
    const auto start = Clock::now();
    const double startCpu = ProcessorSeconds();
    // Starts the walk and the job as the command line does.
    auto form = TFormMain::Create({folder}, SW_SHOWNORMAL, false);
    const HWND view = GetDlgItem(form->Handle(), IDC_RichEdit1);
    ProcessMessagesUntil([&] { return !form->JobRunning(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpuSeconds = ProcessorSeconds() - startCpu;
    const double busyWorst = pinger.TakeWorst();
    sampler.Stop();
    const long long busySlow = pinger.TakeSlow();
    const long long pings = pinger.Count();

    // The process's counters before anything of the benchmark's own.
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    form->Jobs().FlushResults();
    const double textMB = static_cast<double>(SendMessageW(view, WM_GETTEXTLENGTH, 0, 0)) * 2 / 1048576.0;
    const size_t blocks = CountInView(view, Texts::FileNameLabel);
    const size_t errors = CountInView(view, Texts::OpenFailedLabel);
    std::wstring outOfOrder;
    const auto orderStart = Clock::now();
    const size_t inOrder =
        CheckWalkOrder(view, folder, IsDlgButtonChecked(form->Handle(), IDC_CB_Path) == BST_CHECKED, outOfOrder);
    const double orderSeconds = std::chrono::duration<double>(Clock::now() - orderStart).count();
    // Idle round trips of the same window: the baseline. What the counting above kept waiting
    // is not part of it: the round trip it held up ends once messages flow again, so the
    // worst is reset only after that.
    ProcessMessagesUntil([t = Clock::now()] { return Clock::now() - t > std::chrono::milliseconds(300); });
    pinger.TakeWorst();
    pinger.TakeSlow();
    ProcessMessagesUntil([t = Clock::now()] { return Clock::now() - t > std::chrono::seconds(2); });
    const double idleWorst = pinger.TakeWorst();

    std::printf("tree                  %ls\n", folder.c_str());
    std::printf("blocks in the view    %zu (error blocks %zu%s)\n", blocks, errors,
                expected < 0                                 ? ""
                : static_cast<long long>(blocks) == expected ? ", as many as files"
                                                             : ", NOT as many as files");
    if (outOfOrder.empty())
        std::printf("walk order            every one of the walk's %zu paths has the next name line, none repeated, "
                    "nothing after (checked in %.1f s)\n",
                    inOrder, orderSeconds);
    else
        std::printf("walk order            NOT KEPT: %zu paths in order, then %ls\n", inOrder, outOfOrder.c_str());
    std::printf("walk and job          %.1f s, %.0f files a second\n", seconds, static_cast<double>(blocks) / seconds);
    std::printf("processor time        %.1f s, %.3f ms a file (the process's threads; the machine's load moves it "
                "less than the clock)\n",
                cpuSeconds, blocks ? cpuSeconds * 1000 / static_cast<double>(blocks) : 0.0);
    const double early = sampler.Rate(0.05, 0.25), late = sampler.Rate(0.75, 0.95);
    std::printf(
        "view lines a second   %.0f from 5%% to 25%% of the blocks, %.0f from 75%% to 95%% (late / early %.2f)\n",
        early, late, early > 0 ? late / early : 0.0);
    const double goal = 1.5 * textMB + 64;
    std::printf("view text             %.1f MB as UTF-16\n", textMB);
    std::printf("peak working set      %.1f MB (goal 1.5 x text + 64 MB = %.1f MB, ratio %.2f; %.2f x text)\n",
                MB(pmc.PeakWorkingSetSize), goal, MB(pmc.PeakWorkingSetSize) / goal,
                textMB > 0 ? MB(pmc.PeakWorkingSetSize) / textMB : 0.0);
    // The commit charge is the private bytes (Wine leaves PrivateUsage at 0 but counts this).
    std::printf("private bytes         %.1f MB now, peak %.1f MB; working set now %.1f MB\n", MB(pmc.PagefileUsage),
                MB(pmc.PeakPagefileUsage), MB(pmc.WorkingSetSize));
    std::printf("worst round trip      %.1f ms during walk and job (%lld sent, %lld over 100 ms), idle %.1f ms "
                "(baseline), ratio %.1f (goal 100 ms); the window's start answered the first after %.1f ms\n",
                busyWorst, pings, busySlow, idleWorst, idleWorst > 0 ? busyWorst / idleWorst : 0.0, pinger.FirstMs());
    std::fflush(stdout);
    form.reset();
    OleUninitialize();
    return 0;
}
