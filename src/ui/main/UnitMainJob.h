// The window's job controller: FileList and the job that runs over it, the start, Stop and the
// job's end step, the hand-off of the job's blocks, records and progress to the main thread, and
// the taskbar button. It is the job's host (IHashJobHost) and reaches the window only through
// IJobWindow. Everything here runs on the main thread unless said otherwise.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChecksumTypes.h"
#include "ComPtr.h"
#include "FileRecords.h"
#include "CriticalSection.h"
#include "HashJob.h"
#include "ScopedHandle.h"
#include "StringList.h"
#include "Tasks.h"

// What the job controller needs of the window it runs jobs for.
class IJobWindow {
public:
    virtual ~IJobWindow() = default;
    // Receives the hand-off messages and the timer below, and owns the taskbar button.
    virtual HWND Handle() const = 0;
    // True from the moment the window started to close.
    virtual bool Closing() const = 0;
    // The option boxes as they stand.
    virtual THashOptions Options() const = 0;
    // The controls as a running job (Running) or an idle window has them.
    virtual void ShowJobState(bool Running) = 0;
    // Takes the start-up hint away, the first time, and offers the view; true when the hint
    // was there (the view then starts empty).
    virtual bool ReadyView() = 0;
    // Appends Text to the view as new lines; false, with the view unchanged, when memory ran
    // out. Essential lifts the view's byte limit (for the short text that says so).
    virtual bool AppendToView(const std::wstring& Text, bool Essential) = 0;
    // Appends a file's block (Block, as FileBlock wrote it for Record under Options) with Record
    // behind it in ViewRecords(); false, with neither in, when memory ran out.
    virtual bool AppendFileToView(const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options) = 0;
    // The records of the files whose blocks the view shows (ResultViewRecords).
    virtual const TFileRecords& ViewRecords() const = 0;
    // Scrolls the view to its last line.
    virtual void ShowViewEnd() = 0;
    // Shows Position on the progress bar and returns the position the bar shows.
    virtual int ShowProgress(int Position) = 0;
    // Where the public keys the user imported are kept; empty when there is nowhere.
    virtual std::wstring TrustedKeysFile() const = 0;
};

class TJobController final : public IHashJobHost {
public:
    explicit TJobController(IJobWindow& Window);
    ~TJobController() override = default;
    TJobController(const TJobController&) = delete;
    TJobController& operator=(const TJobController&) = delete;

    // The window's messages that the controller handles; true when Msg was one of them.
    bool HandleMessage(UINT Msg, WPARAM WParam);
    // Takes the taskbar button's progress up where the platform has it (once the window exists).
    void ConnectTaskbar();

    // --- The list and the jobs ---------------------------------------------------------------------
    bool Running() const { return HashTask != nullptr; }
    // False once the list was freed by the window's close.
    bool HasList() const { return FileList != nullptr; }
    // The paths the list holds; their count, and how many of them no job has taken up yet. The
    // counts may be asked on any thread while the list exists.
    std::vector<std::wstring> Queued() const;
    int QueuedCount() const;
    int WaitingCount() const;
    // Appends Paths to the list, whether a job runs or not.
    void Append(const TStringList& Paths);
    // --- An intake that feeds the job as it walks (see UnitMainIntake.cpp) ----------------------
    // Hands an intake's paths over. The first time, they join the running job, or replace the
    // idle list and start a job (a job already cancelled takes no more paths: its end is awaited
    // and a job of their own starts); that job is then fed, and waits at its end step for more
    // until EndFeed. Later, they are appended to the fed job. False when the window closes.
    bool Feed(const TStringList& Paths);
    // An intake's first paths have been handed over and its request has not ended.
    bool Feeding() const { return fedJob_ != nullptr; }
    // The fed job has been stopped or has ended.
    bool FeedStopped() const;
    // The job has more than Paths paths, or more than Chars characters of paths, waiting.
    bool Behind(int Paths, size_t Chars) const;
    // The intake's request has ended: the job it fed may end now.
    void EndFeed();
    // Hashes FileList; a later Start runs FileList again.
    void StartHash();
    // Verifies the files that the checksum file at ChecksumPath lists, in place of FileList's
    // paths (the list is emptied; paths dropped meanwhile are hashed after the summary). A later
    // Start runs the same verification again.
    void StartVerify(const std::wstring& ChecksumPath);
    // What Start does when no job runs: the last verification again, else the list.
    void StartAgain();
    // Stop: the running job is marked cancelled (and so is the walk that feeds it) and the
    // cancellation text shows at once.
    void Stop();
    // Cancels the running job, if any, and serves its hand-offs until it has ended.
    void CancelAndWait();
    // The window's close: the job has ended; the list goes.
    void FreeList();
    // Blocks that come before any job (the command line's problems) over the start-up hint.
    void ShowBlocks(const std::vector<std::wstring>& Blocks);
    // The controls as after a job, when none was started.
    void ShowIdle() { window_.ShowJobState(false); }

