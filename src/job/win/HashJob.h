// The hash job: works through FileList on a pool thread and reaches the window only through
// IHashJobHost, so that the job runs the same whoever hosts it, with a window or without one.
//
// Error policy: a file gets its whole report block or an error block, never digests of part of
// its data. Whatever fails for one file (its open, its size, the buffer, a read, the start, an
// update or the finish of any of its digests) ends that file with an error block that names the
// failure and quotes the system's text for it; its record is marked Failed, so checksum files
// leave it out, and a verification counts it as unreadable. The job then goes on with the next
// file. Only the cancel mark and an exception end the job early. An exception (memory, a digest
// lane's failure passed on) goes to the host (SynchronizeJobFailure), which says so in the view,
// then the end step runs; nothing of the job reaches the view after that, and the task keeps the
// exception.
//
// The cancel mark ends a read under way too, not only the next one: reads are overlapped, and
// the job waits for each together with its task's cancel event (see ReadAt). A path is looked at
// before it is opened (OpenFileForHashing): what leads to a device, a pipe or a folder is never
// opened, so no open or read of it can hold the job.
//
// Files in flight: small files (InlineBlockLimit) are opened, read and digested on pool tasks up
// to FilesInFlight files ahead of the one being reported, and their records and blocks wait in
// their places until their turn; a large file is read by the job's own thread, alone, when its
// turn comes. What reaches the host is the same, call for call, as when the files are taken one
// after the other: the blocks in the list's order, each file's progress values computed when it
// is reported, and a file read ahead whose turn comes after the cancel mark was set gets no
// block, as it would not have been read.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Progress.h"
#include "ChecksumParser.h"
#include "ChecksumSignature.h"
#include "ChecksumTypes.h"
#include "FileBlock.h"
#include "VerifyReport.h"
#include "HashLib.h"
#include "CriticalSection.h"
#include "StringList.h"
#include "Tasks.h"
#include "ScopedHandle.h"

// What the job needs from the window. Every call is carried out on the main thread; a call made on
// the main thread runs at once. SynchronizeResult, SynchronizeFile and SynchronizeProgress may
// return before the window has acted on them (the window may queue them), so the job keeps
// nothing that they are handed and relies on nothing they do; it only calls them in order.
class IHashJobHost {
public:
    virtual ~IHashJobHost() = default;
    // A block that belongs to no one file: the missing files and the summary of a verification,
    // the problem of a checksum file.
    virtual void SynchronizeResult(const std::wstring& Result) = 0;
    // One file: its record and the block rendered from it (FileBlock), in the list's order.
    virtual void SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) = 0;
    virtual void SynchronizeProgress(int Position) = 0;
    // A verification's verdict, once it has ended (also when its checksum file gave nothing to
    // verify). May be called on the job's thread; the host shows it once the job has ended.
    virtual void SynchronizeVerifyVerdict(TVerifyVerdict Verdict) { (void)Verdict; }
    // The job's end step, one main-thread step. When MayContinue is true (the job was neither
    // cancelled nor failed) and FileList has grown beyond FileCountSeen, the host returns true
    // and the job takes the new paths up. While more paths are on their way (a walk still feeds
    // the job) the host may hold the call until they come. Otherwise the host runs
    // EnableControls, clears HashTask and returns false; the job then ends. A job let go on that
    // then finds its cancel mark set (Stop came just before this step) calls it once more with
    // MayContinue false.
    virtual bool SynchronizeJobEnd(int FileCountSeen, bool MayContinue) = 0;
    // The job ends early because Failure was thrown (memory that ran out, a platform call that a
    // whole job needs, a digest lane's failure). Called once on the job's thread, before the end
    // step, so that the host can say so; the exception itself stays with the task.
    virtual void SynchronizeJobFailure(std::exception_ptr Failure) { (void)Failure; }
};

// Bytes of one read. The job's read buffer is a ring of DefaultRingSlots such blocks: the next
// blocks are read while the digests work on the earlier ones.
constexpr DWORD HashBlockSize = 6553600;

// Three blocks let the quicker digests run up to two blocks ahead of SHA256 (so that neither
// waits for the other at every block) and keep the job's memory under 20 MB.
constexpr int DefaultRingSlots = 3;

