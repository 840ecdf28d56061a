#include "mainwindow/HashJob.h"

#include <climits>
#include <cmath>
#include <vector>

#include "platform/FileAccess.h"
#include "platform/ScopedHandle.h"
#include "report/LocaleFormat.h"
#include "report/Utils.h"

namespace {

constexpr wchar_t kOpenFailed[] = L"打开失败：";
constexpr wchar_t kSizeFailed[] = L"获取文件大小失败：";
// A read that broke off, or a buffer that could not be committed: the digests would describe
// only part of the file, so the file gets an error block instead.
constexpr wchar_t kReadFailed[] = L"读取失败：";
constexpr wchar_t kReason[] = L"错误原因：";
constexpr wchar_t kCalcTime[] = L"计算时间: ";
constexpr wchar_t kLineBreak[] = L"\r\n";

// Releases the job's read buffer before its end step, or on any other way out of the job.
class TBufferRelease {
public:
    explicit TBufferRelease(void*& Buffer) : buffer_(Buffer) {}
    ~TBufferRelease() { Release(); }
    TBufferRelease(const TBufferRelease&) = delete;
    TBufferRelease& operator=(const TBufferRelease&) = delete;

    void Release() {
        if (buffer_)
            VirtualFree(buffer_, 0, MEM_RELEASE);
        buffer_ = nullptr;
    }

private:
    void*& buffer_;
};

// The digests begun for one file. Each is finished exactly once: into its report line, or, on
// any other way out of the file's processing, finished with its text thrown away, so that no
// platform handle outlives the file.
class TFileDigests {
public:
    TFileDigests() = default;
    ~TFileDigests() { Discard(); }
    TFileDigests(const TFileDigests&) = delete;
    TFileDigests& operator=(const TFileDigests&) = delete;

    void Begin(const wchar_t* Label, uint32_t AlgId, THashContext& Ctx) {
        HashInit(Ctx, AlgId);
        entries_[count_++] = {Label, &Ctx, false};
    }

    // The digest lines in the order the digests were begun.
    std::wstring Lines(bool Upper) {
        std::wstring lines;
        for (int i = 0; i < count_; ++i) {
            TEntry& entry = entries_[i];
            if (entry.Finished)
                continue;
            entry.Finished = true;
            lines += entry.Label + HashFinal(*entry.Ctx, Upper) + kLineBreak;
        }
        return lines;
    }

    void Discard() {
        for (int i = 0; i < count_; ++i) {
            TEntry& entry = entries_[i];
            if (entry.Finished)
                continue;
            entry.Finished = true;
            HashFinal(*entry.Ctx, false);
        }
    }

private:
    struct TEntry {
        const wchar_t* Label;
        THashContext* Ctx;
        bool Finished;
    };
    TEntry entries_[4] = {};
    int count_ = 0;
};

} // namespace

// The digests of one block that may still run on pool tasks. They read the block and write their
// contexts, so every way out of a file waits for them before the buffer is reused or the digests
// are finished; Wait passes on what a digest task threw.
class THashJob::TBlockFeed {
public:
    TBlockFeed() { tasks_.reserve(4); }
    ~TBlockFeed() {
        try {
            Wait();
        } catch (...) {
            // Already on a way out; what the job itself threw, if anything, is what counts.
        }
    }
    TBlockFeed(const TBlockFeed&) = delete;
    TBlockFeed& operator=(const TBlockFeed&) = delete;

    void Add(ITask Task) { tasks_.push_back(std::move(Task)); }
    void Wait() {
        std::vector<ITask> running;
        running.swap(tasks_);
        TTask::WaitForAll(running);
    }

private:
    std::vector<ITask> tasks_;
};

struct THashJob::TAlgorithm {
    const wchar_t* Label;
    uint32_t AlgId;
    bool THashJob::*Calc;
    THashContext THashJob::*Ctx;
};

// In the order of the report lines; the digests are begun in this order too.
const THashJob::TAlgorithm THashJob::Algorithms[4] = {
    {L"MD5: ", CALG_MD5, &THashJob::CalcMD5, &THashJob::Md5Ctx},
    {L"SHA1: ", CALG_SHA1, &THashJob::CalcSHA1, &THashJob::Sha1Ctx},
    {L"SHA256: ", CALG_SHA_256, &THashJob::CalcSHA256, &THashJob::Sha256Ctx},
    {L"CRC32: ", HashTypeCrc32, &THashJob::CalcCRC32, &THashJob::Crc32Ctx},
};

