// The hand-off of the job's results and progress to the main thread. A worker queues its blocks,
// records and progress and goes on at once; the main thread takes them up in one step at most
// every FlushIntervalMs, at the job's end and before anything reads or changes the view.

#include "UnitMainJob.h"

#include <utility>

#include "MainThread.h"

void TJobController::SynchronizeResult(const std::wstring& Result) {
    if (IsMainThread()) {
        FlushResults();
        window_.AppendToView(Result);
        return;
    }
    QueueResult(Result, nullptr);
}

void TJobController::SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) {
    if (IsMainThread()) {
        FlushResults();
        viewRecords_.Add(Record, Block, window_.AppendToView(Block));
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
        if (queuedCount_++ > 0) {
            queuedResults_ += L"\r\n";
            ++queuedPositions_;
        }
        if (Record)
            queuedRecords_.push_back({*Record, queuedResults_.size(), Block.size(), queuedPositions_});
        queuedResults_ += Block;
        queuedPositions_ += TViewRecords::PositionsOf(Block);
        ask = !flushAsked_;
        flushAsked_ = true;
    }
    if (ask && !PostMessageW(window_.Handle(), MsgResultsQueued, 0, 0)) {
        // The queue is full: the next block asks again, and the job's end flushes anyway.
        TLockGuard guard(queueLock_);
        flushAsked_ = false;
    }
}

void TJobController::SynchronizeVerifyVerdict(TVerifyVerdict Verdict) {
    verifyVerdict_ = Verdict;
}

void TJobController::ResultsQueued() {
    const ULONGLONG now = GetTickCount64();
    if (now - lastFlush_ >= FlushIntervalMs)
        FlushResults();
    else
        SetTimer(window_.Handle(), FlushTimer, static_cast<UINT>(FlushIntervalMs - (now - lastFlush_)), nullptr);
}

void TJobController::FlushResults() {
    KillTimer(window_.Handle(), FlushTimer);
    std::wstring blocks;
    std::vector<TQueuedRecord> records;
    bool anyBlock = false;
    {
        TLockGuard guard(queueLock_);
        flushAsked_ = false;
        records.swap(queuedRecords_);
        anyBlock = queuedCount_ != 0;
        blocks.swap(queuedResults_);
        queuedCount_ = 0;
        queuedPositions_ = 0;
    }
    if (!anyBlock)
        return;
    lastFlush_ = GetTickCount64();
    // Blocks joined by CR LF and added as lines give what adding each of them does.
    const size_t start = window_.AppendToView(blocks);
    const std::wstring_view appended(blocks);
    for (TQueuedRecord& queued : records)
        viewRecords_.Add(std::move(queued.Record), appended.substr(queued.Offset, queued.Length),
                         start + queued.Positions);
}

void TJobController::SynchronizeProgress(int Position) {
    if (IsMainThread()) {
        queuedProgress_ = -1;
        const int shown = window_.ShowProgress(Position);
        if (TaskbarList)
            TaskbarList->SetProgressValue(window_.Handle(), static_cast<ULONGLONG>(shown), 100);
        return;
    }
    // Only the latest value matters: one message is on its way while values come in.
    if (queuedProgress_.exchange(Position) < 0)
        PostMessageW(window_.Handle(), MsgProgressQueued, 0, 0);
}

void TJobController::ApplyQueuedProgress() {
    const int position = queuedProgress_.exchange(-1);
    if (position >= 0)
        SynchronizeProgress(position);
}
