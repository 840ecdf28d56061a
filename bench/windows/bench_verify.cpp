// A verification against a checksum file, two ways.
//
//   bench_verify FOLDER [ROUNDS]
//
// Every file below FOLDER is hashed once with SHA256 alone by the real job, and the records it
// leaves are written as FOLDER\..\bench.sha256 by the real writer (paths relative to the
// checksum file's folder). Then, ROUNDS times (default 3), alternating: the hash job over the
// listed files with SHA256 alone, and the verification job over the checksum file. Each run prints
// its seconds and files per second; the end prints the best of each and the ratio
// verification / hash job (1.00: the same speed). The default line options apply to both.
//
//   bench_verify window SUMS
//
// The real window verifies SUMS as the Explorer verb starts it ("/verify SUMS" on its command
// line) while another thread sends it WM_NULL in a loop. Prints the time and the processor time a
// listed entry, the process's peak working set against the view's text (goal 1.5 x text + 64 MB),
// the worst round trip during the verification against the same window idle afterwards (goal
// 100 ms, or 1.5 x idle), and the summary block the view ends with. Needs a display.
//
//   bench_verify job SUMS
//
// The verification job alone over SUMS, its hand-offs only counted (no window): the time and the
// processor time a listed entry and the peak working set, to tell the job's share from the window's;
// for a checksum file that gives nothing to verify, its one block.
#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "BenchArgs.h"
#include "ProcessFigures.h"
#include "ChecksumPath.h"
#include "ChecksumWriter.h"
#include "HashJob.h"
#include "MainThread.h"
#include "RoundTripProbe.h"
#include "Texts.h"
#include "UnitMain.h"
#include "PathText.h"
#include "UserLocale.h"

namespace {

using TClock = std::chrono::steady_clock;

// Counts what the job hands over and keeps the records and the last block.
class TBenchHost : public IHashJobHost {
public:
    void SynchronizeResult(const std::wstring& Result) override {
        std::lock_guard<std::mutex> guard(mutex_);
        ++blocks_;
        last_ = Result;
    }
    void SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (KeepRecords)
                records_.push_back(Record);
        }
        SynchronizeResult(Block);
    }
    void SynchronizeProgress(int) override {}
    bool SynchronizeJobEnd(int, bool) override { return false; }

    bool KeepRecords = false;
    int Blocks() const { return blocks_; }
    const std::wstring& Last() const { return last_; }
    const TFileRecords& Records() const { return records_; }

private:
    std::mutex mutex_;
    int blocks_ = 0;
    std::wstring last_;
    TFileRecords records_;
};

