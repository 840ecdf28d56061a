#include "HashJob.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "FileAccess.h"
#include "ScopedHandle.h"
#include "LocaleFormat.h"
#include "Texts.h"
#include "Utils.h"
#include "VisibleName.h"

namespace {

using Texts::OpenFailedLabel;
using Texts::SizeFailedLabel;
// A read that broke off, or a buffer that could not be committed: the digests would describe
// only part of the file, so the file gets an error block instead.
using Texts::ReadFailedLabel;
// A digest that could not be started, fed or finished: the same, for the same reason.
using Texts::CalcTimeLabel;
using Texts::DigestFailedLabel;
using Texts::ReasonLabel;

// The system's text for Code; its number where the system has no text (CryptoAPI's codes
// under some systems).
std::wstring ReasonText(DWORD Code) {
    std::wstring text = SysErrorMessage(Code);
    if (!text.empty())
        return text;
    wchar_t number[16];
    swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(Code));
    return number;
}

// The full path of a queued path, as the record keeps it. Made from the extended form that the
// file was opened by, not by GetFullPathNameW, which would cut a trailing dot or blank of the
// name and so name another file in a checksum file.
std::wstring FullPath(const std::wstring& Path) {
    constexpr std::wstring_view extended = L"\\\\?\\";
    constexpr std::wstring_view extendedUnc = L"\\\\?\\UNC\\";
    if (Path.rfind(extended, 0) == 0)
        return Path; // given in that form: kept as it was given
    const std::wstring full = ExtendedLengthPath(Path);
    if (full.rfind(extendedUnc, 0) == 0)
        return L"\\\\" + full.substr(extendedUnc.size());
    if (full.rfind(extended, 0) == 0)
        return full.substr(extended.size());
    return Path;
}

// A listed file that is not there: counted and listed apart from the files that are.
bool IsMissingFileError(DWORD Code) {
    return Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND;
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

    // False, with Failure set, when the digest could not start.
    bool Begin(const TDigestInfo& Digest, THashContext& Ctx, TDigestFailure& Failure) {
        entries_[count_++] = {&Digest, &Ctx, false};
        if (HashInit(Ctx, Digest.AlgId))
            return true;
        Failure = {&Digest, Ctx.Error};
        return false;
    }

    // Finishes every digest. The digest lines in the order the digests were begun, and each
    // digest into Record; false, with the first failure in Failure, when any digest failed on
    // the way or at its finish.
    bool Finish(bool Upper, std::wstring& Lines, TFileRecord& Record, TDigestFailure& Failure) {
        for (int i = 0; i < count_; ++i) {
            TEntry& entry = entries_[i];
            if (entry.Finished)
                continue;
            entry.Finished = true;
            const std::wstring digest = HashFinal(*entry.Ctx, Upper);
            if (entry.Ctx->Error != ERROR_SUCCESS) {
                if (!Failure.Digest)
                    Failure = {entry.Digest, entry.Ctx->Error};
                continue;
            }
            // A record's digests are lower-case whatever case the report's lines use.
            Record.Digests[static_cast<size_t>(entry.Digest->Algorithm)] = LowerHex(digest);
            Lines += std::wstring(entry.Digest->Name) + L": " + digest + LineBreak;
        }
        return Failure.Digest == nullptr;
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
    // The read buffer goes before the end step, and on any other way out of the job.
    struct TBufferRelease {
        THashJob& Job;
        ~TBufferRelease() { Job.ReleaseBuffer(); }
    } bufferRelease{*this};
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
                    FileList.MarkTaken(i + 1);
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
            ReleaseBuffer();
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

THashJob::TReadResult THashJob::ReadChecksumFile(TTask& Task, std::string& Bytes) {
    const std::wstring openPath = ExtendedLengthPath(VerifyPath);
    DWORD openError = ERROR_SUCCESS;
    TFileHandle file(OpenFileForHashing(openPath, openError));
    if (!file.Valid()) {
        ReportError(OpenFailedLabel, VerifyPath, openError);
        return TReadResult::Failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        ReportError(SizeFailedLabel, VerifyPath, GetLastError());
        return TReadResult::Failed;
    }
    if (static_cast<uint64_t>(size.QuadPart) > MaxChecksumFileSize) {
        Host.SynchronizeResult(ChecksumFileProblemBlock(VerifyPath, TChecksumFileProblem::TooLarge));
        return TReadResult::Failed;
    }
    // Read through the job's buffer: a read that outlives a cancel must not write into Bytes.
    DWORD error = ERROR_SUCCESS;
    if (!CommitBuffer(error)) {
        ReportError(ReadFailedLabel, VerifyPath, error);
        return TReadResult::Failed;
    }
    Bytes.clear();
    Bytes.reserve(static_cast<size_t>(size.QuadPart));
    BYTE* const block = static_cast<BYTE*>(BufferMemory);
    // Up to the size read above and no further: the file shrank if it ends before.
    while (Bytes.size() < static_cast<size_t>(size.QuadPart)) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size_t(size.QuadPart) - Bytes.size(), HashBlockSize));
        DWORD read = 0;
        const TReadResult result = ReadAt(Task, file.Get(), block, chunk, int64_t(Bytes.size()), read, error);
        if (result == TReadResult::Canceled)
            return result;
        if (result == TReadResult::Failed) {
            ReportError(ReadFailedLabel, VerifyPath, error);
            return result;
        }
        if (read == 0)
            break;
        Bytes.append(reinterpret_cast<const char*>(block), read);
    }
    return TReadResult::Done;
}