// Slowest first, so that it starts at once and the quicker ones share what time is left: a block
// then costs about as much as SHA256 alone.
const THashJob::TAlgorithm* const THashJob::FeedOrder[4] = {&Algorithms[2], &Algorithms[1], &Algorithms[0],
                                                             &Algorithms[3]};

int RoundProgress(double Value) {
    // nearbyint rounds in the current mode, which nobody here changes from to-nearest-even.
    const double rounded = std::nearbyint(Value);
    if (std::isnan(rounded))
        return 0;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

int ErrorProgress(int FileCount, int iCount) {
    return RoundProgress(100.0 / FileCount * (iCount + 1));
}

int BlockProgress(int FileCount, int iCount, int64_t nFileSize, int64_t nProgressPos) {
    if (nFileSize <= 0)
        return 100;
    return RoundProgress(100.0 / FileCount * iCount +
                         100.0 / static_cast<double>(nFileSize) * static_cast<double>(nProgressPos) / FileCount);
}

THashJob::THashJob(IHashJobHost& Host_, TStringList& FileList_, TCriticalSection& FileListLock_)
    : Host(Host_), FileList(FileList_), FileListLock(FileListLock_) {}

int THashJob::ReadFileCount() {
    TLockGuard lock(FileListLock);
    return FileList.Count();
}

void THashJob::Execute(TTask& Task) {
    bool endStepRun = false;
    TBufferRelease bufferRelease(BufferMemory);
    try {
        const THashOptions options = Host.ReadOptions();
        CalcMD5 = options.MD5;
        CalcSHA1 = options.SHA1;
        CalcSHA256 = options.SHA256;
        CalcCRC32 = options.CRC32;

        int i = 0;
        FileCount = ReadFileCount();
        for (;;) {
            bool canceled = false;
            while (i < FileCount) {
                std::wstring path;
                DWORD listError = 0;
                {
                    TLockGuard lock(FileListLock);
                    path = FileList[i];
                    listError = FileList.Code(i);
                }
                iCount = i;
                ++i;
                // A folder that the intake could not list is reported like a file that cannot
                // be opened; there is nothing to open.
                if (listError != 0)
                    ReportError(kOpenFailed, path, listError);
                else if (HashFile(Task, path) == TFileOutcome::Canceled) {
                    canceled = true;
                    break;
                }
                FileCount = ReadFileCount();
            }
            // A cancel mark that no block loop saw (the last paths all ended before reading)
            // still keeps the job from taking up paths that came in meanwhile.
            const bool mayContinue = !canceled && Task.Status() != TTaskStatus::Canceled;
            // The end step and the intake both run on the main thread: the host looks at the
            // count once more there, so a path queued after our last look is not left behind.
            bufferRelease.Release();
            endStepRun = true;
            if (!Host.SynchronizeJobEnd(FileCount, mayContinue))
                return;
            // Stop may have been pressed after our look at the mark but before the end step ran:
            // a stopped job takes up nothing more. The mark was set on the main thread before
            // the end step ran there, so it is seen here.
            if (Task.Status() == TTaskStatus::Canceled) {
                Host.SynchronizeJobEnd(FileCount, false);
                return;
            }
            endStepRun = false;
            FileCount = ReadFileCount();
        }
    } catch (...) {
        // The current file's resources are already released by their owners; the window still
        // has to leave its running state. What failed stays with the task.
        if (!endStepRun)
            Host.SynchronizeJobEnd(FileCount, false);
        throw;
    }
}

THashJob::TFileOutcome THashJob::HashFile(TTask& Task, const std::wstring& Path) {
    nFileSize = 0;
    nProgressPos = 0;

    // The file system sees the extended form; the report shows the path as it was queued.
    const std::wstring openPath = ExtendedLengthPath(Path);
    DWORD openError = ERROR_SUCCESS;
    TFileHandle file(OpenFileForHashing(openPath, openError));
    if (!file.Valid()) {
        ReportError(kOpenFailed, Path, openError);
        return TFileOutcome::Done;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        ReportError(kSizeFailed, Path, GetLastError());
        return TFileOutcome::Done;
    }
    nFileSize = size.QuadPart;

    // The line options are read per file; the algorithms were fixed at the job's start.
    const THashOptions options = Host.ReadOptions();
    std::wstring block = GetFileNameLine(Path, options.Path);
    if (options.Size)
        block += GetFileSizeLine(nFileSize);
    if (options.Ver)
        block += GetFileVersionLine(openPath, file.Get());
    if (options.Time)
        block += GetFileTimeLine(file.Get());

    if (!(CalcMD5 || CalcSHA1 || CalcSHA256 || CalcCRC32)) {
        Host.SynchronizeResult(block);
        return TFileOutcome::Done;
    }

    TFileDigests digests;
    for (const TAlgorithm& algorithm : Algorithms)
        if (this->*algorithm.Calc)
            digests.Begin(algorithm.Label, algorithm.AlgId, this->*algorithm.Ctx);

    if (!BufferMemory) {
        BufferMemory = Io.VirtualAlloc(nullptr, 2 * SIZE_T(HashBlockSize), MEM_COMMIT, PAGE_READWRITE);
        if (!BufferMemory) {
            const DWORD code = GetLastError();
            digests.Discard();
            ReportError(kReadFailed, Path, code);
            return TFileOutcome::Done;
        }
    }
    const DWORD startTick = GetTickCount();

    // Block n is digested in one half of the buffer while block n + 1 is read into the other.
    BYTE* const halves[2] = {static_cast<BYTE*>(BufferMemory), static_cast<BYTE*>(BufferMemory) + HashBlockSize};
    int current = 0;
    DWORD readError = ERROR_SUCCESS;
    const auto readBlock = [&](BYTE* Into) {
        BytesRead = 0;
        if (Io.ReadFile(file.Get(), Into, HashBlockSize, &BytesRead, nullptr))
            return true;
        readError = GetLastError();
        return false;
    };

    // Declared after the digests: every way out waits for the digest tasks before the guards
    // finish the digests and close the file.
    TBlockFeed feed;
    // The job looks at the cancel mark before each read, and nowhere else; a cancelled file gets
    // no block.
    if (Task.Status() == TTaskStatus::Canceled)
        return TFileOutcome::Canceled;
    bool readFailed = !readBlock(halves[current]);
    while (!readFailed && BytesRead > 0) {
        Buffer = halves[current];
        StartFeed(feed);
        nProgressPos += BytesRead;
        FileCount = ReadFileCount();
        // Handed over once the block is in the digests' hands; its value depends on nothing they do.
        Host.SynchronizeProgress(BlockProgress(FileCount, iCount, nFileSize, nProgressPos));
        if (BytesRead < HashBlockSize)
            break;
        if (Task.Status() == TTaskStatus::Canceled)
            return TFileOutcome::Canceled;
        current ^= 1;
        readFailed = !readBlock(halves[current]);
        feed.Wait();
    }
    feed.Wait();

    if (readFailed) {
        digests.Discard();
        ReportError(kReadFailed, Path, readError);
        return TFileOutcome::Done;
    }
    block += digests.Lines(options.Upcase);
    if (options.CalcTime) {
        // Tick counts wrap after 49.7 days; the unsigned difference is right across the wrap.
        const DWORD elapsedMs = GetTickCount() - startTick;
        block += kCalcTime + FormatFixed2(elapsedMs / 1000.0) + L"s" + GetSpeedText(nFileSize, elapsedMs) +
                 kLineBreak;
    }
    Host.SynchronizeResult(block);
    return TFileOutcome::Done;
}

void THashJob::StartFeed(TBlockFeed& Feed) {
    const void* data = Buffer;
    const DWORD length = BytesRead;
    for (const TAlgorithm* algorithm : FeedOrder) {
        if (!(this->*algorithm->Calc))
            continue;
        THashContext* ctx = &(this->*algorithm->Ctx);
        if (length <= InlineBlockLimit)
            HashUpdate(*ctx, data, length);
        else
            Feed.Add(TTask::Run([ctx, data, length](TTask&) { HashUpdate(*ctx, data, length); }));
    }
}

void THashJob::ReportError(const wchar_t* Label, const std::wstring& Path, DWORD Code) {
    Host.SynchronizeResult(Label + Path + kLineBreak + kReason + SysErrorMessage(Code) + kLineBreak);
    Host.SynchronizeProgress(ErrorProgress(FileCount, iCount));
}
