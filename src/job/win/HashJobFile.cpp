// One file of the hash job, from its path to its record and block: opened and sized, a small
// file read in one block and digested on the thread that prepares it, a large one read into the
// job's ring with its digests on lanes, and what the options ask of it looked up.
#include <algorithm>
#include <string_view>

#include "FileAccess.h"
#include "HashJobWork.h"
#include "FileFacts.h"
#include "PlatformError.h"

// Our CRC-32 stands in DigestTable under HashLib's own id.
static_assert(OwnCrc32AlgId == HashTypeCrc32);

namespace {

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

// A listed file that is not there: counted and listed apart from the files that are.
bool IsMissingFileError(DWORD Code) {
    return Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND;
}

} // namespace

bool THashJob::TFileDigests::Begin(TDigestFailure& Failure) {
    for (const TDigestInfo& info : DigestTable) {
        const size_t a = static_cast<size_t>(info.Algorithm);
        if (!work_.Calc[info.Algorithm])
            continue;
        begun_[a] = true;
        if (!HashInit(work_.Contexts[a], info.AlgId())) {
            Failure = {&info, work_.Contexts[a].Error};
            Discard();
            return false;
        }
    }
    return true;
}

bool THashJob::TFileDigests::Feed(const void* Data, DWORD Length) {
    if (work_.Signature)
        work_.Signature->Update(TByteView(static_cast<const uint8_t*>(Data), Length));
    for (size_t a = 0; a < ChecksumAlgorithmCount; ++a)
        if (begun_[a] && !HashUpdate(work_.Contexts[a], Data, Length))
            return false;
    return true;
}

bool THashJob::TFileDigests::Finish(TDigestFailure& Failure) {
    for (const TDigestInfo& info : DigestTable) {
        const size_t a = static_cast<size_t>(info.Algorithm);
        if (!begun_[a])
            continue;
        begun_[a] = false;
        THashContext& ctx = work_.Contexts[a];
        std::wstring digest = HashFinal(ctx);
        if (ctx.Error != ERROR_SUCCESS) {
            if (!Failure.Digest)
                Failure = {&info, ctx.Error};
            continue;
        }
        work_.Record.Digests[a] = std::move(digest);
    }
    return Failure.Digest == nullptr;
}

void THashJob::TFileDigests::Discard() {
    for (size_t a = 0; a < ChecksumAlgorithmCount; ++a)
        if (std::exchange(begun_[a], false))
            HashFinal(work_.Contexts[a]);
}

void THashJob::Fail(TFileWork& Work, TFileFailure Failure, std::wstring Error) {
    Work.File.Reset();
    const std::wstring extended = Work.OpenPath.empty() ? ExtendedLengthPath(Work.Path) : Work.OpenPath;
    Work.Record = TFileRecord{};
    Work.Record.Path = FullPath(Work.Path, extended);
    Work.Record.ListedPath = Work.Path;
    Work.Record.Failure = Failure;
    Work.Record.Error = std::move(Error);
    Work.Block = FileBlock(Work.Record, options_, &ShortSizeText);
    Work.Stage = TFileWork::TStage::Prepared;
}

void THashJob::FailDigest(TFileWork& Work, const TDigestFailure& Failure) {
    // The digest's name, as its report line starts, before the system's text.
    Fail(Work, TFileFailure::Digest, Failure.Digest->Name + std::wstring(L": ") + ReasonText(Failure.Code));
}

void THashJob::ChooseCandidate(TFileWork& Work) {
    // Computed with every candidate: the first whose digest matches is the file's, and only its
    // digest stays in the record, as for any other entry. A file that matches none keeps them all
    // until it is reported (SettleCandidate).
    TFileRecord& record = Work.Record;
    const std::vector<TChecksumAlgorithm> candidates = AlgorithmsOfHexLength(Work.Expected->Expected.size());
    for (TChecksumAlgorithm candidate : candidates)
        if (Work.Calc[candidate] && SameDigest(record.Digest(candidate), Work.Expected->Expected)) {
            Work.CheckedWith = candidate;
            for (TChecksumAlgorithm other : candidates)
                if (other != candidate)
                    record.Digests[static_cast<size_t>(other)].clear();
            return;
        }
}