// Files of at most this many bytes are small: read in one block and fed to the digests one after
// the other on the thread that read them, several files at once (see DefaultFilesInFlight). For
// them starting four pool tasks costs more than running the quicker digests after the slowest.
// A larger file is read by the job's own thread alone, its digests on lanes of their own.
constexpr DWORD DefaultInlineBlockLimit = 32768;

// Small files prepared on pool tasks ahead of the one being reported: while one waits for the
// system, another processor digests the next. Their blocks still reach the window in the list's
// order.
constexpr int DefaultFilesInFlight = 8;

// Bytes of one read of a checksum file: what it holds is kept anyway, so a larger block would
// only add to the verification's peak.
constexpr DWORD ChecksumReadBlock = 1 << 20;

// How long a read that was asked to cancel may take to end before the job leaves it behind:
// a driver that ignores the request must not hold up Stop or the window's close.
constexpr DWORD CancelledReadGraceMs = 250;

// The platform calls of a file's reading that may fail or stall where a real file seldom lets
// them: reading a block, cancelling a read and committing a read buffer; swappable, so that each
// such case can be run on purpose. The real ones unless swapped. ReadFile is always given an
// OVERLAPPED with a manual-reset event and the offset; the job
// opens its files for overlapped reads.
struct THashJobIo {
    decltype(&::ReadFile) ReadFile = &::ReadFile;
    decltype(&::CancelIoEx) CancelIoEx = &::CancelIoEx;
    decltype(&::VirtualAlloc) VirtualAlloc = &::VirtualAlloc;
};

// One job: one report block per path of FileList, taken by index from 0 (the list is only read,
// never changed), each block rendered from the file's record. A file in flight owns its digest
// contexts and, until its record is made, its file handle, closed on every way out of that file.
// The job owns the ring of its large files' blocks and each pool task its small files' buffer:
// committed at the first file that needs them and released before the job's end step (or, when a
// cancelled read has not ended, handed over to be released once it does).
class THashJob {
public:
    THashJob(IHashJobHost& Host, TStringList& FileList, TCriticalSection& FileListLock);
    THashJob(const THashJob&) = delete;
    THashJob& operator=(const THashJob&) = delete;

    // The job's body, run as Task's body on a pool thread. Ends with the host's end step however
    // it ends; an exception is passed on after the end step, so the task records it.
    void Execute(TTask& Task);

    // Makes the job a verification: before the paths of FileList, it reads the checksum file
    // at ChecksumPath, checks each of its entries with the entry's algorithm alone, lists the
    // files that are not there in one block and closes with the summary block. Call before
    // Execute.
    void VerifyChecksumFile(std::wstring ChecksumPath);

    // The option boxes as the window had them when it started the job; read once, at the start
    // of Execute, and the same for every file from then on.
    THashOptions Options;
    THashJobIo Io;
    // The public keys the user imported, asked for on the job's thread once a verification meets
    // a signature; may throw EPlatformError (the signature then cannot be verified, and the
    // report says why). Unset: no key is trusted.
    std::function<TKeyRing()> TrustedKeys;
    // See DefaultInlineBlockLimit; may be changed before Execute.
    DWORD InlineBlockLimit = DefaultInlineBlockLimit;
    // See DefaultRingSlots; at least 1.
    int RingSlots = DefaultRingSlots;
    // The processors the digests of a file may be spread over, each on a lane of its own
    // (see PlanLanes), and the pool tasks that prepare small files; 0 for the machine's count.
    unsigned Processors = 0;
    // See DefaultFilesInFlight; 1 or less: every file on the job's own thread, one at a time.
    int FilesInFlight = DefaultFilesInFlight;

private:
    // Done: the file's block was handed over; Failed: its error block was; Missing: a file of a
    // checksum file is not there, and nothing was handed over for it.
    enum class TFileOutcome { Done, Failed, Missing, Canceled };
    // Failed: the platform reported an error; Canceled: the cancel mark ended the read.
    enum class TReadResult { Done, Failed, Canceled };
    // The first digest of a file that failed, in the order of DigestTable, and why.
    struct TDigestFailure {
        const TDigestInfo* Digest = nullptr;
        DWORD Code = ERROR_SUCCESS;
    };
    // A read in flight: the OVERLAPPED and its event, made at the first read. Pending while the
    // system may still write into the buffer.
    struct TReadRequest {
        OVERLAPPED Overlapped{};
        TEventHandle Event;
        bool Pending = false;
    };
    // Memory that files are read into, and the read that writes into it.
    struct TReadBuffer {
        BYTE* Memory = nullptr;
        std::unique_ptr<TReadRequest> Request;
    };
    struct TFileWork;
    struct TLeftRead;
    class TDigestLanes;
    class TFileDigests;
    class TFileWorkers;
    static void CALLBACK ReleaseLeftRead(PTP_CALLBACK_INSTANCE Instance, void* Context, PTP_WAIT Wait,
                                         TP_WAIT_RESULT Result);

