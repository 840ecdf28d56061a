// The real hash job, driven without a window, against baselines measured in the same run:
//
//   bench_job big FOLDER\big.bin       every digest of one large file by the job, against the
//                                      slowest digest alone over the same bytes just before and
//                                      after it; the job's peak working set; then the program's
//                                      default digests, against the slowest alone after it too
//   bench_job tree FOLDER\tree-N       many small files: the job with one file in flight and with
//                                      DefaultFilesInFlight against the bare loop (below), in
//                                      VESKAR_BENCH_TREE_ROUNDS rounds (5 unless set)
//   bench_job inline FOLDER\sizes      files of several sizes hashed as small files (several in
//                                      flight, each read and digested on one thread) and as large
//                                      ones (one at a time, digests on lanes): picks InlineBlockLimit
//   bench_job digests FILE LIST        the job once over one file with the digests of LIST: "all",
//                                      "defaults" (checked as designed) or names joined by commas
//                                      ("BLAKE3", "MD5,SHA1"); for timing the whole process from
//                                      outside against another program over the same file
//   bench_job bare FILE [XXH128 [BYTES]]
//                                      the floor of one file with the default digests: a bare loop
//                                      of CreateFileW, ReadFile in the job's block size and
//                                      CryptHashData with SHA256 through CryptoAPI, nothing else;
//                                      with XXH128, the same loop feeding xxHash's XXH128 instead
//                                      (what a digest faster than the reading costs under the
//                                      platform's reads), in reads of BYTES if given
//
// The bare loop of "tree" (BareLoop, the floor) does on one thread, per file, exactly the platform
// work the job does for a small file with the same options: open, size, one read, the chosen
// digests (those of CryptoAPI through ONE provider acquired once, CRYPT_VERIFYCONTEXT, and our
// CRC-32), the version service only for a file whose head looks like an executable image, the
// size's short text and the local modification time, close.
//
// "big" runs the job with every digest of DigestTable, "tree" with the program's default options
// (the digests checked as designed and the default lines) for the job and the floor alike,
// "inline" with the digests chosen as designed. Each mode prints one line per measurement and
// the ratios; "big" also prints the job's digest lines so that a script can hold them against
// another tool's. Run "big" in a process of its own: the peak working set is the process's.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "Crc32.h"
#include "DigestEngine.h"
#include "DigestTable.h"
#include "FileAccess.h"
#include "FolderWalk.h"
#include "HashJob.h"
#include "FileFacts.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start) {
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Counts what the job hands over; keeps the text of the first block only.
class TBenchHost : public IHashJobHost {
public:
    void SynchronizeResult(const std::wstring& Result) override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (blocks_++ == 0)
            first_ = Result;
    }
    void SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) override {
        if (Record.Failed())
            ++errors_;
        SynchronizeResult(Block);
    }
    void SynchronizeProgress(int) override { ++progress_; }
    bool SynchronizeJobEnd(int, bool) override { return false; }

    int Blocks() const { return blocks_; }
    int Errors() const { return errors_; }
    const std::wstring& First() const { return first_; }

private:
    std::mutex mutex_;
    int blocks_ = 0;
    std::atomic<int> errors_{0};
    std::atomic<long> progress_{0};
    std::wstring first_;
};

