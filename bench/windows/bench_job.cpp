// The real hash job, driven without a window, over the two loads that bound it: one large file
// (read and digest throughput) and many small files (per-file costs: open, descriptive lines,
// starting and finishing four digests, one result hand-off each).
//
//   bench_job FOLDER
//
// FOLDER holds big.bin (any size, 1 GiB in tools/run-job-bench.sh) and tree\, walked into all
// of its files. The job runs with all four digests and the program's default line options.
// Prints seconds, MB/s, files/s and the process's peak working set, and the job's digest lines
// of big.bin so that a script can hold them against another tool's.
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "mainwindow/HashJob.h"

namespace {

// Counts what the job hands over; keeps the text of the first block only.
class TBenchHost : public IHashJobHost {
public:
    THashOptions ReadOptions() override { return THashOptions{}; }
    void SynchronizeResult(const std::wstring& Result) override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (blocks_++ == 0)
            first_ = Result;
        // An error block's second line names the reason; no hashed block has that label.
        if (Result.find(L"错误原因：") != std::wstring::npos)
            ++errors_;
    }
    void SynchronizeProgress(int) override { ++progress_; }
    bool SynchronizeJobEnd(int, bool) override { return false; }

    int Blocks() const { return blocks_; }
    int Errors() const { return errors_; }
    long Progress() const { return progress_; }
    const std::wstring& First() const { return first_; }

private:
    std::mutex mutex_;
    int blocks_ = 0;
    int errors_ = 0;
    std::atomic<long> progress_{0};
    std::wstring first_;
};

void CollectFiles(const std::wstring& Folder, std::vector<std::wstring>& Files, int64_t& Bytes) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((Folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = Folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CollectFiles(path, Files, Bytes);
        } else {
            Files.push_back(path);
            Bytes += (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

double PeakWorkingSetMB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Runs one job over Files and prints one line of figures (and the digests of the first block).
void RunCase(const char* Name, const std::vector<std::wstring>& Files, int64_t Bytes, bool PrintFirst) {
    TStringList list;
    TCriticalSection lock;
    TBenchHost host;
    list.AddStrings(Files);
    THashJob job(host, list, lock);

    const auto start = std::chrono::steady_clock::now();
    ITask task = TTask::Run([&job](TTask& Self) { job.Execute(Self); });
    task->Wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%-16s files %6zu  bytes %11lld  seconds %8.3f  MB/s %8.1f  files/s %9.1f  blocks %6d  "
                "errors %d  progress hand-offs %ld  peak working set %.1f MiB\n",
                Name, Files.size(), static_cast<long long>(Bytes), seconds, double(Bytes) / seconds / 1e6,
                double(Files.size()) / seconds, host.Blocks(), host.Errors(), host.Progress(), PeakWorkingSetMB());
    if (PrintFirst && host.Blocks() > 0) {
        // One digest per line, "NAME: hex", for the script's comparison.
        const std::wstring& block = host.First();
        for (size_t at = 0; at < block.size();) {
            const size_t end = block.find(L"\r\n", at);
            const std::wstring line = block.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
            for (const wchar_t* label : {L"MD5: ", L"SHA1: ", L"SHA256: ", L"CRC32: "})
                if (line.rfind(label, 0) == 0)
                    std::printf("digest %ls\n", line.c_str());
            if (end == std::wstring::npos)
                break;
            at = end + 2;
        }
    }
    std::fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_job FOLDER   (FOLDER holds big.bin and tree\\)\n");
        return 2;
    }
    const std::wstring folder = argv[1];

    std::vector<std::wstring> big;
    int64_t bigBytes = 0;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (GetFileAttributesExW((folder + L"\\big.bin").c_str(), GetFileExInfoStandard, &attributes)) {
        big.push_back(folder + L"\\big.bin");
        bigBytes = (int64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    }
    std::vector<std::wstring> tree;
    int64_t treeBytes = 0;
    CollectFiles(folder + L"\\tree", tree, treeBytes);
    if (big.empty() && tree.empty()) {
        std::fprintf(stderr, "bench_job: neither big.bin nor tree\\ found in %ls\n", folder.c_str());
        return 1;
    }

    std::printf("Hash job, all four digests, default line options (name with path, size, version, time)\n");
    if (!big.empty())
        RunCase("one large file", big, bigBytes, true);
    if (!tree.empty())
        RunCase("many small files", tree, treeBytes, false);
    return 0;
}
