// A verification against a checksum file, against a hash job over the same files in the same run:
//
//   bench_verify FOLDER [ROUNDS]
//
// Every file below FOLDER is hashed once with SHA256 alone by the real job, and the records it
// leaves are written as FOLDER\..\bench.sha256 by the real writer (paths relative to the
// checksum file's folder). Then, ROUNDS times (default 3), alternating: the hash job over the
// listed files with SHA256 alone, and the verification job over the checksum file. Each run prints
// its seconds and files per second; the end prints the best of each and the ratio
// verification / hash job (1.00: the same speed). The default line options apply to both.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "BenchArgs.h"
#include "ChecksumPath.h"
#include "ChecksumWriter.h"
#include "HashJob.h"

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

} // namespace

int wmain(int argc, wchar_t** argv) {
    const auto args = FolderAndNumber(argc, argv, "bench_verify FOLDER [ROUNDS]", 3);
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
