// What the result view costs for a job of many files. A worker thread hands report blocks of
// the usual size (~330 characters) to the real window through SynchronizeResult, as the job
// does, at a given rate, while the main thread runs the window's messages and another thread
// sends it WM_NULL in a loop and notes the longest round trip. Printed:
//   - the main thread's time per block for the view's first and last thousand blocks,
//   - the peak working set against the text's UTF-16 size,
//   - Find of a digest near the end and Clear of the whole view,
//   - the worst round trip before (idle, the baseline) and during the appends.
// With "richedit N" as well, the same blocks go into a bare rich edit control and into our view,
// N of each, for the memory and Clear figures of both (keep N small: the rich edit takes
// minutes to clear a few thousand blocks).
// With "delete LINES..." instead: for each size, a view of that many lines of files' blocks (each
// with its record, as a job hands them over) and the context menu's "删除" of one whole block in
// its middle, five times with the block just above the window (where selecting it from the view's
// end scrolls the window to) and five times with the block at the window's top: the time of each,
// the bytes the program asked for during it (every operator new of the process counted), the
// private bytes' peak before and after, and the records left (one fewer each time).
//   bench_view [BLOCKS [BLOCKS_PER_SECOND]] [richedit N]
//   bench_view delete LINES...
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
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "RoundTripProbe.h"
#include "FileBlock.h"
#include "MainThread.h"
#include "ResultView.h"
#include "ResultViewContent.h"
#include "ReplacedAllocation.h"
#include "Texts.h"
#include "UnitMain.h"
#include "UnitMainDesign.h"

// Every allocation of the process is counted while the "删除" benchmark measures one deletion.
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<uint64_t> allocatedBytes{0}, allocations{0};

bool CountAllocation(std::size_t Size) {
    if (countAllocations.load(std::memory_order_relaxed)) {
        allocatedBytes += Size;
        ++allocations;
    }
    return true;
}
} // namespace

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

std::wstring Hex(uint64_t Seed, int Digits) {
    std::wstring out;
    for (int i = 0; i < Digits; ++i) {
        Seed ^= Seed >> 31;
        Seed *= 0x9E3779B97F4A7C15ull;
        out += L"0123456789abcdef"[(Seed >> 60) & 15];
    }
    return out;
}

// A block as the job writes it for a 4 KiB file: every digest differs from block to block.
std::wstring Block(int Index) {
    const auto seed = static_cast<uint64_t>(Index) + 1;
    return Texts::FileNameLabel + (L"C:\\Users\\someone\\Documents\\project\\src\\module" + std::to_wstring(Index)) +
           L".cpp\r\n" + Texts::FileSizeLabel + Texts::FileSizeText(L"4.00 KB", L"4,096") + L"\r\n" +
           Texts::FileTimeLabel + L"2026年12月16日，02:31:13\r\nMD5: " + Hex(seed, 32) + L"\r\nSHA1: " +
           Hex(seed * 3, 40) + L"\r\nSHA256: " + Hex(seed * 5, 64) + L"\r\nCRC32: " + Hex(seed * 7, 8) + L"\r\n";
}

constexpr int LinesPerBlock = 8; // seven lines and the empty one after them

double WorkingSetMB(bool Peak) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<double>(Peak ? pmc.PeakWorkingSetSize : pmc.WorkingSetSize) / 1048576.0;
}

// The peak commit charge: the private bytes (Wine leaves PrivateUsage at 0 but counts this).
double PeakPrivateMB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<double>(pmc.PeakPagefileUsage) / 1048576.0;
}

// The main thread's own loop: dispatches messages and charges the time of every dispatch that
// appended blocks to the blocks it appended.
struct TAppendCost {
    double FirstMs = 0, LastMs = 0;
    int FirstBlocks = 0, LastBlocks = 0;
};