void CollectFiles(const std::wstring& Folder, std::vector<std::wstring>& Files) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((Folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = Folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectFiles(path, Files);
        else
            Files.push_back(path);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Runs one job with SHA256 alone to its end; returns its seconds.
double RunJob(THashJob& Job) {
    Job.Options.Digests = TDigestChoice();
    Job.Options.Digests[TChecksumAlgorithm::SHA256] = true;
    const auto start = TClock::now();
    TTaskPtr task = TTask::Run([&Job](TTask& Self) { Job.Execute(Self); });
    task->Wait();
    return std::chrono::duration<double>(TClock::now() - start).count();
}

std::string Narrow(const std::wstring& Text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// The view's text from the last occurrence of What to its end (the summary block), or empty.
std::wstring ViewTail(HWND View, const wchar_t* What) {
    FINDTEXTEXW find{};
    find.chrg = CHARRANGE{0, -1};
    find.lpstrText = What;
    LONG last = -1;
    while (SendMessageW(View, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&find)) >= 0) {
        last = find.chrgText.cpMin;
        find.chrg.cpMin = find.chrgText.cpMax;
    }
    if (last < 0)
        return {};
    const LONG length = static_cast<LONG>(SendMessageW(View, WM_GETTEXTLENGTH, 0, 0));
    CHARRANGE range{last, -1};
    SendMessageW(View, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    std::wstring text(static_cast<size_t>(length - last + 1), L'\0');
    text.resize(static_cast<size_t>(SendMessageW(View, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// The entries: the lines of the checksum file, as the summary block counts them.
long long CountedEntries(const std::wstring& Summary) {
    // The view hands its selection over with CR breaks, the job its blocks with CR LF.
    size_t counts = Summary.find(L'\r');
    if (counts == std::wstring::npos)
        return 0;
    counts += Summary.compare(counts, 2, L"\r\n") == 0 ? 2 : 1;
    long long entries = 0;
    std::swscanf(Summary.c_str() + std::min(Summary.size(), counts + 2), L"%lld", &entries);
    return entries;
}

int VerifyThroughWindow(const std::wstring& Sums) {
    OleInitialize(nullptr);
    LoadFormatSettings();
    if (!InitMainThread()) {
        std::fprintf(stderr, "bench_verify: no main-thread hand-off window\n");
        return 1;
    }
    WIN32_FILE_ATTRIBUTE_DATA sumsData{};
    GetFileAttributesExW(Sums.c_str(), GetFileExInfoStandard, &sumsData);
    TRoundTripProbe pinger([] { return FindWindowW(FormMainClassName, nullptr); });
    const auto start = TClock::now();
    const double startCpu = ProcessorSeconds();
    auto form = TFormMain::Create({L"/verify", Sums}, SW_SHOWNORMAL, false);
    const HWND view = GetDlgItem(form->Handle(), IDC_RichEdit1);
    ProcessMessagesUntil([&] { return !form->JobRunning(); });
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    const double cpuSeconds = ProcessorSeconds() - startCpu;
    const double busyWorst = pinger.TakeWorst();
    const long long busySlow = pinger.TakeSlow();
    const long long pings = pinger.Count();

    // The process's counters before anything of the benchmark's own.
    const PROCESS_MEMORY_COUNTERS pmc = MemoryCounters();
    form->Jobs().FlushResults();
    const double textMB = static_cast<double>(SendMessageW(view, WM_GETTEXTLENGTH, 0, 0)) * 2 / 1048576.0;
    const LRESULT lines = SendMessageW(view, EM_GETLINECOUNT, 0, 0);
    const std::wstring summary = ViewTail(view, Texts::ChecksumFileLabel);
    ProcessMessagesUntil([t = TClock::now()] { return TClock::now() - t > std::chrono::milliseconds(300); });
    pinger.TakeWorst();
    ProcessMessagesUntil([t = TClock::now()] { return TClock::now() - t > std::chrono::seconds(2); });
    const double idleWorst = pinger.TakeWorst();

    const long long entries = CountedEntries(summary);
    const double sumsMB =
        static_cast<double>((uint64_t(sumsData.nFileSizeHigh) << 32) | sumsData.nFileSizeLow) / 1048576.0;
    std::printf("checksum file         %ls (%.1f MB)\n", Sums.c_str(), sumsMB);
    std::printf("verification          %.2f s, %lld entries, %.2f us an entry\n", seconds, entries,
                entries ? seconds * 1e6 / static_cast<double>(entries) : 0.0);
    std::printf("processor time        %.2f s, %.2f us an entry\n", cpuSeconds,
                entries ? cpuSeconds * 1e6 / static_cast<double>(entries) : 0.0);
    const double goal = 1.5 * textMB + 64;
    std::printf("view text             %.1f MB as UTF-16, %lld lines\n", textMB, static_cast<long long>(lines));
    std::printf("peak working set      %.1f MB (goal 1.5 x text + 64 MB = %.1f MB, ratio %.2f)\n",
                MB(pmc.PeakWorkingSetSize), goal, MB(pmc.PeakWorkingSetSize) / goal);
    std::printf("private bytes         peak %.1f MB\n", MB(pmc.PeakPagefileUsage));
    std::printf("worst round trip      %.1f ms during the verification (%lld sent, %lld over 100 ms), idle %.1f ms "
                "(goal 100 ms or 1.5 x idle); the window's start answered the first after %.1f ms\n",
                busyWorst, pings, busySlow, idleWorst, pinger.FirstMs());
    std::printf("summary block\n%s", Narrow(summary).c_str());
    std::fflush(stdout);
    form.reset();
    OleUninitialize();
    return 0;
}

int VerifyJobAlone(const std::wstring& Sums) {
    TStringList none;
    TCriticalSection lock;
    TBenchHost host;
    THashJob job(host, none, lock);
    job.VerifyChecksumFile(Sums);
    const double startCpu = ProcessorSeconds();
    const double seconds = RunJob(job);
    const double cpuSeconds = ProcessorSeconds() - startCpu;
    const PROCESS_MEMORY_COUNTERS pmc = MemoryCounters();
    const long long entries = host.Blocks() > 0 ? CountedEntries(host.Last()) : 0;
    std::printf("job alone             %.2f s, %lld entries, %.2f us an entry; processor %.2f us an entry; "
                "%d hand-offs; peak working set %.1f MB\n",
                seconds, entries, entries ? seconds * 1e6 / static_cast<double>(entries) : 0.0,
                entries ? cpuSeconds * 1e6 / static_cast<double>(entries) : 0.0, host.Blocks(),
                MB(pmc.PeakWorkingSetSize));
    // A checksum file refused whole: its one block says why.
    if (entries == 0 && host.Blocks() > 0)
        std::printf("its block\n%s", Narrow(host.Last()).c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"window")
        return VerifyThroughWindow(argv[2]);
    if (argc == 3 && std::wstring(argv[1]) == L"job")
        return VerifyJobAlone(argv[2]);
    const auto args = FolderAndNumber(argc, argv, "bench_verify FOLDER [ROUNDS] | bench_verify window SUMS", 3);
    if (!args)
        return 2;
    const std::wstring folder = args->Folder;
    const int rounds = static_cast<int>(std::max(1LL, args->Number));
    std::vector<std::wstring> files;
    CollectFiles(folder, files);
    TStringList list;
    list.AddStrings(files);
    TCriticalSection lock;

    // The checksum file, beside the folder, from the job's own records.
    const std::wstring sumsPath = JoinPath(FolderOf(folder), L"bench.sha256");
    {
        TBenchHost host;
        host.KeepRecords = true;
        THashJob job(host, list, lock);
        RunJob(job);
        const TChecksumText text = WriteChecksumText(host.Records(), TChecksumFormat::SHA256, sumsPath);
        HANDLE out = CreateFileW(sumsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        const bool ok = out != INVALID_HANDLE_VALUE &&
                        WriteFile(out, text.Bytes.data(), static_cast<DWORD>(text.Bytes.size()), &written, nullptr);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        if (!ok || text.Files != files.size()) {
            std::fprintf(stderr, "could not write the checksum file (%zu of %zu lines)\n", text.Files, files.size());
            return 1;
        }
        std::printf("checksum file: %zu lines, %zu bytes\n", text.Files, text.Bytes.size());
    }

    double bestHash = 1e300, bestVerify = 1e300;
    std::wstring summary;
    for (int round = 1; round <= rounds; ++round) {
        TBenchHost hashHost;
        THashJob hashJob(hashHost, list, lock);
        const double hash = RunJob(hashJob);
        TStringList none;
        TBenchHost verifyHost;
        THashJob verifyJob(verifyHost, none, lock);
        verifyJob.VerifyChecksumFile(sumsPath);
        const double verify = RunJob(verifyJob);
        summary = verifyHost.Last();
        bestHash = std::min(bestHash, hash);
        bestVerify = std::min(bestVerify, verify);
        std::printf("round %d: hash job %d files %.3f s (%.0f files/s); verification %d blocks %.3f s "
                    "(%.0f files/s)\n",
                    round, hashHost.Blocks(), hash, files.size() / hash, verifyHost.Blocks(), verify,
                    files.size() / verify);
    }
    std::printf("summary block of the last verification:\n%s", Narrow(summary).c_str());
    std::printf("best: hash job %.3f s, verification %.3f s, ratio verification/hash job %.2f\n", bestHash, bestVerify,
                bestVerify / bestHash);
    return 0;
}