    int ReadFileCount();
    // The path, its listing error or its entry, and the digests of item Index of the list or,
    // while verifying, of the checksum file.
    void FillWork(int32_t Index, TFileWork& Work);
    // Reports the items from Next on, in order, while Next < FileCount, with up to
    // FilesInFlight of them prepared ahead on pool tasks; OnReported sees each item reported.
    // False when the job was cancelled.
    bool ReportItems(TTask& Task, int32_t& Next, const std::function<void(const TFileWork&, TFileOutcome)>& OnReported);
    // Any thread: the file opened and sized; a small file read in one read into Buffer, digested,
    // and its record and block made; a large one left open for HashLargeFile. Touches nothing of
    // the job but its settings.
    void PrepareFile(TTask& Task, TFileWork& Work, TReadBuffer& Buffer);
    // What one read of a small file asks for: the largest small file and one byte more, so that a
    // read that fills it tells of a file that grew since it was sized.
    DWORD SmallReadSize() const;
    // The job's thread: a prepared large file read block by block into the ring, its digests on
    // lanes, its progress handed over as it goes.
    void HashLargeFile(TTask& Task, TFileWork& Work);
    // The job's thread: what the item came to, handed to the host.
    TFileOutcome Report(TTask& Task, TFileWork& Work);
    // The file's digests begun and Buffer committed (BufferSize bytes); false when the file ended
    // with its error block.
    bool BeginDigests(TFileWork& Work, TFileDigests& Digests, TReadBuffer& Buffer, SIZE_T BufferSize);
    // True when the reading's Result ended the file: cancelled, or with its error block.
    bool ReadEndsFile(TFileWork& Work, TFileDigests& Digests, TReadResult Result, DWORD Error);
    // The digests finished into the record and FinishRecord, or the digest's error block; StartTick
    // when the reading began.
    void FinishDigests(TFileWork& Work, TFileDigests& Digests, DWORD StartTick, int64_t Size, const BYTE* Head);
    // Ends the file with its error block.
    void Fail(TFileWork& Work, TFileFailure Failure, std::wstring Error);
    void FailDigest(TFileWork& Work, const TDigestFailure& Failure);
    // The file's record from what was read (Size bytes) and the block rendered from it; Head holds
    // those bytes when the file was read whole in one read.
    void FinishRecord(TFileWork& Work, int64_t Size, const BYTE* Head = nullptr);
    // Reads the large file block by block into the digests, to the end of the data it holds now
    // (which nProgressPos then counts). Done also when a digest failed on the way: the reading
    // stops there, and the digests tell why. Failed with the read's code in ReadError.
    TReadResult ReadBlocks(TTask& Task, TFileWork& Work, TFileDigests& Digests, DWORD& ReadError);
    // One read of Size bytes at Offset into Into, Buffer's memory; Done with Read 0 at the end of
    // the file. The read is waited for together with the task's cancel event; a cancel asks the
    // system to end the read and waits CancelledReadGraceMs for it, and a read still pending after
    // that stays with the buffer (see ReleaseBuffer).
    TReadResult ReadAt(TTask& Task, HANDLE File, TReadBuffer& Buffer, BYTE* Into, DWORD Size, int64_t Offset,
                       DWORD& Read, DWORD& Error);
    // Waits for Request's read, which the system has not ended yet, together with the task's
    // cancel event: Done once the read has ended. Canceled, or Failed with the wait's code in
    // Error, once the read was asked to end; it is waited for (CancelledReadGraceMs after a
    // cancel), and one that outlasts that stays pending.
    TReadResult WaitForRead(TTask& Task, HANDLE File, TReadRequest& Request, DWORD& Error);
    // Commits Size bytes to Buffer if it has none yet; false with the system's code in Error.
    bool CommitBuffer(TReadBuffer& Buffer, SIZE_T Size, DWORD& Error);
    // Releases Buffer's memory; with a read still pending, the memory and the request go to a
    // pool wait that releases them once the system is done with them.
    static void ReleaseBuffer(TReadBuffer& Buffer);
    // The selected digests' contexts split into lanes for this machine.
    // For an entry of several candidate digests: the one its file matched, as it is finished
    // (ChooseCandidate), and, for a file that matched none, the one decided by the files before
    // it, as it is reported (SettleCandidate).
    void ChooseCandidate(TFileWork& Work);
    void SettleCandidate(TFileWork& Work);
    std::vector<std::vector<THashContext*>> LaneContexts(TFileWork& Work);
    unsigned ProcessorCount() const;
    // An error block for Path at once, with its record and progress.
    void ReportError(TFileFailure Failure, const std::wstring& Path, DWORD Code);
    // The verification before the list; false when the job was cancelled in it.
    bool RunVerification(TTask& Task);
    // The checksum file's bytes: Done, or Failed with an error block handed over, or Canceled.
    TReadResult ReadChecksumFile(TTask& Task, std::string& Bytes);
    // Why a small file could not be read whole: the failure with the system's code, or its size.
    struct TSmallFileError {
        TFileFailure Failure = TFileFailure::Open;
        DWORD Code = ERROR_SUCCESS;
        bool TooLarge = false;
    };
    // A file of at most MaxSize bytes, read whole through the job's buffer.
    TReadResult ReadSmallFile(TTask& Task, const std::wstring& Path, uint64_t MaxSize, std::string& Bytes,
                              TSmallFileError& Error);
    // The publisher's signature over the checksum file's Bytes, when it has one: its own, or
    // detached ones beside it. Bytes become what the signature covers (ChecksumSignature.h).
    TReadResult CheckChecksumSignature(TTask& Task, std::string& Bytes, std::optional<TChecksumSignature>& Signature);
    // The keys the user imported; none, with the reason in Signature, when they cannot be read.
    TKeyRing LoadKeys(TChecksumSignature& Signature);
    static bool FileExists(const std::wstring& Path);
    // A detached signature opened itself, over a file that lists no checksums: that file read
    // once against it, then the block with the result. False when the job was cancelled.
    bool VerifySignedFile(TTask& Task, const std::string& SignatureBytes, const std::wstring& SignedFile);