void RunMessagesUntil(HWND View, const std::atomic<bool>& Done, int Count, TAppendCost& Cost) {
    auto blocksInView = [View] {
        return static_cast<int>(SendMessageW(View, EM_GETLINECOUNT, 0, 0) - 1) / LinesPerBlock;
    };
    for (;;) {
        const bool last = Done.load();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const int before = blocksInView();
            const auto start = Clock::now();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            const double ms = Ms(Clock::now() - start);
            const int after = blocksInView();
            for (int b = before; b < after; ++b) {
                const double share = ms / (after - before);
                if (b < 1000) {
                    Cost.FirstMs += share;
                    ++Cost.FirstBlocks;
                } else if (b >= Count - 1000) {
                    Cost.LastMs += share;
                    ++Cost.LastBlocks;
                }
            }
        }
        if (last)
            return;
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// Memory and Clear of Count blocks in a bare rich edit control (the earlier view) and in ours,
// appended on this thread one block at a time.
void CompareWithRichEdit(int Count) {
    LoadLibraryW(L"Msftedit.dll");
    RegisterResultViewClass(GetModuleHandleW(nullptr));
    struct TKind {
        const char* Name;
        const wchar_t* Class;
        bool RichEdit;
    } const kinds[] = {{"rich edit", MSFTEDIT_CLASS, true}, {"our view", ResultViewClassName, false}};
    for (const TKind& kind : kinds) {
        HWND wnd =
            CreateWindowExW(WS_EX_CLIENTEDGE, kind.Class, L"",
                            WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY, 0,
                            0, 500, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (kind.RichEdit)
            SendMessageW(wnd, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
        ProcessMessages();
        const double before = WorkingSetMB(false);
        const auto start = Clock::now();
        for (int i = 0; i < Count; ++i) {
            const std::wstring text = Block(i) + L"\r\n";
            if (kind.RichEdit) {
                CHARRANGE end{-1, -1};
                SendMessageW(wnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
                SendMessageW(wnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
            } else {
                ResultViewAddLines(wnd, Block(i));
            }
            SendMessageW(wnd, WM_VSCROLL, SB_BOTTOM, 0);
            ProcessMessages();
        }
        const double appendS = std::chrono::duration<double>(Clock::now() - start).count();
        const double grown = WorkingSetMB(false) - before;
        const auto clearStart = Clock::now();
        SetWindowTextW(wnd, L"");
        UpdateWindow(wnd);
        const double clearMs = Ms(Clock::now() - clearStart);
        std::printf("%-9s %6d blocks: appended in %7.2f s, working set +%8.1f MB (%6.1f KB a "
                    "block), Clear %9.1f ms\n",
                    kind.Name, Count, appendS, grown, grown * 1024.0 / Count, clearMs);
        std::fflush(stdout);
        DestroyWindow(wnd);
        ProcessMessages();
    }
}

// A file's record as the job makes it for Block(Index)'s file: every digest differs.
TFileRecord FileRecord(int Index) {
    const auto seed = static_cast<uint64_t>(Index) + 1;
    TFileRecord r;
    r.Path = r.ListedPath = L"C:\\Users\\someone\\Documents\\project\\src\\module" + std::to_wstring(Index) + L".cpp";
    r.Size = 4096;
    r.Modified = TLocalTime{2026, 12, 16, 2, 31, 13};
    r.Digests[static_cast<size_t>(TChecksumAlgorithm::MD5)] = Hex(seed, 32);
    r.Digests[static_cast<size_t>(TChecksumAlgorithm::SHA1)] = Hex(seed * 3, 40);
    r.Digests[static_cast<size_t>(TChecksumAlgorithm::SHA256)] = Hex(seed * 5, 64);
    r.Digests[static_cast<size_t>(TChecksumAlgorithm::CRC32)] = Hex(seed * 7, 8);
    return r;
}

std::wstring ShortSize(int64_t) {
    return L"4.00 KB";
}

// Where the name line of block Index starts in the view.
LONG NameLineAt(HWND View, int Index) {
    const std::wstring name = Texts::FileNameLabel + FileRecord(Index).Path + L"\r";
    FINDTEXTW find{};
    find.chrg = CHARRANGE{0, -1};
    find.lpstrText = name.c_str();
    return static_cast<LONG>(SendMessageW(View, EM_FINDTEXTW, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&find)));
}

// Fills the view with the blocks of Lines / LinesPerBlock files (at least one), each with its
// record, handed over from a thread of their own as a job hands them over while this thread runs
// the window's messages; returns the blocks.
int FillWithFiles(TFormMain& Form, HWND View, int Lines) {
    const int blocks = std::max(1, Lines / LinesPerBlock);
    std::atomic<bool> done{false};
    std::thread job([&] {
        const THashOptions options; // as the job's blocks below are written
        for (int i = 0; i < blocks; ++i) {
            const TFileRecord record = FileRecord(i);
            Form.Jobs().SynchronizeFile(record, FileBlock(record, options, &ShortSize));
        }
        done = true;
        PostMessageW(Form.Handle(), WM_NULL, 0, 0);
    });
    ProcessMessagesUntil([&] { return done.load(); });
    job.join();
    Form.Jobs().FlushResults();
    UpdateWindow(View);
    return blocks;
}

// The view's store alone (text, kinds, owners and records, no window): the same blocks, and the
// same deletions as MeasureDelete's, each timed.
void MeasureStoreDelete(int Blocks) {
    TViewContent content;
    std::vector<size_t> starts;
    const THashOptions options;
    for (int i = 0; i < Blocks; ++i) {
        const TFileRecord record = FileRecord(i);
        starts.push_back(content.Text().Size());
        if (!content.AddFile(record, FileBlock(record, options, &ShortSize), options)) {
            std::printf("  store: no memory after %d blocks\n", i);
            return;
        }
    }
    std::vector<double> times;
    size_t gone = 0; // the text of the blocks before this one that went
    for (int k = 0; k < 5 && Blocks > 1; ++k) {
        const auto index = static_cast<size_t>(std::min(Blocks - 2, Blocks / 2 + k));
        const size_t from = starts[index] - gone, to = starts[index + 1] - gone;
        const auto start = Clock::now();
        content.Erase(from, to);
        times.push_back(Ms(Clock::now() - start));
        gone += to - from;
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        std::printf("  the store alone (%d blocks): median %.4f ms, worst %.4f ms, records %zu\n", Blocks,
                    times[times.size() / 2], times.back(), content.Records().size());
    std::fflush(stdout);
}

// A view of at most this many blocks is filled again after each deletion, so that each one
// deletes the same block of the same view.
constexpr int SmallViewBlocks = 10;

void MeasureDelete(int Lines) {
    auto form = TFormMain::Create({}, SW_SHOWNORMAL, false);
    const HWND view = GetDlgItem(form->Handle(), IDC_RichEdit1);
    SetWindowTextW(view, L"");
    EnableWindow(view, TRUE);
    ProcessMessages();
    const auto fillStart = Clock::now();
    const int blocks = FillWithFiles(*form, view, Lines);
    const double fillS = std::chrono::duration<double>(Clock::now() - fillStart).count();
    const auto lines = static_cast<long>(SendMessageW(view, EM_GETLINECOUNT, 0, 0));
    // The vertical scroll bar's page is the lines the view shows.
    SCROLLINFO page{};
    page.cbSize = sizeof page;
    page.fMask = SIF_PAGE;
    GetScrollInfo(view, SB_VERT, &page);
    std::printf("view of %ld lines (%d blocks, filled in %.1f s), records %zu, %u lines on screen\n", lines, blocks,
                fillS, form->Jobs().Records().size(), page.nPage);
    for (const bool inWindow : {false, true}) {
        // Selected from the view's end, the block ends just above the window (the line after it,
        // where the caret goes, comes to the top); selected from the view's start, it ends on the
        // window's last row, and the window is scrolled on until the block is its top, as when a
        // user selects a block there. A view that fits its window shows its blocks either way.
        std::printf(inWindow ? "  the block at the top of the window:\n" : "  the block just above the window:\n");
        std::vector<double> times;
        for (int k = 0; k < 5; ++k) {
            // One whole block with the blank line after it, from the middle on; each block once.
            const int index = blocks == 1 ? 0 : std::min(blocks - 2, blocks / 2 + k + (inWindow ? 5 : 0));
            const LONG from = NameLineAt(view, index), to = blocks == 1 ? -1 : NameLineAt(view, index + 1);
            if (from < 0 || (to >= 0 && to <= from)) {
                std::printf("  block %d not found\n", index);
                break;
            }
            SendMessageW(view, WM_VSCROLL, inWindow ? SB_TOP : SB_BOTTOM, 0);
            SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
            for (int i = 0; inWindow && i < static_cast<int>(page.nPage) - 1 - LinesPerBlock; ++i)
                SendMessageW(view, WM_VSCROLL, SB_LINEDOWN, 0);
            ProcessMessages();
            const double privateBefore = PeakPrivateMB();
            allocatedBytes = 0;
            allocations = 0;
            countAllocations = true;
            const auto start = Clock::now();
            SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(IDM_Pop_Clear, 0), 0);
            const auto handled = Clock::now();
            UpdateWindow(view);
            const auto end = Clock::now();
            const double ms = Ms(end - start);
            countAllocations = false;
            times.push_back(ms);
            std::printf("  delete %d: %8.3f ms (command %.3f, painting %.3f), %10llu bytes asked for in %6llu "
                        "allocations, private bytes' peak %.1f -> %.1f MB, records %zu\n",
                        k + 1, ms, Ms(handled - start), Ms(end - handled),
                        static_cast<unsigned long long>(allocatedBytes.load()),
                        static_cast<unsigned long long>(allocations.load()), privateBefore, PeakPrivateMB(),
                        form->Jobs().Records().size());
            if (blocks <= SmallViewBlocks) { // the same blocks again, in a view emptied by Clear
                SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(IDC_Btn_Clear, BN_CLICKED), 0);
                FillWithFiles(*form, view, Lines);
            }
            std::fflush(stdout);
        }
        std::sort(times.begin(), times.end());
        if (!times.empty())
            std::printf("  median %.3f ms, worst %.3f ms\n", times[times.size() / 2], times.back());
        std::fflush(stdout);
    }
    form.reset();
    MeasureStoreDelete(blocks);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"delete") {
        SetAllocationHook(&CountAllocation);
        OleInitialize(nullptr);
        for (int i = 2; i < argc; ++i)
            MeasureDelete(_wtoi(argv[i]));
        OleUninitialize();
        return 0;
    }
    int count = 100000, rate = 5000, richEditCount = 0;
    for (int i = 1, n = 0; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"richedit" && i + 1 < argc)
            richEditCount = _wtoi(argv[++i]);
        else if (n++ == 0)
            count = _wtoi(argv[i]);
        else
            rate = _wtoi(argv[i]);
    }
    count = std::max(count, 2000);
    OleInitialize(nullptr);

    const double startSet = WorkingSetMB(false);
    auto form = TFormMain::Create({}, SW_SHOWNORMAL, false);
    const HWND view = GetDlgItem(form->Handle(), IDC_RichEdit1);
    // The view as after the first job's start: enabled, empty, left-aligned.
    SetWindowTextW(view, L"");
    EnableWindow(view, TRUE);
    ProcessMessages();
    const double baseSet = WorkingSetMB(false);

    TRoundTripProbe pinger([wnd = form->Handle()] { return wnd; });
    // Idle round trips: the baseline.
    ProcessMessagesUntil([start = Clock::now()] { return Clock::now() - start > std::chrono::seconds(1); });
    const double idleWorst = pinger.TakeWorst();

    std::atomic<bool> done{false};
    const auto start = Clock::now();
    std::thread job([&] {
        // Paced like a job that finishes `rate` files a second.
        for (int i = 0; i < count; ++i) {
            form->Jobs().SynchronizeResult(Block(i));
            const auto due = start + std::chrono::microseconds(static_cast<int64_t>(i + 1) * 1000000 / rate);
            std::this_thread::sleep_until(due);
        }
        done = true;
        PostMessageW(form->Handle(), WM_NULL, 0, 0);
    });
    TAppendCost cost;
    RunMessagesUntil(view, done, count, cost);
    job.join();
    form->Jobs().FlushResults();
    const double appendS = std::chrono::duration<double>(Clock::now() - start).count();
    const double busyWorst = pinger.TakeWorst();
    // Before anything of the benchmark's own copies the text.
    const double peakSet = WorkingSetMB(true);
    const double peakPrivate = PeakPrivateMB();

    const auto chars = static_cast<double>(SendMessageW(view, WM_GETTEXTLENGTH, 0, 0));
    const double textMB = chars * 2 / 1048576.0;
    const int blocks = static_cast<int>(SendMessageW(view, EM_GETLINECOUNT, 0, 0) - 1) / LinesPerBlock;

    // Find: the SHA256 digest of a block near the end, typed in capitals.
    std::wstring digest = Hex(static_cast<uint64_t>(count - 10 + 1) * 5, 64);
    CharUpperBuffW(digest.data(), static_cast<DWORD>(digest.size()));
    // Baseline: a case-sensitive search of the same digest in a copy of the text.
    size_t scanAt = 0;
    double scanMs = 0;
    {
        const std::wstring copy = form->ResultText();
        std::wstring lower = digest;
        CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
        const auto scanStart = Clock::now();
        scanAt = copy.find(lower);
        scanMs = Ms(Clock::now() - scanStart);
    }
    // The round trips held up by the baseline's work end here; only Find and Clear count below.
    ProcessMessagesUntil([t = Clock::now()] { return Clock::now() - t > std::chrono::milliseconds(300); });
    pinger.TakeWorst();

    SetWindowTextW(GetDlgItem(form->Handle(), IDC_Ed_ComText), digest.c_str());
    const auto findStart = Clock::now();
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(IDC_Btn_ComText, BN_CLICKED), 0);
    UpdateWindow(view);
    const double findMs = Ms(Clock::now() - findStart);
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(view, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));

    const auto clearStart = Clock::now();
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(IDC_Btn_Clear, BN_CLICKED), 0);
    UpdateWindow(view);
    const double clearMs = Ms(Clock::now() - clearStart);
    ProcessMessagesUntil([t = Clock::now()] { return Clock::now() - t > std::chrono::milliseconds(500); });
    const double afterClearWorst = pinger.TakeWorst();

    std::printf("blocks appended            %d of %d (paced at %d a second, %.1f s)\n", blocks, count, rate, appendS);
    std::printf("text                       %.0f characters, %.1f MB as UTF-16\n", chars, textMB);
    const double first = cost.FirstMs / std::max(cost.FirstBlocks, 1);
    const double last = cost.LastMs / std::max(cost.LastBlocks, 1);
    std::printf("append, first 1000 blocks  %.4f ms a block (main thread)\n", first);
    std::printf("append, last 1000 blocks   %.4f ms a block (ratio last/first %.2f)\n", last,
                first > 0 ? last / first : 0.0);
    std::printf("peak working set           %.1f MB (window alone %.1f MB, before it %.1f MB)\n", peakSet, baseSet,
                startSet);
    std::printf("  goal 1.5 x text + 64 MB  %.1f MB (peak / goal %.2f; peak / text %.2f)\n", 1.5 * textMB + 64,
                peakSet / (1.5 * textMB + 64), peakSet / textMB);
    std::printf("private bytes              peak %.1f MB\n", peakPrivate);
    std::printf("Find near the end          %.1f ms (selected %lu..%lu; baseline plain search of a "
                "copy %.1f ms at %zu, ratio %.1f)\n",
                findMs, static_cast<unsigned long>(selStart), static_cast<unsigned long>(selEnd), scanMs, scanAt,
                scanMs > 0 ? findMs / scanMs : 0.0);
    std::printf("Clear                      %.1f ms (goal 1000 ms)\n", clearMs);
    std::printf("worst round trip           idle %.1f ms (baseline), during appends %.1f ms, "
                "around Find and Clear %.1f ms (goal 100 ms)\n",
                idleWorst, busyWorst, afterClearWorst);
    std::fflush(stdout);
    form.reset();
    // Last, since its memory would count in the peak above.
    if (richEditCount > 0)
        CompareWithRichEdit(richEditCount);
    OleUninitialize();
    return 0;
}
