#include "HashJob.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "FileAccess.h"
#include "ScopedHandle.h"
#include "LocaleFormat.h"
#include "Utils.h"

namespace {

constexpr wchar_t OpenFailedLabel[] = L"打开失败：";
constexpr wchar_t SizeFailedLabel[] = L"获取文件大小失败：";
// A read that broke off, or a buffer that could not be committed: the digests would describe
// only part of the file, so the file gets an error block instead.
constexpr wchar_t ReadFailedLabel[] = L"读取失败：";
constexpr wchar_t ReasonLabel[] = L"错误原因：";
constexpr wchar_t CalcTimeLabel[] = L"计算时间: ";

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

// A record's digests are lower-case whatever case the report's lines use.
std::wstring LowerHex(std::wstring Hex) {
    for (wchar_t& c : Hex)
        if (c >= L'A' && c <= L'F')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return Hex;
}

// The full path of a queued path, as the record keeps it; the path itself when the system
// cannot make one.
std::wstring FullPath(const std::wstring& Path) {
    DWORD size = GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return Path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(Path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return Path;
    full.resize(length);
    return full;
}

// Checksum files in the system's ANSI code page.
std::wstring DecodeAnsi(std::string_view Bytes) {
    if (Bytes.empty())
        return {};
    const int length = static_cast<int>(Bytes.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, Bytes.data(), length, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, Bytes.data(), length, text.data(), n);
    return text;
}

} // namespace

// Our CRC-32 stands in DigestTable under HashLib's own id.
static_assert(OwnCrc32AlgId == HashTypeCrc32);

// The digests begun for one file. Each is finished exactly once: into its report line, or, on
// any other way out of the file's processing, finished with its text thrown away, so that no
// platform handle outlives the file.
class THashJob::TFileDigests {
public:
    TFileDigests() = default;
    ~TFileDigests() { Discard(); }
    TFileDigests(const TFileDigests&) = delete;
    TFileDigests& operator=(const TFileDigests&) = delete;

    void Begin(const TDigestInfo& Digest, THashContext& Ctx) {
        HashInit(Ctx, Digest.AlgId);
        entries_[count_++] = {&Digest, &Ctx, false};
    }