// The files of a tree as the window's walk finds them, and their total size.
void CollectFiles(const std::wstring& Folder, std::vector<std::wstring>& Files, int64_t& Bytes) {
    struct TCollect : IWalkObserver {
        TStringList Paths;
        bool EntryListed() override { return true; }
        bool GoOn() const override { return true; }
        void PathFound(const std::wstring& Path, uint32_t Code) override { Paths.Add(Path, Code); }
    } observer;
    WalkFolder(Folder, TWalkIo{}, observer);
    const TStringList& paths = observer.Paths;
    for (const std::wstring& path : paths.Items()) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        // A folder that could not be listed stands in the list too; it is no file to hash.
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        Files.push_back(path);
        Bytes += (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
}

double MiB(SIZE_T Bytes) {
    return double(Bytes) / (1024.0 * 1024.0);
}

PROCESS_MEMORY_COUNTERS MemoryCounters() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// User and kernel time of the whole process so far, in seconds: the work done, whatever share of
// the machine the process got.
double ProcessCpuSeconds() {
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return -1;
    const auto seconds = [](const FILETIME& Time) {
        return double((uint64_t(Time.dwHighDateTime) << 32) | Time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

struct TJobRun {
    double Seconds = 0;
    double Cpu = 0; // processor seconds of the whole process meanwhile
    int Blocks = 0;
    int Errors = 0;
    std::wstring First;
};

TJobRun RunJob(const std::vector<std::wstring>& Files, DWORD InlineBlockLimit = DefaultInlineBlockLimit,
               const THashOptions& Options = THashOptions{}, int FilesInFlight = DefaultFilesInFlight) {
    TStringList list;
    TCriticalSection lock;
    TBenchHost host;
    list.AddStrings(Files);
    THashJob job(host, list, lock);
    job.Options = Options;
    job.InlineBlockLimit = InlineBlockLimit;
    job.FilesInFlight = FilesInFlight;
    // The ring's size can be tried out without a rebuild.
    if (const char* slots = std::getenv("VESKAR_BENCH_RING_SLOTS"))
        job.RingSlots = std::max(1, std::atoi(slots));

    const double cpuBefore = ProcessCpuSeconds();
    const auto start = TClock::now();
    TTaskPtr task = TTask::Run([&job](TTask& Self) { job.Execute(Self); });
    task->Wait();
    TJobRun run;
    run.Seconds = SecondsSince(start);
    run.Cpu = ProcessCpuSeconds() - cpuBefore;
    run.Blocks = host.Blocks();
    run.Errors = host.Errors();
    run.First = host.First();
    return run;
}

// ---- Baselines ------------------------------------------------------------------------------

// One provider for the whole loop, as cheap as the platform makes it.
class TVerifyProvider {
public:
    TVerifyProvider() {
        if (!CryptAcquireContextA(&prov_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
            prov_ = 0;
    }
    ~TVerifyProvider() {
        if (prov_)
            CryptReleaseContext(prov_, 0);
    }
    HCRYPTPROV Get() const { return prov_; }

private:
    HCRYPTPROV prov_ = 0;
};

// The hash's length in bytes, so that the digest is really finished.
DWORD FinishHash(HCRYPTHASH Hash) {
    BYTE digest[64];
    DWORD length = sizeof digest;
    CryptGetHashParam(Hash, HP_HASHVAL, digest, &length, 0);
    CryptDestroyHash(Hash);
    return length;
}

struct TBareLoopCounts {
    int Opened = 0;
    int VersionAsked = 0; // files whose head looked like an executable image
};

// The floor: one thread doing for each file exactly the platform work that the job does for a
// small file with Options, and nothing of its own (no events, no overlapped reads, no checks of
// what a path names before it is opened: any of those the job pays for counts against it).
// Opened by its extended form as the job opens it; size; read whole; the digests that Options
// choose (CryptoAPI through one provider, our CRC-32); the version service asked only for a file
// whose head IsExecutableImageHead takes for an image, as the job asks; the size's short text and
// the modification time in local time where the block shows them; closed. Checksum keeps the work
// from being optimised away.
TBareLoopCounts BareLoop(const std::vector<std::wstring>& Files, const THashOptions& Options, std::vector<BYTE>& Buffer,
                         HCRYPTPROV Prov, uint64_t& Checksum) {
    std::vector<ALG_ID> serviceAlgorithms;
    bool crc32 = false;
    for (const TDigestInfo& info : DigestTable) {
        if (!Options.Digests[info.Algorithm])
            continue;
        if (info.AlgId() == OwnCrc32AlgId)
            crc32 = true;
        else
            serviceAlgorithms.push_back(info.AlgId());
    }
    TBareLoopCounts counts;
    std::vector<HCRYPTHASH> hashes(serviceAlgorithms.size());
    for (const std::wstring& path : Files) {
        const std::wstring openPath = ExtendedLengthPath(path);
        HANDLE file = CreateFileW(openPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        ++counts.Opened;
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        for (size_t i = 0; i < hashes.size(); ++i)
            CryptCreateHash(Prov, serviceAlgorithms[i], 0, 0, &hashes[i]);
        uint32_t crc = 0;
        BYTE head[2] = {};
        size_t headSize = 0;
        int64_t done = 0;
        DWORD got = 0;
        // A small file is read in one call, as the job reads it.
        while (done < size.QuadPart && ReadFile(file, Buffer.data(), DWORD(Buffer.size()), &got, nullptr) && got > 0) {
            if (done == 0) {
                headSize = std::min<size_t>(got, sizeof head);
                std::copy_n(Buffer.data(), headSize, head);
            }
            done += got;
            for (HCRYPTHASH hash : hashes)
                CryptHashData(hash, Buffer.data(), got, 0);
            if (crc32)
                crc = Crc32Update(crc, Buffer.data(), got);
        }
        for (HCRYPTHASH hash : hashes)
            Checksum += FinishHash(hash);
        if (Options.Ver && IsExecutableImageHead(head, headSize)) {
            ++counts.VersionAsked;
            TFileVersion version{};
            if (GetFileVersion(openPath, version))
                Checksum += version[0];
        }
        if (Options.Size)
            Checksum += ShortSizeText(done).size();
        TLocalTime modified{};
        if (Options.Time && GetFileModified(file, modified))
            Checksum += modified.Second;
        Checksum += crc + uint64_t(done);
        CloseHandle(file);
    }
    return counts;
}

// One digest alone over the file's first Limit bytes (the whole file by default), read in the
// job's block size on this thread and fed through the job's own engine.
double DigestAlone(const std::wstring& Path, const TDigestInfo& Digest, std::vector<BYTE>& Buffer,
                   int64_t Limit = INT64_MAX) {
    const auto start = TClock::now();
    HANDLE file = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    THashContext ctx{};
    HashInit(ctx, Digest.AlgId());
    DWORD got = 0;
    int64_t done = 0;
    while (done < Limit && ReadFile(file, Buffer.data(), DWORD(Buffer.size()), &got, nullptr) && got > 0) {
        HashUpdate(ctx, Buffer.data(), got);
        done += got;
    }
    HashFinal(ctx);
    CloseHandle(file);
    return SecondsSince(start);
}

void PrintDigestLines(const std::wstring& Block) {
    for (size_t at = 0; at < Block.size();) {
        const size_t end = Block.find(L"\r\n", at);
        const std::wstring line = Block.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        for (const TDigestInfo& digest : DigestTable)
            if (line.rfind(std::wstring(digest.Name) + L": ", 0) == 0)
                std::printf("digest %ls\n", line.c_str());
        if (end == std::wstring::npos)
            break;
        at = end + 2;
    }
}

// ---- Modes ----------------------------------------------------------------------------------

// The program's default line options with every digest of DigestTable.
THashOptions EveryDigest() {
    THashOptions options;
    for (const TDigestInfo& digest : DigestTable)
        options.Digests[digest.Algorithm] = true;
    return options;
}

int BigFile(const std::wstring& Path) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &attributes)) {
        std::fprintf(stderr, "bench_job: no file %ls\n", Path.c_str());
        return 1;
    }
    const int64_t bytes = (int64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    const THashOptions options = EveryDigest();

    // Which digest is the slowest alone: each over the file's first 256 MiB. Their processor
    // times, summed and spread over the processors, are the least the job can take against the
    // slowest alone, however its lanes are planned.
    const TDigestInfo* slowest = nullptr;
    const THashOptions defaults; // the program's default digests, a second job beside all of them
    {
        constexpr int64_t sample = int64_t(256) << 20;
        std::vector<BYTE> buffer(HashBlockSize);
        double slowestSeconds = 0, slowestCpu = 0, sumCpu = 0, defaultsCpu = 0;
        std::printf("each digest alone over the first %.0f MiB (one thread):\n", MiB(SIZE_T(std::min(sample, bytes))));
        for (const TDigestInfo& digest : DigestTable) {
            const double cpuBefore = ProcessCpuSeconds();
            const double seconds = DigestAlone(Path, digest, buffer, sample);
            const double cpu = ProcessCpuSeconds() - cpuBefore;
            std::printf("  %-6ls MB/s %7.1f  processor seconds %6.2f\n", digest.Name,
                        double(std::min(sample, bytes)) / seconds / 1e6, cpu);
            sumCpu += cpu;
            if (defaults.Digests[digest.Algorithm])
                defaultsCpu += cpu;
            if (seconds > slowestSeconds) {
                slowestSeconds = seconds;
                slowestCpu = cpu;
                slowest = &digest;
            }
        }
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        std::printf("  least ratio on %lu processors: %.2f (processor seconds of all, spread evenly, against the "
                    "slowest's); of the default digests alone %.2f\n",
                    system.dwNumberOfProcessors,
                    std::max(1.0, sumCpu / system.dwNumberOfProcessors / std::max(slowestCpu, 1e-9)),
                    std::max(1.0, defaultsCpu / system.dwNumberOfProcessors / std::max(slowestCpu, 1e-9)));
    }
    // The slowest alone just before and just after the job, so that a change of the machine's
    // speed during the run (other work, a virtual machine's neighbours) shows in the baseline too.
    double alone[3], aloneCpu[3];
    const auto measureAlone = [&](int Run) {
        std::vector<BYTE> buffer(HashBlockSize);
        const double cpuBefore = ProcessCpuSeconds();
        alone[Run] = DigestAlone(Path, *slowest, buffer);
        aloneCpu[Run] = ProcessCpuSeconds() - cpuBefore;
    };
    measureAlone(0);
    // The job's peak working set is its own: the buffer above is gone, and smaller than the job's.
    const SIZE_T before = MemoryCounters().WorkingSetSize;
    const double cpuBeforeJob = ProcessCpuSeconds();
    const TJobRun job = RunJob({Path}, DefaultInlineBlockLimit, options);
    const double jobCpu = ProcessCpuSeconds() - cpuBeforeJob;
    const SIZE_T peak = MemoryCounters().PeakWorkingSetSize;
    measureAlone(1);
    const double baseline = (alone[0] + alone[1]) / 2;
    // The default digests (the slowest among them, as under Wine, the same one), between the
    // second and a third run of the slowest alone.
    const double cpuBeforeDefaults = ProcessCpuSeconds();
    const TJobRun defaultJob = RunJob({Path}, DefaultInlineBlockLimit, defaults);
    const double defaultCpu = ProcessCpuSeconds() - cpuBeforeDefaults;
    measureAlone(2);
    const double defaultBaseline = (alone[1] + alone[2]) / 2;
    size_t defaultCount = 0;
    for (const TDigestInfo& digest : DigestTable)
        defaultCount += defaults.Digests[digest.Algorithm] ? 1 : 0;

    // Processor seconds tell the work done; on a busy machine the wall time also tells the share
    // of the processors that the work got.
    std::printf("big file %.0f MiB, a ring of %d blocks\n", MiB(SIZE_T(bytes)),
                std::getenv("VESKAR_BENCH_RING_SLOTS") ? std::max(1, std::atoi(std::getenv("VESKAR_BENCH_RING_SLOTS")))
                                                       : DefaultRingSlots);
    for (int run = 0; run < 3; ++run)
        std::printf("  %-6ls alone, %s (one thread)  seconds %8.3f  MB/s %7.1f  processor seconds %7.2f\n",
                    slowest->Name, run == 0 ? "before the jobs " : run == 1 ? "between the jobs" : "after the jobs  ",
                    alone[run], double(bytes) / alone[run] / 1e6, aloneCpu[run]);
    std::printf("  job, all %zu digests                     seconds %8.3f  MB/s %7.1f  processor seconds %7.2f  "
                "ratio to the mean of %ls alone %.3f\n",
                DigestTable.size(), job.Seconds, double(bytes) / job.Seconds / 1e6, jobCpu, slowest->Name,
                job.Seconds / baseline);
    std::printf("  job, the %zu default digests             seconds %8.3f  MB/s %7.1f  processor seconds %7.2f  "
                "ratio to the mean of %ls alone between and after %.3f\n",
                defaultCount, defaultJob.Seconds, double(bytes) / defaultJob.Seconds / 1e6, defaultCpu, slowest->Name,
                defaultJob.Seconds / defaultBaseline);
    std::printf("  working set before the job %.1f MiB, peak %.1f MiB, the job's share %.1f MiB\n", MiB(before),
                MiB(peak), MiB(peak) - MiB(before));
    PrintDigestLines(job.First);
    return 0;
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n == 0 ? 0 : n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

int Tree(const std::wstring& Folder) {
    std::vector<std::wstring> files;
    int64_t bytes = 0;
    CollectFiles(Folder, files, bytes);
    if (files.empty()) {
        std::fprintf(stderr, "bench_job: no files below %ls\n", Folder.c_str());
        return 1;
    }
    TVerifyProvider provider;
    std::vector<BYTE> buffer(HashBlockSize);
    const double n = double(files.size());
    const THashOptions options; // the program's defaults, for the floor and the job alike
    std::printf("tree %ls: %zu files, %lld bytes; digests", Folder.c_str(), files.size(),
                static_cast<long long>(bytes));
    for (const TDigestInfo& digest : DigestTable)
        if (options.Digests[digest.Algorithm])
            std::printf(" %ls", digest.Name);
    std::printf("; version %s, size %s, time %s\n", options.Ver ? "on" : "off", options.Size ? "on" : "off",
                options.Time ? "on" : "off");

    // Rounds of the three, each round in another order, so that a burst of other work on the
    // machine does not fall on one of them only; the medians and the median of each round's
    // ratios sum them up.
    const char* roundsText = std::getenv("VESKAR_BENCH_TREE_ROUNDS");
    const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 5;
    std::vector<double> bareRate, aloneRate, inFlightRate, aloneRatio, inFlightRatio, gain;
    for (int round = 0; round < rounds; ++round) {
        double bare = 0, bareCpu = 0;
        TBareLoopCounts counts;
        TJobRun alone, inFlight;
        for (int turn = 0; turn < 3; ++turn) {
            switch ((turn + round) % 3) {
            case 0: {
                uint64_t checksum = 0;
                const double cpuBefore = ProcessCpuSeconds();
                const auto start = TClock::now();
                counts = BareLoop(files, options, buffer, provider.Get(), checksum);
                bare = SecondsSince(start);
                bareCpu = ProcessCpuSeconds() - cpuBefore;
                break;
            }
            case 1:
                alone = RunJob(files, DefaultInlineBlockLimit, options, 1);
                break;
            default:
                inFlight = RunJob(files, DefaultInlineBlockLimit, options, DefaultFilesInFlight);
                break;
            }
        }
        std::printf("  round %d: bare loop %7.1f files/s (%.2f processor s, opened %d, version asked for %d); job, 1 "
                    "in flight %7.1f files/s "
                    "(%.2f processor s, %d blocks, %d errors); job, %d in flight %7.1f files/s (%.2f processor s, "
                    "%d blocks, %d errors)\n",
                    round + 1, n / bare, bareCpu, counts.Opened, counts.VersionAsked, n / alone.Seconds, alone.Cpu,
                    alone.Blocks, alone.Errors, DefaultFilesInFlight, n / inFlight.Seconds, inFlight.Cpu,
                    inFlight.Blocks, inFlight.Errors);
        bareRate.push_back(n / bare);
        aloneRate.push_back(n / alone.Seconds);
        inFlightRate.push_back(n / inFlight.Seconds);
        aloneRatio.push_back(bare / alone.Seconds);
        inFlightRatio.push_back(bare / inFlight.Seconds);
        gain.push_back(alone.Seconds / inFlight.Seconds);
    }
    std::printf("  medians over %d rounds: bare loop %.1f files/s; job, 1 in flight %.1f files/s (%.2fx the bare "
                "loop); job, %d in flight %.1f files/s (%.2fx the bare loop, %.2fx one in flight)\n",
                rounds, Median(bareRate), Median(aloneRate), Median(aloneRatio), DefaultFilesInFlight,
                Median(inFlightRate), Median(inFlightRatio), Median(gain));
    return 0;
}

// Each sub-folder holds files of one size: the job over it with every file small and with every
// file large.
int Inline(const std::wstring& Folder) {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((Folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 1;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.cFileName[0] != L'.')
            folders.push_back(Folder + L"\\" + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);

    std::printf("every file small (several in flight, digests one after another) against every file large (one at "
                "a time, digests on lanes); ratio below 1: small is quicker\n");
    // What a block fed on pool tasks pays before any digest runs: four tasks started and waited for.
    {
        constexpr int blocks = 2000;
        const auto start = TClock::now();
        for (int i = 0; i < blocks; ++i) {
            std::vector<TTaskPtr> tasks;
            for (int t = 0; t < 4; ++t)
                tasks.push_back(TTask::Run([](TTask&) {}));
            TTask::WaitForAll(tasks);
        }
        const double taskMicroseconds = SecondsSince(start) / blocks * 1e6;
        // Each digest alone on one thread: on pool tasks a block costs about its slowest digest,
        // on the job's thread the sum of all four.
        std::vector<BYTE> sample(65536, 0x5A);
        double sum = 0, slowest = 0;
        for (const TDigestInfo& digest : DigestTable) {
            if (!DesignedDigests()[digest.Algorithm])
                continue;
            THashContext ctx{};
            HashInit(ctx, digest.AlgId());
            const auto digestStart = TClock::now();
            for (int i = 0; i < 256; ++i)
                HashUpdate(ctx, sample.data(), uint32_t(sample.size()));
            const double nanosecondsPerByte = SecondsSince(digestStart) * 1e9 / (256.0 * double(sample.size()));
            HashFinal(ctx);
            sum += nanosecondsPerByte;
            slowest = std::max(slowest, nanosecondsPerByte);
        }
        std::printf("  four empty pool tasks started and waited for: %.1f microseconds a block\n"
                    "  all four digests one after another %.2f ns a byte, the slowest alone %.2f ns a byte\n"
                    "  where the two ways cost the same: blocks of %.0f bytes\n",
                    taskMicroseconds, sum, slowest, taskMicroseconds * 1000 / (sum - slowest));
    }
    // The process's first job also pays for the provider and the pool's threads.
    if (!folders.empty()) {
        std::vector<std::wstring> warmUp;
        int64_t unused = 0;
        CollectFiles(folders.front(), warmUp, unused);
        RunJob(warmUp, 0);
    }
    for (const std::wstring& folder : folders) {
        std::vector<std::wstring> files;
        int64_t bytes = 0;
        CollectFiles(folder, files, bytes);
        if (files.empty())
            continue;
        // Four times each, taking turns at going first, so that a burst of other work does not
        // fall on one side only.
        constexpr int rounds = 4;
        double onThread = 0, onPool = 0;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0)
                onThread += RunJob(files, HashBlockSize).Seconds;
            onPool += RunJob(files, 0).Seconds;
            if (round % 2 == 1)
                onThread += RunJob(files, HashBlockSize).Seconds;
        }
        std::printf("  %-10ls %4zu files of %7lld bytes  small %7.3f s  large %7.3f s  ratio %.2f\n",
                    folder.substr(folder.rfind(L'\\') + 1).c_str(), files.size(),
                    static_cast<long long>(bytes / int64_t(files.size())), onThread / rounds, onPool / rounds,
                    onThread / onPool);
    }
    return 0;
}

// The digests of a "digests" list; false for a name that no row has.
bool ChooseDigests(const std::wstring& List, TDigestChoice& Choice) {
    Choice = TDigestChoice{};
    if (List == L"defaults") {
        Choice = DesignedDigests();
        return true;
    }
    for (const TDigestInfo& digest : DigestTable)
        Choice[digest.Algorithm] = List == L"all";
    if (List == L"all")
        return true;
    for (size_t at = 0; at <= List.size();) {
        const size_t end = std::min(List.find(L',', at), List.size());
        const std::wstring name = List.substr(at, end - at);
        const auto row = std::find_if(DigestTable.begin(), DigestTable.end(),
                                      [&](const TDigestInfo& Digest) { return name == Digest.Name; });
        if (row == DigestTable.end())
            return false;
        Choice[row->Algorithm] = true;
        at = end + 1;
    }
    return Choice.Any();
}

int Digests(const std::wstring& Path, const std::wstring& List) {
    THashOptions options;
    if (!ChooseDigests(List, options.Digests)) {
        std::fprintf(stderr, "bench_job: no digests \"%ls\"\n", List.c_str());
        return 2;
    }
    const TJobRun job = RunJob({Path}, DefaultInlineBlockLimit, options);
    std::printf("job %ls: seconds %.3f  processor seconds %.3f  blocks %d  errors %d\n", List.c_str(), job.Seconds,
                job.Cpu, job.Blocks, job.Errors);
    PrintDigestLines(job.First);
    return job.Blocks == 1 && job.Errors == 0 ? 0 : 1;
}

int Bare(const std::wstring& Path, bool Xxh128, DWORD Block = HashBlockSize) {
    const auto start = TClock::now();
    const double cpuBefore = ProcessCpuSeconds();
    TVerifyProvider provider;
    HCRYPTHASH hash = 0;
    void* state = nullptr;
    HANDLE file = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool started = Xxh128 ? (state = Xxh128Engine.Start()) != nullptr
                                : provider.Get() && CryptCreateHash(provider.Get(), CALG_SHA_256, 0, 0, &hash);
    if (file == INVALID_HANDLE_VALUE || !started) {
        std::fprintf(stderr, "bench_job: cannot open %ls or start the digest (%lu)\n", Path.c_str(), GetLastError());
        return 1;
    }
    std::vector<BYTE> buffer(Block);
    DWORD got = 0;
    int64_t bytes = 0;
    while (ReadFile(file, buffer.data(), Block, &got, nullptr) && got > 0) {
        if (Xxh128)
            Xxh128Engine.Feed(state, buffer.data(), got);
        else
            CryptHashData(hash, buffer.data(), got, 0);
        bytes += got;
    }
    BYTE digest[32];
    DWORD length = sizeof digest;
    if (Xxh128) {
        Xxh128Engine.Finish(state, digest);
        length = static_cast<DWORD>(Xxh128Engine.DigestBytes);
    } else {
        CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
        CryptDestroyHash(hash);
    }
    CloseHandle(file);
    const char* name = Xxh128 ? "XXH128" : "SHA256";
    std::printf("bare %s loop: seconds %.3f  processor seconds %.3f  bytes %lld\ndigest %s: %ls\n", name,
                SecondsSince(start), ProcessCpuSeconds() - cpuBefore, static_cast<long long>(bytes), name,
                DigestHex(digest, length).c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"digests")
        return Digests(argv[2], argv[3]);
    if ((argc == 4 || argc == 5) && std::wstring(argv[1]) == L"bare" && std::wstring(argv[3]) == L"XXH128") {
        const long block = argc == 5 ? std::wcstol(argv[4], nullptr, 10) : static_cast<long>(HashBlockSize);
        if (block <= 0 || block > static_cast<long>(HashBlockSize)) {
            std::fprintf(stderr, "bench_job: the block is 1 to %lu bytes\n", static_cast<unsigned long>(HashBlockSize));
            return 2;
        }
        return Bare(argv[2], true, static_cast<DWORD>(block));
    }
    const std::wstring mode = argc == 3 ? argv[1] : L"";
    if (mode == L"bare")
        return Bare(argv[2], false);
    if (mode == L"big")
        return BigFile(argv[2]);
    if (mode == L"tree")
        return Tree(argv[2]);
    if (mode == L"inline")
        return Inline(argv[2]);
    std::fprintf(
        stderr,
        "usage: bench_job big FILE | tree FOLDER | inline FOLDER | digests FILE LIST | bare FILE [XXH128 [BYTES]]\n");
    return 2;
}
