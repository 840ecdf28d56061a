// The hash job: works through FileList on a pool thread and reaches the window only through
// IHashJobHost, so that tests and benchmarks drive the real job without a window.
//
// Error policy: a file gets its whole report block or an error block, never digests of part of
// its data. Whatever fails for one file (its open, its size, the buffer, a read, the start, an
// update or the finish of any of its digests) ends that file with an error block that names the
// failure and quotes the system's text for it; its record is marked Failed, so checksum files
// leave it out, and a verification counts it as unreadable. The job then goes on with the next
// file. Only the cancel mark and an exception end the job early. An exception (memory, a digest
// lane's failure passed on) ends the job after the end step; nothing more reaches the view, and
// the task keeps the exception.
//
// The cancel mark ends a read under way too, not only the next one: reads are overlapped, and
// the job waits for each together with its task's cancel event (see ReadAt). A path is looked at
// before it is opened (OpenFileForHashing): what leads to a device, a pipe or a folder is never
// opened, so no open or read of it can hold the job.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChecksumParser.h"
#include "ChecksumTypes.h"
#include "VerifyReport.h"
#include "HashLib.h"
#include "CriticalSection.h"
#include "StringList.h"
#include "Tasks.h"
#include "ScopedHandle.h"

// The option check boxes as the job sees them: one per digest, and the six line options.
struct THashOptions {
    TDigestChoice Digests = DesignedDigests();
    bool Path = true, Size = true, Ver = true, Time = true, CalcTime = false, Upcase = false;
};

// What the job needs from the window. Every call except ReadOptions is carried out on the main
// thread; a call made on the main thread runs at once. SynchronizeResult and SynchronizeProgress
// may return before the window has acted on them (the window may queue them), so the job keeps
// nothing that they are handed and relies on nothing they do; it only calls them in order.
class IHashJobHost {
public:
    virtual ~IHashJobHost() = default;
    // The option states; the job copies the algorithms once and reads the line options per file.
    virtual THashOptions ReadOptions() = 0;
    virtual void SynchronizeResult(const std::wstring& Result) = 0;
    // The record of the file whose block the next SynchronizeResult hands over; queued like the
    // blocks, so that the records stay in the order of the view's blocks.
    virtual void SynchronizeRecord(const TFileRecord& Record) { (void)Record; }
    virtual void SynchronizeProgress(int Position) = 0;
    // A verification's verdict, once it has ended (also when its checksum file gave nothing to
    // verify). May be called on the job's thread; the host shows it once the job has ended.
    virtual void SynchronizeVerifyVerdict(TVerifyVerdict Verdict) { (void)Verdict; }
    // The job's end step, one main-thread step. When MayContinue is true (the job was neither
    // cancelled nor failed) and FileList has grown beyond FileCountSeen, the host returns true
    // and the job takes the new paths up. While more paths are on their way (a walk still feeds
    // the job) the host may hold the call until they come. Otherwise the host runs
    // EnableControls, clears HashTask and returns false; the job then ends. A job let go on that then finds its cancel
    // mark set (Stop came just before this step) calls it once more with MayContinue false.
    virtual bool SynchronizeJobEnd(int FileCountSeen, bool MayContinue) = 0;
};

// Bytes of one read. The job's read buffer is a ring of DefaultRingSlots such blocks: the next
// blocks are read while the digests work on the earlier ones.
constexpr DWORD HashBlockSize = 6553600;

// Three blocks let the quicker digests run up to two blocks ahead of SHA256 (so that neither
// waits for the other at every block) and keep the job's memory under 20 MB; bench_job's "big"
// mode prints the time for other sizes.
constexpr int DefaultRingSlots = 3;

// Blocks of at most this many bytes are fed to the digests one after the other on the job's own
// thread: for them starting four pool tasks costs more than running the quicker digests after the
// slowest. bench_job's "inline" mode prints where the two cost the same (about 45 KB under Wine).
constexpr DWORD DefaultInlineBlockLimit = 32768;

// Progress values, the share of the whole list that is done, computed in double precision left
// to right and rounded to the nearest integer, halves to even. Outside the range of int the
// value is held at its nearest end (a file that grew enormously after its size was read).
int RoundProgress(double Value);
// After an error block of the file at index iCount.
int ErrorProgress(int FileCount, int iCount);
// After each block of data of the file at index iCount; exactly 100 when nFileSize is 0.
int BlockProgress(int FileCount, int iCount, int64_t nFileSize, int64_t nProgressPos);

// How long a read that was asked to cancel may take to end before the job leaves it behind:
// a driver that ignores the request must not hold up Stop or the window's close.
constexpr DWORD CancelledReadGraceMs = 250;

// The platform calls whose failure or stall a test cannot bring about with a real file: reading
// a block, cancelling a read and committing the read buffer. The real ones unless a test swapped
// them. ReadFile is always given an OVERLAPPED with a manual-reset event and the offset; the job
// opens its files for overlapped reads.
struct THashJobIo {
    decltype(&::ReadFile) ReadFile = &::ReadFile;
    decltype(&::CancelIoEx) CancelIoEx = &::CancelIoEx;
    decltype(&::VirtualAlloc) VirtualAlloc = &::VirtualAlloc;
};