    // The digest lines in the order the digests were begun; each digest also into Record.
    std::wstring Lines(bool Upper, TFileRecord& Record) {
        std::wstring lines;
        for (int i = 0; i < count_; ++i) {
            TEntry& entry = entries_[i];
            if (entry.Finished)
                continue;
            entry.Finished = true;
            const std::wstring digest = HashFinal(*entry.Ctx, Upper);
            Record.Digests[static_cast<size_t>(entry.Digest->Algorithm)] = LowerHex(digest);
            lines += std::wstring(entry.Digest->Name) + L": " + digest + LineBreak;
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
        const TDigestInfo* Digest;
        THashContext* Ctx;
        bool Finished;
    };
    TEntry entries_[ChecksumAlgorithmCount] = {};
    int count_ = 0;
};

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
    : Host(Host_), FileList(FileList_), FileListLock(FileListLock_) {
}

int THashJob::ReadFileCount() {
    TLockGuard lock(FileListLock);
    return FileList.Count();
}

void THashJob::Execute(TTask& Task) {
    bool endStepRun = false;
    TBufferRelease bufferRelease(BufferMemory);
    try {
        Calc = Host.ReadOptions().Digests;

        // A verification comes before the paths of the list (dropped while it ran).
        const bool verified = VerifyPath.empty() || RunVerification(Task);
        int i = 0;
        FileCount = ReadFileCount();
        for (;;) {
            bool canceled = !verified;
            while (!canceled && i < FileCount) {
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
                    ReportError(OpenFailedLabel, path, listError);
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

void THashJob::VerifyChecksumFile(std::wstring ChecksumPath) {
    VerifyPath = std::move(ChecksumPath);
}

bool THashJob::ReadChecksumFile(std::string& Bytes) {
    const std::wstring openPath = ExtendedLengthPath(VerifyPath);
    DWORD openError = ERROR_SUCCESS;
    TFileHandle file(OpenFileForHashing(openPath, openError));
    if (!file.Valid()) {
        ReportError(OpenFailedLabel, VerifyPath, openError);
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        ReportError(SizeFailedLabel, VerifyPath, GetLastError());
        return false;
    }
    if (static_cast<uint64_t>(size.QuadPart) > MaxChecksumFileSize) {
        Host.SynchronizeResult(ChecksumFileProblemBlock(VerifyPath, TChecksumFileProblem::TooLarge, {}));
        return false;
    }
    Bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < Bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, HashBlockSize));
        DWORD read = 0;
        if (!Io.ReadFile(file.Get(), Bytes.data() + done, chunk, &read, nullptr)) {
            ReportError(ReadFailedLabel, VerifyPath, GetLastError());
            return false;
        }
        if (read == 0)
            break; // the file shrank since its size was read
        done += read;
    }
    Bytes.resize(done);
    return true;
}

bool THashJob::RunVerification(TTask& Task) {
    // Progress while the checksum file is read and understood counts as the first of one entry.
    FileCount = 1;
    iCount = 0;
    std::string bytes;
    if (!ReadChecksumFile(bytes)) {
        Host.SynchronizeVerifyFault();
        return true;
    }
    const TChecksumFile parsed = ParseChecksumFile(bytes, VerifyPath, &DecodeAnsi);
    bytes = std::string();
    if (parsed.Entries.empty()) {
        const TChecksumFileProblem problem =
            parsed.BadLines.empty() ? TChecksumFileProblem::Empty : TChecksumFileProblem::NoUsableLine;
        Host.SynchronizeResult(ChecksumFileProblemBlock(VerifyPath, problem, parsed.BadLines));
        Host.SynchronizeVerifyFault();
        return true;
    }

    // Each entry is checked with its own algorithm only; the option boxes keep their states.
    struct TRestore {
        TDigestChoice& Calc;
        const TDigestChoice Saved;
        bool& Verifying;
        ~TRestore() {
            Calc = Saved;
            Verifying = false;
        }
    } restore{Calc, Calc, Verifying};

    Verifying = true;
    FileCount = static_cast<int32_t>(parsed.Entries.size());
    TVerifyTally tally;
    for (size_t e = 0; e < parsed.Entries.size(); ++e) {
        const TChecksumEntry& entry = parsed.Entries[e];
        iCount = static_cast<int32_t>(e);
        Calc = TDigestChoice();
        Calc[entry.Algorithm] = true;
        const TFileOutcome outcome = HashFile(Task, entry.Path, &entry);
        if (outcome == TFileOutcome::Canceled)
            return false;
        tally.Add(outcome == TFileOutcome::Failed ? TVerifyOutcome::Unreadable
                  : LastMatched                   ? TVerifyOutcome::Equal
                                                  : TVerifyOutcome::Different);
    }
    Host.SynchronizeResult(VerifySummaryBlock(VerifyPath, tally, parsed.BadLines));
    // Done, also when the last entries were empty files, which show no progress of their own.
    Host.SynchronizeProgress(100);
    if (tally.AnyFault())
        Host.SynchronizeVerifyFault();
    return true;
}

THashJob::TFileOutcome THashJob::HashFile(TTask& Task, const std::wstring& Path, const TChecksumEntry* Expected) {
    nFileSize = 0;
    nProgressPos = 0;

    // The file system sees the extended form; the report shows the path as it was queued.
    const std::wstring openPath = ExtendedLengthPath(Path);
    DWORD openError = ERROR_SUCCESS;
    TFileHandle file(OpenFileForHashing(openPath, openError));
    if (!file.Valid()) {
        ReportError(OpenFailedLabel, Path, openError);
        return TFileOutcome::Failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        ReportError(SizeFailedLabel, Path, GetLastError());
        return TFileOutcome::Failed;
    }
    nFileSize = size.QuadPart;

    // The line options are read per file; the algorithms were fixed at the job's start.
    const THashOptions options = Host.ReadOptions();
    std::wstring block = DescribeFile(openPath, file.Get(), Path, options);

    if (!Calc.Any()) {
        TFileRecord record;
        record.Path = FullPath(Path);
        Host.SynchronizeRecord(record);
        Host.SynchronizeResult(block);
        return TFileOutcome::Done;
    }

    // Begun, and their lines written, in the table's order.
    TFileDigests digests;
    for (const TDigestInfo& digest : DigestTable)
        if (Calc[digest.Algorithm])
            digests.Begin(digest, Contexts[static_cast<size_t>(digest.Algorithm)]);

    if (!BufferMemory) {
        BufferMemory =
            Io.VirtualAlloc(nullptr, std::max(RingSlots, 1) * SIZE_T(HashBlockSize), MEM_COMMIT, PAGE_READWRITE);
        if (!BufferMemory) {
            const DWORD code = GetLastError();
            digests.Discard();
            ReportError(ReadFailedLabel, Path, code);
            return TFileOutcome::Failed;
        }
    }
    const DWORD startTick = GetTickCount();

    DWORD readError = ERROR_SUCCESS;
    bool canceled = false;
    const bool readOk = ReadBlocks(Task, file.Get(), readError, canceled);
    if (canceled)
        return TFileOutcome::Canceled;
    if (!readOk) {
        digests.Discard();
        ReportError(ReadFailedLabel, Path, readError);
        return TFileOutcome::Failed;
    }
    FinishBlock(block, digests, Path, options, startTick, Expected);
    return TFileOutcome::Done;
}

std::wstring THashJob::DescribeFile(const std::wstring& OpenPath, HANDLE File, const std::wstring& Path,
                                    const THashOptions& Options) {
    std::wstring block = GetFileNameLine(Path, Options.Path);
    if (Options.Size)
        block += GetFileSizeLine(nFileSize);
    if (Options.Ver)
        block += GetFileVersionLine(OpenPath, File);
    if (Options.Time)
        block += GetFileTimeLine(File);
    return block;
}

void THashJob::FinishBlock(std::wstring& Block, TFileDigests& Digests, const std::wstring& Path,
                           const THashOptions& Options, DWORD StartTick, const TChecksumEntry* Expected) {
    TFileRecord record;
    record.Path = FullPath(Path);
    Block += Digests.Lines(Options.Upcase, record);
    if (Options.CalcTime) {
        // Tick counts wrap after 49.7 days; the unsigned difference is right across the wrap.
        const DWORD elapsedMs = GetTickCount() - StartTick;
        Block +=
            CalcTimeLabel + FormatFixed2(elapsedMs / 1000.0) + L"s" + GetSpeedText(nFileSize, elapsedMs) + LineBreak;
    }
    if (Expected) {
        LastMatched = SameDigest(record.Digest(Expected->Algorithm), Expected->Expected);
        Block += VerifyResultLine(LastMatched, Expected->Expected);
    }
    Host.SynchronizeRecord(record);
    Host.SynchronizeResult(Block);
}

void THashJob::ReportError(const wchar_t* Label, const std::wstring& Path, DWORD Code) {
    TFileRecord record;
    record.Path = FullPath(Path);
    record.Failed = true;
    record.Error = SysErrorMessage(Code);
    Host.SynchronizeRecord(record);
    Host.SynchronizeResult(Label + Path + LineBreak + ReasonLabel + SysErrorMessage(Code) + LineBreak);
    Host.SynchronizeProgress(ErrorProgress(FileCount, iCount));
}
