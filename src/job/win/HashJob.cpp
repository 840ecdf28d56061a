#include "HashJob.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "FileAccess.h"
#include "HashJobWork.h"
#include "ScopedHandle.h"
#include "PlatformError.h"
#include "SignatureLimits.h"
#include "WorkWindow.h"

namespace {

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

THashJob::THashJob(IHashJobHost& Host, TStringList& FileList, TCriticalSection& FileListLock)
    : host_(Host), fileList_(FileList), fileListLock_(FileListLock) {
}

int THashJob::ReadFileCount() {
    TLockGuard lock(fileListLock_);
    return fileList_.Count();
}

// The pool tasks that prepare small files ahead of the one being reported. Each task takes the
// next item of the window, fills and prepares it in the item's place, and takes the next; the
// job's thread waits for the item whose turn it is. Every way out closes the window and waits
// for the tasks, so that no task touches a place, a buffer or the list after the job's items.
class THashJob::TFileWorkers {
public:
    TFileWorkers(THashJob& Job, TTask& JobTask, int Window, unsigned Workers)
        : job_(Job), jobTask_(JobTask), window_(Window), places_(static_cast<size_t>(window_.Size())) {
        try {
            for (unsigned i = 0; i < std::max(Workers, 1u); ++i)
                tasks_.push_back(TTask::Run([this](TTask&) { Work(); }));
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~TFileWorkers() { Stop(); }
    TFileWorkers(const TFileWorkers&) = delete;
    TFileWorkers& operator=(const TFileWorkers&) = delete;

    // Items below Count exist.
    void Extend(int64_t Count) { window_.Extend(Count); }
    // Item, the next to report, once it is prepared.
    TFileWork& Wait(int64_t Item) {
        if (!window_.WaitDone(Item))
            throw std::logic_error("an item of a closed window was waited for");
        return places_[static_cast<size_t>(window_.PlaceOf(Item))];
    }
    // The item waited for last is reported: its place takes another.
    void Reported() { window_.Reported(); }

private:
    void Work() {
        TReadBuffer buffer; // each task reads into a buffer of its own
        int64_t item = 0;
        while (window_.Take(item)) {
            TFileWork& work = places_[static_cast<size_t>(window_.PlaceOf(item))];
            work = TFileWork{};
            try {
                job_.FillWork(static_cast<int32_t>(item), work);
                job_.PrepareFile(jobTask_, work, buffer);
            } catch (...) {
                work.File.Reset();
                work.Exception = std::current_exception();
                work.Stage = TFileWork::TStage::Thrown;
            }
            window_.Done(item);
        }
        ReleaseBuffer(buffer);
    }

    void Stop() {
        window_.Close();
        std::vector<TTaskPtr> running;
        running.swap(tasks_);
        try {
            TTask::WaitForAll(running);
        } catch (...) {
            // A task keeps what its preparation threw in the item; nothing else gets here.
        }
    }

    THashJob& job_;
    TTask& jobTask_;
    TWorkWindow window_;
    std::vector<TFileWork> places_;
    std::vector<TTaskPtr> tasks_;
};

void THashJob::Execute(TTask& Task) {
    bool endStepRun = false;
    // The read buffers go before the end step, and on any other way out of the job.
    struct TBufferRelease {
        THashJob& Job;
        ~TBufferRelease() {
            Job.ReleaseBuffer(Job.ring_);
            Job.ReleaseBuffer(Job.small_);
        }
    } bufferRelease{*this};
    try {
        options_ = Options;
        calc_ = options_.Digests;

        // A verification comes before the paths of the list (dropped while it ran).
        const bool verified = verifyPath_.empty() || RunVerification(Task);
        int32_t next = 0;
        fileCount_ = ReadFileCount();
        for (;;) {
            const bool canceled = !verified || !ReportItems(Task, next, nullptr);
            // A cancel mark that no block loop saw (the last paths all ended before reading)
            // still keeps the job from taking up paths that came in meanwhile.
            const bool mayContinue = !canceled && Task.Status() != TTaskStatus::Canceled;
            // The end step and the intake both run on the main thread: the host looks at the
            // count once more there, so a path queued after our last look is not left behind.
            ReleaseBuffer(ring_);
            ReleaseBuffer(small_);
            endStepRun = true;
            if (!host_.SynchronizeJobEnd(fileCount_, mayContinue))
                return;
            // Stop may have been pressed after our look at the mark but before the end step ran:
            // a stopped job takes up nothing more. The mark was set on the main thread before
            // the end step ran there, so it is seen here.
            if (Task.Status() == TTaskStatus::Canceled) {
                host_.SynchronizeJobEnd(fileCount_, false);
                return;
            }
            endStepRun = false;
            fileCount_ = ReadFileCount();
        }
    } catch (...) {
        // The files in flight are already released by their owners; the window still has to
        // say what ended the job and leave its running state. What failed stays with the task.
        if (!endStepRun) {
            try {
                host_.SynchronizeJobFailure(std::current_exception());
            } catch (...) {
                // The end step below must run all the same; the failure passed on is the first.
            }
            host_.SynchronizeJobEnd(fileCount_, false);
        }
        throw;
    }
}

void THashJob::VerifyChecksumFile(std::wstring ChecksumPath) {
    verifyPath_ = std::move(ChecksumPath);
}

void THashJob::FillWork(int32_t Index, TFileWork& Work) {
    Work.Index = Index;
    if (verifying_) {
        Work.Expected = (*verifyEntries_)[static_cast<size_t>(Index)];
        const TChecksumEntry& entry = *Work.Expected;
        Work.Path = entry.Path;
        Work.CheckedWith = entry.Algorithm;
        // Each entry is checked with its own algorithm only, whatever the option boxes say; an
        // entry of several candidates with all of them until a file has shown which it is.
        Work.Calc = TDigestChoice();
        const int decided = entry.ByLength ? decidedByContent_[static_cast<size_t>(entry.Algorithm)].load() : Undecided;
        if (entry.ByLength && decided == Undecided) {
            for (TChecksumAlgorithm candidate : AlgorithmsOfHexLength(entry.Expected.size()))
                Work.Calc[candidate] = true;
        } else {
            Work.CheckedWith = decided == Undecided ? entry.Algorithm : static_cast<TChecksumAlgorithm>(decided);
            Work.Calc[Work.CheckedWith] = true;
        }
        return;
    }
    Work.Calc = calc_;
    TLockGuard lock(fileListLock_);
    Work.Path = fileList_[Index];
    // A folder that the intake could not list is reported like a file that cannot be opened;
    // there is nothing to open.
    Work.ListError = fileList_.Code(Index);
}

unsigned THashJob::ProcessorCount() const {
    if (Processors != 0)
        return Processors;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

bool THashJob::ReportItems(TTask& Task, int32_t& Next,
                           const std::function<void(const TFileWork&, TFileOutcome)>& OnReported) {
    std::unique_ptr<TFileWorkers> workers;
    TFileWork alone;
    while (Next < fileCount_) {
        // A verification's entries may all come to no block (missing files hand over their
        // progress only) and never read: the mark ends it before the next entry.
        if (verifying_ && Task.Status() == TTaskStatus::Canceled)
            return false;
        if (!verifying_) {
            // The intake keeps a walk from running too far ahead of the paths taken up here.
            TLockGuard lock(fileListLock_);
            fileList_.MarkTaken(Next + 1);
        }
        TFileWork* work = &alone;
        if (FilesInFlight > 1) {
            if (!workers)
                workers = std::make_unique<TFileWorkers>(*this, Task, FilesInFlight,
                                                         std::min<unsigned>(ProcessorCount(), unsigned(FilesInFlight)));
            workers->Extend(fileCount_);
            work = &workers->Wait(Next);
        } else {
            alone = TFileWork{};
            FillWork(Next, alone);
            PrepareFile(Task, alone, small_);
        }
        const TFileOutcome outcome = Report(Task, *work);
        if (outcome == TFileOutcome::Canceled)
            return false;
        if (OnReported)
            OnReported(*work, outcome);
        if (workers)
            workers->Reported();
        ++Next;
        // A verification's count is that of its checksum file's entries, which does not grow.
        if (!verifying_)
            fileCount_ = ReadFileCount();
    }
    return true;
}

THashJob::TFileOutcome THashJob::Report(TTask& Task, TFileWork& Work) {
    using TStage = TFileWork::TStage;
    itemIndex_ = Work.Index;
    switch (Work.Stage) {
    case TStage::Thrown:
        std::rethrow_exception(Work.Exception);
    case TStage::Canceled:
        return TFileOutcome::Canceled;
    case TStage::Missing:
        host_.SynchronizeProgress(ErrorProgress(fileCount_, itemIndex_));
        return TFileOutcome::Missing;
    case TStage::Large:
        HashLargeFile(Task, Work);
        if (Work.Stage == TStage::Canceled)
            return TFileOutcome::Canceled;
        break;
    case TStage::Listed:
    case TStage::Prepared:
        if (Work.ReadAhead && Task.Status() == TTaskStatus::Canceled)
            return TFileOutcome::Canceled;
        if (Work.BlockRead > 0) {
            if (!verifying_)
                fileCount_ = ReadFileCount();
            host_.SynchronizeProgress(BlockProgress(fileCount_, itemIndex_, Work.SizeAtOpen, Work.BlockRead));
        }
        break;
    }
    if (Work.Expected && Work.Expected->ByLength)
        SettleCandidate(Work);
    host_.SynchronizeFile(Work.Record, Work.Block);
    if (!Work.Record.Failed())
        return TFileOutcome::Done;
    host_.SynchronizeProgress(ErrorProgress(fileCount_, itemIndex_));
    return TFileOutcome::Failed;
}

THashJob::TReadResult THashJob::ReadSmallFile(TTask& Task, const std::wstring& Path, uint64_t MaxSize,
                                              std::string& Bytes, TSmallFileError& Error) {
    const std::wstring openPath = ExtendedLengthPath(Path);
    TFileHandle file(OpenFileForHashing(openPath, Error.Code));
    if (!file.Valid()) {
        Error.Failure = TFileFailure::Open;
        return TReadResult::Failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) {
        Error = {TFileFailure::Size, GetLastError()};
        return TReadResult::Failed;
    }
    if (static_cast<uint64_t>(size.QuadPart) > MaxSize) {
        Error.TooLarge = true;
        return TReadResult::Failed;
    }
    // Read through a buffer of the job's own, a block of ChecksumReadBlock bytes: a read that
    // outlives a cancel must not write into Bytes. It goes once the file is read; the files to
    // verify take the ring.
    TReadBuffer buffer;
    struct TRelease {
        TReadBuffer& Buffer;
        ~TRelease() { ReleaseBuffer(Buffer); }
    } release{buffer};
    Error.Failure = TFileFailure::Read;
    if (!CommitBuffer(buffer, ChecksumReadBlock, Error.Code))
        return TReadResult::Failed;
    // A line too long to be read refuses the file whatever follows it: what comes after it is
    // not read, and no room is taken for it (a file of one endless line costs its first block).
    const size_t fileSize = static_cast<size_t>(size.QuadPart);
    TLongLineWatch longLine;
    Bytes.clear();
    Bytes.reserve(std::min<size_t>(fileSize, ChecksumReadBlock));
    // Up to the size read above and no further: the file shrank if it ends before.
    while (Bytes.size() < fileSize) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(fileSize - Bytes.size(), ChecksumReadBlock));
        DWORD read = 0;
        const TReadResult result =
            ReadAt(Task, file.Get(), buffer, buffer.Memory, chunk, int64_t(Bytes.size()), read, Error.Code);
        if (result != TReadResult::Done)
            return result;
        if (read == 0)
            break;
        Bytes.append(reinterpret_cast<const char*>(buffer.Memory), read);
        if (longLine.Seen(Bytes))
            break;
        Bytes.reserve(fileSize);
    }
    return TReadResult::Done;
}

THashJob::TReadResult THashJob::ReadChecksumFile(TTask& Task, std::string& Bytes) {
    TSmallFileError error;
    const TReadResult read = ReadSmallFile(Task, verifyPath_, MaxChecksumFileSize, Bytes, error);
    if (read != TReadResult::Failed)
        return read;
    if (error.TooLarge)
        host_.SynchronizeResult(ChecksumFileProblemBlock(verifyPath_, TChecksumFileProblem::TooLarge));
    else
        ReportError(error.Failure, verifyPath_, error.Code);
    return read;
}

THashJob::TReadResult THashJob::CheckChecksumSignature(TTask& Task, std::string& Bytes,
                                                       std::optional<TChecksumSignature>& Signature) {
    const TEmbeddedSignature embedded = EmbeddedSignatureOf(Bytes);
    std::vector<std::string> detached;
    std::wstring detachedPath;
    if (embedded == TEmbeddedSignature::None) {
        for (const std::wstring& path : DetachedSignaturePaths(verifyPath_)) {
            const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            std::string bytes;
            TSmallFileError error;
            const TReadResult read = ReadSmallFile(Task, path, MaxSignatureFileSize, bytes, error);
            if (read == TReadResult::Canceled)
                return read;
            // One that cannot be read is checked as the empty signature it then is: malformed,
            // never taken for none.
            detached.push_back(std::move(bytes));
            if (detachedPath.empty())
                detachedPath = path;
        }
        if (detached.empty())
            return TReadResult::Done;
    }
    Signature.emplace();
    TChecksumSignature& signature = *Signature;
    signature.SignaturePath = embedded == TEmbeddedSignature::None ? detachedPath : verifyPath_;
    const TKeyRing keys = LoadKeys(signature);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (embedded != TEmbeddedSignature::None)
        CheckEmbeddedSignature(embedded, Bytes, keys, now, signature);
    else
        signature.Outcome = CheckDetachedSignatures(detached, Bytes, keys, now);
    return TReadResult::Done;
}

bool THashJob::RunVerification(TTask& Task) {
    // Progress while the checksum file is read and understood counts as the first of one entry.
    fileCount_ = 1;
    itemIndex_ = 0;
    std::string bytes;
    TReadResult read = ReadChecksumFile(Task, bytes);
    if (const std::wstring signedFile = SignedFileOf(verifyPath_);
        read == TReadResult::Done && !signedFile.empty() && EmbeddedSignatureOf(bytes) == TEmbeddedSignature::None) {
        // A detached signature opened itself: a checksum file it signs is verified in its place
        // (the signature is found beside it), any other file is read against it alone.
        if (!IsChecksumFileName(signedFile) || !FileExists(signedFile))
            return VerifySignedFile(Task, bytes, signedFile);
        verifyPath_ = signedFile;
        read = ReadChecksumFile(Task, bytes);
    }
    if (read == TReadResult::Canceled)
        return false;
    if (read == TReadResult::Failed) {
        host_.SynchronizeVerifyVerdict(TVerifyVerdict::Fault);
        return true;
    }
    // The signature first: what it covers is all that is read as checksum lines, and its result
    // leads the report.
    std::optional<TChecksumSignature> signature;
    if (CheckChecksumSignature(Task, bytes, signature) == TReadResult::Canceled)
        return false;
    if (signature)
        host_.SynchronizeResult(SignatureBlock(*signature));
    const TSignatureVerdict signatureVerdict = signature ? SignatureVerdictOf(*signature) : TSignatureVerdict::Valid;
    const TChecksumFile parsed = ParseChecksumFile(bytes, verifyPath_, &DecodeAnsi);
    // Swapped out, not assigned an empty string: an assignment may keep the room, and the file's
    // bytes would then stay for the whole verification beside the entries made from them.
    std::string().swap(bytes);
    if (const TChecksumFileProblem problem = ProblemOf(parsed); problem != TChecksumFileProblem::None) {
        host_.SynchronizeResult(ChecksumFileProblemBlock(verifyPath_, problem, parsed));
        host_.SynchronizeVerifyVerdict(TVerifyVerdict::Fault);
        return true;
    }

    struct TVerifying {
        THashJob& Job;
        TVerifying(THashJob& Job_, const TChecksumEntries& Entries) : Job(Job_) {
            Job.verifying_ = true;
            Job.verifyEntries_ = &Entries;
        }
        ~TVerifying() {
            Job.verifying_ = false;
            Job.verifyEntries_ = nullptr;
        }
    } verifying(*this, parsed.Entries);
    fileCount_ = static_cast<int32_t>(parsed.Entries.size());
    TVerifySummary summary;
    summary.BadLines = parsed.BadLines;
    // A signature checked says more than the note that one is there.
    summary.Signed = parsed.Signed && !signature;
    if (signature)
        summary.SignatureLines = SignatureSummaryLines(*signature);
    summary.MessageWithoutSignature = parsed.MessageWithoutSignature;
    summary.UnendedSignatureLine = parsed.UnendedSignatureLine;
    // The missing entries by their index: a copy of each path would cost as much again as the
    // entries' own paths.
    std::vector<int32_t> missing;
    int32_t next = 0;
    for (std::atomic<int>& decided : decidedByContent_)
        decided = Undecided;
    const bool done = ReportItems(Task, next, [&](const TFileWork& Work, TFileOutcome Outcome) {
        const TChecksumEntry& entry = *Work.Expected;
        if (entry.OutsideFolder)
            ++summary.OutsideFolder;
        // The first file in the list's order that matches one of its candidates decides for the
        // entries of that length which their files have not shown yet.
        if (entry.ByLength && Outcome == TFileOutcome::Done && Work.Record.Check && Work.Record.Check->Matched) {
            int undecided = Undecided;
            decidedByContent_[static_cast<size_t>(entry.Algorithm)].compare_exchange_strong(
                undecided, static_cast<int>(Work.CheckedWith));
        }
        if (Outcome == TFileOutcome::Done)
            summary.Digests[Work.CheckedWith] = true;
        if (Outcome == TFileOutcome::Missing)
            missing.push_back(Work.Index);
        summary.Tally.Add(Outcome == TFileOutcome::Missing  ? TVerifyOutcome::Missing
                          : Outcome == TFileOutcome::Failed ? TVerifyOutcome::Unreadable
                          : Work.Record.Check->Matched      ? TVerifyOutcome::Equal
                                                            : TVerifyOutcome::Different);
    });
    if (!done)
        return false;
    // The list goes over in parts, so that neither the job nor the window holds all of it twice,
    // and Stop ends it between two parts; the summary comes only after all of it.
    bool listed = true;
    const auto missingPath = [&](size_t I) { return parsed.Entries.Path(static_cast<size_t>(missing[I])); };
    ForEachMissingFilesPart(missing.size(), missingPath, [&](const std::wstring& Part) {
        if (Task.Status() == TTaskStatus::Canceled)
            return listed = false;
        host_.SynchronizeResult(Part);
        return true;
    });
    if (!listed || Task.Status() == TTaskStatus::Canceled)
        return false;
    host_.SynchronizeResult(VerifySummaryBlock(verifyPath_, summary));
    // Done, also when the last entries were empty files, which show no progress of their own.
    host_.SynchronizeProgress(100);
    host_.SynchronizeVerifyVerdict(VerdictWithSignature(summary.Tally.Verdict(), signatureVerdict));
    return true;
}

TKeyRing THashJob::LoadKeys(TChecksumSignature& Signature) {
    try {
        if (TrustedKeys)
            return TrustedKeys();
    } catch (const EPlatformError& e) {
        Signature.KeysProblem = e.Message();
    }
    return {};
}

bool THashJob::FileExists(const std::wstring& Path) {
    const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(Path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool THashJob::VerifySignedFile(TTask& Task, const std::string& SignatureBytes, const std::wstring& SignedFile) {
    TChecksumSignature signature;
    signature.SignaturePath = verifyPath_;
    if (!FileExists(SignedFile)) {
        host_.SynchronizeResult(SignedFileMissingBlock(verifyPath_, SignedFile));
        host_.SynchronizeVerifyVerdict(TVerifyVerdict::Fault);
        return true;
    }
    const TKeyRing keys = LoadKeys(signature);
    TDetachedCheck check(SignatureBytes, keys, static_cast<int64_t>(std::time(nullptr)));
    if (signature.KeysProblem.empty() && check.NeedsData()) {
        // Read once, like a file being hashed, with the check in place of the digests.
        TFileWork work;
        work.Path = SignedFile;
        work.Signature = &check;
        PrepareFile(Task, work, small_);
        if (work.Stage == TFileWork::TStage::Large)
            HashLargeFile(Task, work);
        if (work.Stage == TFileWork::TStage::Canceled || Task.Status() == TTaskStatus::Canceled)
            return false;
        if (work.Record.Failed()) {
            host_.SynchronizeFile(work.Record, work.Block);
            host_.SynchronizeVerifyVerdict(TVerifyVerdict::Fault);
            return true;
        }
    }
    signature.Outcome = check.Finish();
    host_.SynchronizeResult(SignedFileBlock(signature, SignedFile));
    host_.SynchronizeProgress(100);
    host_.SynchronizeVerifyVerdict(VerdictWithSignature(TVerifyVerdict::Clean, SignatureVerdictOf(signature)));
    return true;
}

void THashJob::ReportError(TFileFailure Failure, const std::wstring& Path, DWORD Code) {
    TFileWork work;
    work.Path = Path;
    Fail(work, Failure, SysErrorMessage(Code));
    host_.SynchronizeFile(work.Record, work.Block);
    host_.SynchronizeProgress(ErrorProgress(fileCount_, itemIndex_));
}