// One job: one report block per path of FileList, taken by index from 0 (the list is only read,
// never changed). Owns a digest context per row of DigestTable and its read buffer, committed at
// the first file that needs it and released before the job's end step (or, when a cancelled read
// has not ended, handed over to be released once it does); for the file being processed it owns
// the file handle, closed on every way out of that file.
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

    THashJobIo Io;
    // See DefaultInlineBlockLimit; a benchmark or a test may change it before Execute.
    DWORD InlineBlockLimit = DefaultInlineBlockLimit;
    // See DefaultRingSlots; at least 1.
    int RingSlots = DefaultRingSlots;
    // The processors the digests of a file may be spread over, each on a lane of its own
    // (see PlanLanes); 0 for the machine's count.
    unsigned Processors = 0;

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
    // The job's read in flight: the OVERLAPPED and its event, made at the first read. Pending
    // while the system may still write into the read buffer.
    struct TReadRequest {
        OVERLAPPED Overlapped{};
        TEventHandle Event;
        bool Pending = false;
    };
    struct TLeftRead;
    class TDigestLanes;
    class TFileDigests;
    static void CALLBACK ReleaseLeftRead(PTP_CALLBACK_INSTANCE Instance, void* Context, PTP_WAIT Wait,
                                         TP_WAIT_RESULT Result);

    int ReadFileCount();
    // Expected, when given, is the entry of a checksum file that the file is checked against.
    TFileOutcome HashFile(TTask& Task, const std::wstring& Path, const TChecksumEntry* Expected = nullptr);
    // Lines 1-4 of the file's block, as the options ask; Size is what the size line shows.
    std::wstring DescribeFile(const std::wstring& OpenPath, HANDLE File, const std::wstring& Path, int64_t Size,
                              const THashOptions& Options);
    // Reads the file block by block into the digests, to the end of the data it holds now (which
    // nProgressPos then counts). Done also when a digest failed on the way: the reading stops
    // there, and the digests tell why. Failed with the read's code in ReadError.
    TReadResult ReadBlocks(TTask& Task, HANDLE File, DWORD& ReadError);
    // One read of Size bytes at Offset into Into; Done with Read 0 at the end of the file. The
    // read is waited for together with the task's cancel event; a cancel asks the system to end
    // the read and waits CancelledReadGraceMs for it, and a read still pending after that stays
    // with the read buffer (see ReleaseBuffer).
    TReadResult ReadAt(TTask& Task, HANDLE File, BYTE* Into, DWORD Size, int64_t Offset, DWORD& Read, DWORD& Error);
    // Commits the read buffer if it is not yet; false with the system's code in Error.
    bool CommitBuffer(DWORD& Error);
    // Releases the read buffer; with a read still pending, the buffer and the request go to a
    // pool wait that releases them once the system is done with them.
    void ReleaseBuffer();
    // The digest lines, the time line and the verification line appended to Block, the record
    // made and both handed over. Lines holds the digest lines.
    void FinishBlock(std::wstring& Block, const std::wstring& Lines, TFileRecord& Record, const THashOptions& Options,
                     DWORD ElapsedMs, int64_t Size, const TChecksumEntry* Expected);
    // The digests fed one after the other on the job's thread; false when one failed.
    bool FeedInline(const void* Data, DWORD Length);
    // The selected digests' contexts split into lanes for this machine.
    std::vector<std::vector<THashContext*>> LaneContexts();
    void ReportError(const wchar_t* Label, const std::wstring& Path, DWORD Code);
    // The error block of a file whose digest failed.
    void ReportDigestError(const std::wstring& Path, const TDigestFailure& Failure);
    // The verification before the list; false when the job was cancelled in it.
    bool RunVerification(TTask& Task);
    // The checksum file's bytes: Done, or Failed with an error block handed over, or Canceled.
    TReadResult ReadChecksumFile(TTask& Task, std::string& Bytes);

    IHashJobHost& Host;
    TStringList& FileList;
    TCriticalSection& FileListLock;

    // Indexed by TChecksumAlgorithm, like DigestTable.
    std::array<THashContext, ChecksumAlgorithmCount> Contexts{};
    TDigestChoice Calc;       // the digests of this job, or of the entry being verified
    std::wstring VerifyPath;  // the checksum file of a verification, empty for a hash job
    bool Verifying = false;   // while the entries of the checksum file are worked through
    bool LastMatched = false; // the outcome of the last file checked against an entry
    int32_t iCount = 0;
    int32_t FileCount = 0;
    int64_t nFileSize = 0;
    int64_t nProgressPos = 0;
    void* BufferMemory = nullptr; // the read buffer's ring of blocks
    std::unique_ptr<TReadRequest> Request;
    DWORD BytesRead = 0;
};
