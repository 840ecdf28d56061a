// The hand-off of the job's results and progress to the main thread. A worker queues its blocks,
// records and progress and goes on at once; the main thread takes them up at most every
// FlushIntervalMs, in steps of at most FlushBudgetMs with the window's other messages between
// them, and wholly at the job's end and before anything reads or changes the view. A worker that
// hands over faster than the view takes its blocks in (a verification's list of missing files
// comes all at once) waits once QueuedCharsLimit characters are queued, until half of them are
// shown: what is left for the job's end or for Stop to show at one go stays small, and so does
// the queue.
//
// Memory running out while a block goes into the view or a record into Records() (or while a
// worker queues them) stops the job: the view keeps what it had, one block says that memory ran
// out and after which file, and what the job still hands over is dropped until the next job.

#include "UnitMainJob.h"

#include <algorithm>
#include <new>
#include <utility>

#include "MainThread.h"
#include "Texts.h"
#include "VisibleName.h"

void TJobController::SynchronizeResult(const std::wstring& Result) {
    if (IsMainThread()) {
        FlushResults();
        if (!memoryStopped_ && AppendBlock(Result))
            window_.ShowViewEnd();
        return;
    }
    QueueResult(Result, nullptr);
}

void TJobController::SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) {
    if (IsMainThread()) {
        FlushResults();
        if (memoryStopped_)
            return;
        try {
            if (AppendFile(Record, Block)) // the copy may find no memory too
                window_.ShowViewEnd();
        } catch (const std::bad_alloc&) {
            StopForMemory();
        }
        return;
    }
    QueueResult(Block, &Record);
}

void TJobController::QueueResult(const std::wstring& Block, const TFileRecord* Record) {
    // The job goes on at once; the main thread appends what came in at its next flush, a
    // record always with its block.
    bool ask = false;
    {
        TLockGuard guard(queueLock_);
        if (queueFailed_ || queueClosed_)
            return;
        try {
            queued_.push_back(Record ? TQueuedItem{Block, true, *Record} : TQueuedItem{Block, false, {}});
        } catch (const std::bad_alloc&) {
            queueFailed_ = true;
        }
        queuedChars_ += Block.size();
        ask = !flushAsked_;
        flushAsked_ = true;
    }
    if (ask && !postMessage_(window_.Handle(), MsgResultsQueued, 0, 0)) {
        // The queue is full: the next block asks again, and the job's end flushes anyway.
        TLockGuard guard(queueLock_);
        flushAsked_ = false;
    }
    WaitForQueueRoom();
}

void TJobController::WaitForQueueRoom() {
    {
        TLockGuard guard(queueLock_);
        if (queuedChars_ <= QueuedCharsLimit)
            return;
    }
    for (;;) {
        bool ask = false;
        {
            TLockGuard guard(queueLock_);
            // The hand-offs of a job that is stopped or cancelled are dropped or shown at once.
            if (queuedChars_ <= QueuedCharsLimit / 2 || queueFailed_ || queueClosed_ || jobCanceled_)
                return;
            roomAwaited_ = true;
            jobPressed_ = true;
            ResetEvent(queueRoom_.Get());
            // A flush must be on its way: nothing else may come to take the queue up.
            ask = !flushAsked_;
            flushAsked_ = true;
        }
        if (ask && !postMessage_(window_.Handle(), MsgResultsQueued, 0, 0)) {
            TLockGuard guard(queueLock_);
            flushAsked_ = false;
        }
        // In turns, so that a post that failed is tried again.
        WaitForSingleObject(queueRoom_.Get(), static_cast<DWORD>(FlushIntervalMs));
    }
}

void TJobController::WakeQueueWaiter() {
    if (roomAwaited_) {
        roomAwaited_ = false;
        SetEvent(queueRoom_.Get());
    }
}

void TJobController::Shown(size_t Chars) {
    TLockGuard guard(queueLock_);
    queuedChars_ -= std::min(queuedChars_, Chars);
    if (queuedChars_ <= QueuedCharsLimit / 2)
        WakeQueueWaiter();
}

void TJobController::SynchronizeVerifyVerdict(TVerifyVerdict Verdict) {
    verifyVerdict_ = Verdict;
}

void TJobController::ResultsQueued() {
    const ULONGLONG now = GetTickCount64();
    // A job that had to wait for room hands over faster than the view takes in: its blocks go
    // in step after step, the window's messages between them, not once an interval.
    bool pressed = false;
    {
        TLockGuard guard(queueLock_);
        pressed = std::exchange(jobPressed_, false);
    }
    if (flushContinues_ || pressed || now - lastFlush_ >= FlushIntervalMs)
        FlushSomeResults();
    else
        SetTimer(window_.Handle(), FlushTimer, static_cast<UINT>(FlushIntervalMs - (now - lastFlush_)), nullptr);
}

void TJobController::FlushResults() {
    Flush(false);
}