bool THashJob::RunVerification(TTask& Task) {
    // Progress while the checksum file is read and understood counts as the first of one entry.
    FileCount = 1;
    iCount = 0;
    std::string bytes;
    const TReadResult read = ReadChecksumFile(Task, bytes);
    if (read == TReadResult::Canceled)
        return false;
    if (read == TReadResult::Failed) {
        Host.SynchronizeVerifyVerdict(TVerifyVerdict::Fault);
        return true;
    }
    const TChecksumFile parsed = ParseChecksumFile(bytes, VerifyPath, &DecodeAnsi);
    bytes = std::string();
    if (const TChecksumFileProblem problem = ProblemOf(parsed); problem != TChecksumFileProblem::None) {
        Host.SynchronizeResult(ChecksumFileProblemBlock(VerifyPath, problem, parsed));
        Host.SynchronizeVerifyVerdict(TVerifyVerdict::Fault);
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
    TVerifySummary summary;
    summary.BadLines = parsed.BadLines;
    summary.Signed = parsed.Signed;
    std::vector<std::wstring> missing;
    for (size_t e = 0; e < parsed.Entries.size(); ++e) {
        const TChecksumEntry& entry = parsed.Entries[e];
        iCount = static_cast<int32_t>(e);
        Calc = TDigestChoice();
        Calc[entry.Algorithm] = true;
        const TFileOutcome outcome = HashFile(Task, entry.Path, &entry);
        if (outcome == TFileOutcome::Canceled)
            return false;
        if (entry.OutsideFolder)
            ++summary.OutsideFolder;
        if (outcome == TFileOutcome::Missing)
            missing.push_back(entry.Path);
        summary.Tally.Add(outcome == TFileOutcome::Missing  ? TVerifyOutcome::Missing
                          : outcome == TFileOutcome::Failed ? TVerifyOutcome::Unreadable
                          : LastMatched                     ? TVerifyOutcome::Equal
                                                            : TVerifyOutcome::Different);
    }
    if (!missing.empty())
        Host.SynchronizeResult(MissingFilesBlock(missing));
    Host.SynchronizeResult(VerifySummaryBlock(VerifyPath, summary));
    // Done, also when the last entries were empty files, which show no progress of their own.
    Host.SynchronizeProgress(100);
    Host.SynchronizeVerifyVerdict(summary.Tally.Verdict());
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
        if (Expected && IsMissingFileError(openError)) {
            Host.SynchronizeProgress(ErrorProgress(FileCount, iCount));
            return TFileOutcome::Missing;
        }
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

    if (!Calc.Any()) {
        TFileRecord record;
        record.Path = FullPath(Path);
        Host.SynchronizeRecord(record);
        Host.SynchronizeResult(DescribeFile(openPath, file.Get(), Path, nFileSize, options));
        return TFileOutcome::Done;
    }

    // Begun, and their lines written, in the table's order.
    TFileDigests digests;
    TDigestFailure failure;
    for (const TDigestInfo& digest : DigestTable)
        if (Calc[digest.Algorithm] &&
            !digests.Begin(digest, Contexts[static_cast<size_t>(digest.Algorithm)], failure)) {
            digests.Discard();
            ReportDigestError(Path, failure);
            return TFileOutcome::Failed;
        }

    DWORD bufferError = ERROR_SUCCESS;
    if (!CommitBuffer(bufferError)) {
        digests.Discard();
        ReportError(ReadFailedLabel, Path, bufferError);
        return TFileOutcome::Failed;
    }
    const DWORD startTick = GetTickCount();

    DWORD readError = ERROR_SUCCESS;
    const TReadResult read = ReadBlocks(Task, file.Get(), readError);
    if (read == TReadResult::Canceled)
        return TFileOutcome::Canceled;
    if (read == TReadResult::Failed) {
        digests.Discard();
        ReportError(ReadFailedLabel, Path, readError);
        return TFileOutcome::Failed;
    }
    std::wstring lines;
    TFileRecord record;
    if (!digests.Finish(options.Upcase, lines, record, failure)) {
        ReportDigestError(Path, failure);
        return TFileOutcome::Failed;
    }
    // Tick counts wrap after 49.7 days; the unsigned difference is right across the wrap.
    const DWORD elapsedMs = GetTickCount() - startTick;
    // The file may have shrunk or grown since its size was read: the block tells what was read.
    std::wstring block = DescribeFile(openPath, file.Get(), Path, nProgressPos, options);
    record.Path = FullPath(Path);
    FinishBlock(block, lines, record, options, elapsedMs, nProgressPos, Expected);
    return TFileOutcome::Done;
}

std::wstring THashJob::DescribeFile(const std::wstring& OpenPath, HANDLE File, const std::wstring& Path, int64_t Size,
                                    const THashOptions& Options) {
    std::wstring block = GetFileNameLine(Path, Options.Path);
    if (Options.Size)
        block += GetFileSizeLine(Size);
    if (Options.Ver)
        block += GetFileVersionLine(OpenPath, File);
    if (Options.Time)
        block += GetFileTimeLine(File);
    return block;
}

void THashJob::FinishBlock(std::wstring& Block, const std::wstring& Lines, TFileRecord& Record,
                           const THashOptions& Options, DWORD ElapsedMs, int64_t Size, const TChecksumEntry* Expected) {
    Block += Lines;
    if (Options.CalcTime)
        Block += CalcTimeLabel + Texts::SecondsText(FormatFixed2(ElapsedMs / 1000.0)) + GetSpeedText(Size, ElapsedMs) +
                 LineBreak;
    if (Expected) {
        LastMatched = SameDigest(Record.Digest(Expected->Algorithm), Expected->Expected);
        Block += VerifyResultLine(LastMatched, Expected->Expected);
    }
    Host.SynchronizeRecord(Record);
    Host.SynchronizeResult(Block);
}

void THashJob::ReportError(const wchar_t* Label, const std::wstring& Path, DWORD Code) {
    TFileRecord record;
    record.Path = FullPath(Path);
    record.Failed = true;
    record.Error = SysErrorMessage(Code);
    Host.SynchronizeRecord(record);
    Host.SynchronizeResult(Label + VisibleName(Path) + LineBreak + ReasonLabel + SysErrorMessage(Code) + LineBreak);
    Host.SynchronizeProgress(ErrorProgress(FileCount, iCount));
}

void THashJob::ReportDigestError(const std::wstring& Path, const TDigestFailure& Failure) {
    // The digest's name, as its report line starts, before the system's text.
    const std::wstring reason = std::wstring(Failure.Digest->Name) + L": " + ReasonText(Failure.Code);
    TFileRecord record;
    record.Path = FullPath(Path);
    record.Failed = true;
    record.Error = reason;
    Host.SynchronizeRecord(record);
    Host.SynchronizeResult(DigestFailedLabel + Path + LineBreak + ReasonLabel + reason + LineBreak);
    Host.SynchronizeProgress(ErrorProgress(FileCount, iCount));
}