void THashJob::SettleCandidate(TFileWork& Work) {
    // A mismatch computed with every candidate shows the digest decided by the files before it in
    // the list, else the first candidate; its block is made again with that one only.
    TFileRecord& record = Work.Record;
    if (record.Failed() || !record.Check || record.Check->Matched)
        return;
    const std::vector<TChecksumAlgorithm> candidates = AlgorithmsOfHexLength(Work.Expected->Expected.size());
    const auto computed = std::count_if(candidates.begin(), candidates.end(), [&](TChecksumAlgorithm Candidate) {
        return !record.Digest(Candidate).empty();
    });
    if (computed < 2)
        return;
    const int decided = decidedByContent_[static_cast<size_t>(Work.Expected->Algorithm)].load();
    Work.CheckedWith = decided == Undecided ? Work.Expected->Algorithm : static_cast<TChecksumAlgorithm>(decided);
    for (TChecksumAlgorithm candidate : candidates)
        if (candidate != Work.CheckedWith)
            record.Digests[static_cast<size_t>(candidate)].clear();
    Work.Block = FileBlock(record, options_, &ShortSizeText);
}

void THashJob::FinishRecord(TFileWork& Work, int64_t Size, const BYTE* Head) {
    TFileRecord& record = Work.Record;
    record.Path = FullPath(Work.Path, Work.OpenPath);
    record.ListedPath = Work.Path;
    // The file may have shrunk or grown since its size was read: the block tells what was read.
    record.Size = Size;
    TFileVersion version{};
    if (options_.Ver && (Head ? GetFileVersion(Work.OpenPath, Head, size_t(Size), version)
                              : GetFileVersion(Work.OpenPath, Work.File.Get(), version)))
        record.Version = version;
    TLocalTime modified;
    if (options_.Time && GetFileModified(Work.File.Get(), modified))
        record.Modified = modified;
    Work.File.Reset();
    if (Work.Expected) {
        const TChecksumEntry& expected = *Work.Expected;
        if (expected.ByLength)
            ChooseCandidate(Work);
        record.Check = TDigestCheck{expected.Expected, SameDigest(record.Digest(Work.CheckedWith), expected.Expected)};
    }
    Work.Block = FileBlock(record, options_, &ShortSizeText);
    Work.Stage = TFileWork::TStage::Prepared;
}

DWORD THashJob::SmallReadSize() const {
    return std::min<DWORD>(InlineBlockLimit + 1, HashBlockSize);
}