void TJobController::FlushSomeResults() {
    Flush(true);
}

void TJobController::Flush(bool Bounded) {
    KillTimer(window_.Handle(), FlushTimer);
    flushContinues_ = false;
    const ULONGLONG start = GetTickCount64();
    bool anyBlock = false, queueFailed = false;
    for (;;) {
        if (flushingAt_ == flushing_.size()) {
            flushing_.clear();
            flushingAt_ = 0;
            TLockGuard guard(queueLock_);
            flushAsked_ = false;
            flushing_.swap(queued_);
            queueFailed = queueFailed_;
            if (flushing_.empty())
                break;
        }
        if (memoryStopped_) {
            // The stopped job's last hand-offs.
            flushing_.clear();
            flushingAt_ = 0;
            continue;
        }
        if (Bounded && GetTickCount64() - start >= FlushBudgetMs) {
            // The rest follows in a step of its own, so that the window answers in between.
            flushContinues_ = true;
            // Without the message the timer takes the rest up: nothing may wait for the next
            // block, which may never come.
            if (!postMessage_(window_.Handle(), MsgResultsQueued, 0, 0))
                SetTimer(window_.Handle(), FlushTimer, USER_TIMER_MINIMUM, nullptr);
            queueFailed = false;
            break;
        }
        TQueuedItem& item = flushing_[flushingAt_++];
        if (item.IsRecord ? !AppendFile(item.Record, item.Block) : !AppendBlock(item.Block))
            return;
        Shown(item.Block.size());
        anyBlock = true;
    }
    // Memory ran out while queueing: everything queued before it is shown by now.
    if (queueFailed && !memoryStopped_)
        StopForMemory();
    if (anyBlock)
        lastFlush_ = GetTickCount64();
    if (anyBlock || (!Bounded && endPending_))
        ShowEndAfterFlush(Bounded);
}

void TJobController::ShowEndAfterFlush(bool Bounded) {
    // Scrolling redraws the bars and the whole view: while a list of missing files comes in step
    // after step, doing that after every step costs the window about as much as the appends.
    const ULONGLONG now = GetTickCount64();
    if (Bounded && now - lastShownEnd_ < ShowEndIntervalMs) {
        if (!endPending_)
            SetTimer(window_.Handle(), ShowEndTimer, static_cast<UINT>(ShowEndIntervalMs - (now - lastShownEnd_)),
                     nullptr);
        endPending_ = true;
        return;
    }
    KillTimer(window_.Handle(), ShowEndTimer);
    endPending_ = false;
    lastShownEnd_ = now;
    window_.ShowViewEnd();
}

bool TJobController::AppendFile(const TFileRecord& Record, const std::wstring& Block) {
    // The view takes the block and its record together, or neither.
    if (Records().size() >= recordLimit_ || !window_.AppendFileToView(Record, Block, jobOptions_)) {
        StopForMemory();
        return false;
    }
    return true;
}

bool TJobController::AppendBlock(const std::wstring& Text) {
    if (!window_.AppendToView(Text, false)) {
        StopForMemory();
        return false;
    }
    return true;
}

void TJobController::StopForMemory() {
    memoryStopped_ = true;
    flushing_.clear();
    flushingAt_ = 0;
    {
        TLockGuard guard(queueLock_);
        queueFailed_ = true;
        std::vector<TQueuedItem>().swap(queued_);
        queuedChars_ = 0;
        WakeQueueWaiter();
    }
    if (HashTask)
        CancelJob();
    std::wstring notice = Texts::OutOfMemoryNoFileText;
    if (!Records().empty()) {
        try {
            notice = Texts::OutOfMemoryLabel + VisibleName(Records().back().Path);
        } catch (const std::bad_alloc&) {
        }
    }
    window_.AppendToView(notice + L"\r\n", true);
    window_.ShowViewEnd();
}

void TJobController::SynchronizeProgress(int Position) {
    if (IsMainThread()) {
        queuedProgress_ = -1;
        PutProgress(Position);
        return;
    }
    // Only the latest value matters: one message is on its way while values come in. A post
    // that fails leaves none on its way, so the next value posts again.
    queuedProgress_ = Position;
    if (!progressAsked_.exchange(true) && !postMessage_(window_.Handle(), MsgProgressQueued, 0, 0))
        progressAsked_ = false;
}

void TJobController::PutProgress(int Position) {
    const int shown = window_.ShowProgress(Position);
    if (TaskbarList)
        TaskbarList->SetProgressValue(window_.Handle(), static_cast<ULONGLONG>(shown), 100);
}

void TJobController::ApplyQueuedProgress() {
    // The message is taken as arrived before the value is taken: a value the job queues
    // meanwhile posts again, or is the one taken here, and is never left without a message.
    progressAsked_ = false;
    const int position = queuedProgress_.exchange(-1);
    if (position >= 0)
        PutProgress(position);
}