    // --- What the view shows --------------------------------------------------------------------
    // Appends every queued block to the view, in the order they came: at once at the job's end
    // and before anything reads or changes the view.
    void FlushResults();
    // The same while blocks come in (at most every FlushIntervalMs): a step appends for at most
    // FlushBudgetMs and leaves the rest to a step of its own, so that the window answers between.
    void FlushSomeResults();
    // Every finished file of the view's blocks, in their order, as the view shows them (the view
    // keeps them): emptied with the view by Clear and by a job that starts over the start-up
    // hint; a rerun appends like the view; "删除" takes out what it breaks. Checksum files are
    // saved from them.
    const TFileRecords& Records() const { return window_.ViewRecords(); }
    // The checksum file of the last verification while Start runs it again, else empty.
    const std::wstring& VerifyPath() const { return verifyPath_; }

    // --- IHashJobHost ---------------------------------------------------------------------------------
    // Called on the job's thread, both return at once: a block is queued for the next flush and
    // the latest progress value is kept for the window. Called on the main thread, the queue is
    // flushed and Result appended at once.
    void SynchronizeResult(const std::wstring& Result) override;
    void SynchronizeProgress(int Position) override;
    // The same for a file's block, with its record beside it: Records() follows the view's
    // blocks.
    void SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) override;
    void SynchronizeVerifyVerdict(TVerifyVerdict Verdict) override;
    bool SynchronizeJobEnd(int FileCountSeen, bool MayContinue) override;
    // Memory that ran out ends the job as the hand-off does when it finds none; any other
    // failure ends it with a block that names the failure after what the view holds.
    void SynchronizeJobFailure(std::exception_ptr Failure) override;