void THashJob::PrepareFile(TTask& Task, TFileWork& Work, TReadBuffer& Buffer) {
    if (Work.ListError != ERROR_SUCCESS) {
        Fail(Work, TFileFailure::Open, SysErrorMessage(Work.ListError));
        return;
    }
    // An entry below the folder found missing, as listed, needs not even its extended form:
    // building that for every entry of a long folder name is most of such an entry's cost.
    const std::wstring_view listedFolder(Work.Path.data(), Work.Path.find_last_of(L"\\/") + 1);
    if (Work.Expected && !listedFolder.empty()) {
        TLockGuard lock(missingFolderLock_);
        if (!missingListedFolder_.empty() && listedFolder == missingListedFolder_) {
            Work.Stage = TFileWork::TStage::Missing;
            return;
        }
    }
    // The file system sees the extended form; the report shows the path as it was listed.
    Work.OpenPath = ExtendedLengthPath(Work.Path);
    const std::wstring_view folder(Work.OpenPath.data(), Work.OpenPath.rfind(L'\\') + 1);
    if (Work.Expected) {
        TLockGuard lock(missingFolderLock_);
        if (!missingFolder_.empty() && folder == missingFolder_) {
            Work.Stage = TFileWork::TStage::Missing;
            return;
        }
    }
    DWORD openError = ERROR_SUCCESS;
    Work.File.Reset(OpenFileForHashing(Work.OpenPath, openError));
    if (!Work.File.Valid()) {
        if (Work.Expected && IsMissingFileError(openError)) {
            if (openError == ERROR_PATH_NOT_FOUND) {
                TLockGuard lock(missingFolderLock_);
                missingFolder_ = folder;
                missingListedFolder_ = listedFolder;
            }
            Work.Stage = TFileWork::TStage::Missing;
            return;
        }
        Fail(Work, TFileFailure::Open, SysErrorMessage(openError));
        return;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(Work.File.Get(), &size)) {
        Fail(Work, TFileFailure::Size, SysErrorMessage(GetLastError()));
        return;
    }
    Work.SizeAtOpen = size.QuadPart;

    if (!Work.Calc.Any() && !Work.Signature) {
        FinishRecord(Work, Work.SizeAtOpen);
        return;
    }
    if (Work.SizeAtOpen > int64_t(InlineBlockLimit)) {
        Work.Stage = TFileWork::TStage::Large;
        return;
    }

    TFileDigests digests(Work);
    const DWORD capacity = SmallReadSize();
    if (!BeginDigests(Work, digests, Buffer, capacity))
        return;
    const DWORD startTick = GetTickCount();
    Work.ReadAhead = true;
    if (Task.Status() == TTaskStatus::Canceled) {
        Work.Stage = TFileWork::TStage::Canceled;
        return;
    }
    DWORD read = 0, error = ERROR_SUCCESS;
    const TReadResult result = ReadAt(Task, Work.File.Get(), Buffer, Buffer.Memory, capacity, 0, read, error);
    if (ReadEndsFile(Work, digests, result, error))
        return;
    if (read == capacity) {
        // It grew since it was sized, beyond what one read here takes: the job's thread reads it
        // from its start with digests begun anew, as every large file.
        digests.Discard();
        Work.ReadAhead = false;
        Work.Stage = TFileWork::TStage::Large;
        return;
    }
    // A digest that fails ends the file with its error block, and the block is not counted.
    if (read > 0 && digests.Feed(Buffer.Memory, read))
        Work.BlockRead = read;
    FinishDigests(Work, digests, startTick, read, Buffer.Memory);
}

void THashJob::HashLargeFile(TTask& Task, TFileWork& Work) {
    fileSize_ = Work.SizeAtOpen;
    progressPos_ = 0;
    TFileDigests digests(Work);
    if (!BeginDigests(Work, digests, ring_, std::max(RingSlots, 1) * SIZE_T(HashBlockSize)))
        return;
    const DWORD startTick = GetTickCount();
    DWORD error = ERROR_SUCCESS;
    const TReadResult read = ReadBlocks(Task, Work, digests, error);
    if (ReadEndsFile(Work, digests, read, error))
        return;
    FinishDigests(Work, digests, startTick, progressPos_, nullptr);
}

bool THashJob::BeginDigests(TFileWork& Work, TFileDigests& Digests, TReadBuffer& Buffer, SIZE_T BufferSize) {
    TDigestFailure failure;
    if (!Digests.Begin(failure)) {
        FailDigest(Work, failure);
        return false;
    }
    DWORD error = ERROR_SUCCESS;
    if (!CommitBuffer(Buffer, BufferSize, error)) {
        Digests.Discard();
        Fail(Work, TFileFailure::Read, SysErrorMessage(error));
        return false;
    }
    return true;
}

bool THashJob::ReadEndsFile(TFileWork& Work, TFileDigests& Digests, TReadResult Result, DWORD Error) {
    if (Result == TReadResult::Canceled) {
        Work.Stage = TFileWork::TStage::Canceled;
        return true;
    }
    if (Result == TReadResult::Failed) {
        Digests.Discard();
        Fail(Work, TFileFailure::Read, SysErrorMessage(Error));
        return true;
    }
    return false;
}

void THashJob::FinishDigests(TFileWork& Work, TFileDigests& Digests, DWORD StartTick, int64_t Size, const BYTE* Head) {
    TDigestFailure failure;
    if (!Digests.Finish(failure)) {
        FailDigest(Work, failure);
        return;
    }
    // Tick counts wrap after 49.7 days; the unsigned difference is right across the wrap.
    Work.Record.ElapsedMs = GetTickCount() - StartTick;
    FinishRecord(Work, Size, Head);
}