    IHashJobHost& host_;
    TStringList& fileList_;
    TCriticalSection& fileListLock_;

    THashOptions options_;    // Options as Execute found them
    TDigestChoice calc_{};    // the digests the options ask for
    std::wstring verifyPath_; // the checksum file of a verification, empty for a hash job
    // While the entries of the checksum file are worked through: they are the items.
    bool verifying_ = false;
    const TChecksumEntries* verifyEntries_ = nullptr;
    // For entries whose digest's length alone named their algorithm (TChecksumEntry::ByLength),
    // indexed by that first algorithm: the one the first matching file among them showed, or
    // Undecided. Set by the thread that reports, in the list's order; read by those that prepare.
    static constexpr int Undecided = -1;
    std::array<std::atomic<int>, ChecksumAlgorithmCount> decidedByContent_{};
    int32_t itemIndex_ = 0;  // the item being reported
    int32_t fileCount_ = 0;  // the items, as last counted
    int64_t fileSize_ = 0;    // the large file being read: its size when opened,
    int64_t progressPos_ = 0; // and the bytes read of it so far
    // A verification's folder found missing with the last entry below it whose look-up said so:
    // the entries after it in the same folder are missing too, without a look-up of their own.
    TCriticalSection missingFolderLock_;
    std::wstring missingFolder_;
    std::wstring missingListedFolder_; // the same folder as the entry listed it
    TReadBuffer ring_;        // the large files' blocks, RingSlots of them; the checksum file's bytes
    TReadBuffer small_;       // the small files' reads on the job's own thread (one file in flight)
};