private:
    friend class TFormMainProbe;

    // Readies the view as every job does and starts Job on the pool.
    void StartJob(std::shared_ptr<THashJob> Job);
    // Sets the running job's cancel mark and wakes it, should it wait at its end step.
    void CancelJob();
    // Tells a job that waits at its end step to look again.
    void WakeJob();
    // The running job waits for an intake's paths.
    bool IntakeFeedsJob() const;
    // Queues Block, and Record with it when given, for the next flush; on the job's thread, then
    // waits while the queue is full (WaitForQueueRoom).
    void QueueResult(const std::wstring& Block, const TFileRecord* Record);
    // The job's thread: once more than QueuedCharsLimit characters wait to be shown, returns when
    // no more than half of that wait, or when the queue is closed, failed or the job cancelled.
    void WaitForQueueRoom();
    // Under queueLock_: lets a job that waits for room go on.
    void WakeQueueWaiter();
    // Chars of the queue's blocks are in the view now.
    void Shown(size_t Chars);
    void ResultsQueued();
    void ApplyQueuedProgress();
    // Puts Position on the bar and the taskbar button.
    void PutProgress(int Position);
    void Flush(bool Bounded);
    // Scrolls the view to its end after a flush: at once for an unbounded flush or when the last
    // scroll is ShowEndIntervalMs ago, else once that much time has passed.
    void ShowEndAfterFlush(bool Bounded);
    // A file's block into the view with its record into Records(), or a block of no file; false
    // when memory ran out, and then the job is stopped (StopForMemory) with neither in.
    bool AppendFile(const TFileRecord& Record, const std::wstring& Block);
    bool AppendBlock(const std::wstring& Text);
    // Memory ran out: cancels the job, drops what it still hands over until the next job starts
    // and says so in the view, after the last file the view holds.
    void StopForMemory();
    // Sets the taskbar button's verify state and shows it.
    void SetTaskbarVerifyState(TBPFLAG State);

    static constexpr UINT MsgResultsQueued = WM_APP + 10;
    static constexpr UINT MsgProgressQueued = WM_APP + 11;
    static constexpr UINT_PTR FlushTimer = 1;
    // A bounded flush scrolls the view to its end at most every ShowEndIntervalMs; one that comes
    // sooner leaves it to this timer (or to a later flush). An unbounded flush scrolls at once.
    static constexpr UINT_PTR ShowEndTimer = 2;
    static constexpr ULONGLONG ShowEndIntervalMs = 250;
    static constexpr ULONGLONG FlushIntervalMs = 100;
    static constexpr ULONGLONG FlushBudgetMs = 40;
    // Characters of blocks handed over and not shown yet, at most (but for the last block): about
    // what the view takes in within a flush step. The blocks of a hash job, a few hundred
    // characters a file, never come near it; a verification's list of missing files does.
    static constexpr size_t QueuedCharsLimit = 256 * 1024;

    IJobWindow& window_;
    // How the hand-offs post their messages to the window: PostMessageW unless swapped, so that a
    // post that fails (a full message queue) can be brought about.
    decltype(&::PostMessageW) postMessage_ = &::PostMessageW;
    std::unique_ptr<TStringList> FileList;
    std::unique_ptr<TCriticalSection> FileListLock;
    TTaskPtr HashTask; // the running job, or empty when none runs
    TTaskPtr fedJob_;  // the job an intake feeds, from its first hand-over to its request's end
    // Auto-reset; set whenever what a job waiting at its end step waits for may have changed:
    // paths handed over, the intake ended, the job cancelled.
    TEventHandle jobWake_;
    THashJobIo jobIo_; // how the jobs read their files
    std::wstring verifyPath_;
    THashOptions jobOptions_; // the options of the running or last job, which its blocks follow
    size_t recordLimit_ = SIZE_MAX;     // records beyond this many fail as when memory runs out
    TComPtr<ITaskbarList3> TaskbarList; // empty where the platform has no taskbar progress
    // The taskbar button's state after a verification, from the job's end until the next job
    // starts: TBPF_ERROR for a fault, TBPF_PAUSED when only listed files are missing or the
    // signature could not be verified, otherwise TBPF_NORMAL (see TVerifyVerdict).
    TBPFLAG taskbarVerifyState_ = TBPF_NORMAL;
    std::atomic<TVerifyVerdict> verifyVerdict_{TVerifyVerdict::Clean}; // of the running job

    // --- Hand-offs queued by the job ----------------------------------------------------------------
    TCriticalSection queueLock_;
    // A block, with its file's record when it is a file's, in the order the job handed them.
    struct TQueuedItem {
        std::wstring Block;
        bool IsRecord = false;
        TFileRecord Record;
    };
    std::vector<TQueuedItem> queued_;   // under queueLock_
    std::vector<TQueuedItem> flushing_; // taken from the queue, not shown yet: before the rest
    size_t flushingAt_ = 0;             // the first of flushing_ not shown yet
    bool flushContinues_ = false;       // a bounded flush left items for its next step
    bool queueFailed_ = false;          // memory ran out while queueing (under queueLock_)
    bool queueClosed_ = false;          // Stop was shown: the job's hand-offs are dropped (under queueLock_)
    bool memoryStopped_ = false;        // the job was stopped for memory; its hand-offs are dropped
    bool jobFailed_ = false;            // the job ended by a failure that its block names
    bool flushAsked_ = false;           // a MsgResultsQueued is on its way (under queueLock_)
    // The queue's characters not shown yet (see QueuedCharsLimit), whether the job waits for
    // room, and whether it was cancelled (then it waits no more); under queueLock_.
    size_t queuedChars_ = 0;
    bool roomAwaited_ = false;
    bool jobPressed_ = false; // the job waited for room since the last flush asked for
    bool jobCanceled_ = false;
    TEventHandle queueRoom_; // manual-reset; set when a job that waits for room may go on
    ULONGLONG lastFlush_ = 0;
    ULONGLONG lastShownEnd_ = 0; // when a flush last scrolled the view to its end
    bool endPending_ = false;    // blocks came in since the view was last scrolled to its end
    std::atomic<int> queuedProgress_{-1};  // the latest progress value not shown yet, or -1
    std::atomic<bool> progressAsked_{false}; // a MsgProgressQueued is on its way
};
