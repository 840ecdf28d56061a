// The hand-off of the job's results and progress to the main thread. A worker queues its blocks,
// records and progress and goes on at once; the main thread takes them up in one step at most
// every FlushIntervalMs, at the job's end and before anything reads or changes the view.

#include "UnitMain.h"

#include <commctrl.h>

#include <utility>

#include "MainThread.h"
#include "ResultView.h"

void TFormMain::SynchronizeResult(const std::wstring& Result) {
    if (IsMainThread()) {
        FlushResults();
        AppendToView(Result);
        return;
    }
    QueueResult(Result, nullptr);
}

void TFormMain::SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) {
    if (IsMainThread()) {
        FlushResults();
        FileRecords.push_back(Record);
        AppendToView(Block);
        return;
    }
    QueueResult(Block, &Record);
}

void TFormMain::QueueResult(const std::wstring& Block, const TFileRecord* Record) {
    // The job goes on at once; the main thread appends what came in at its next flush, a
    // record always with its block.
    bool ask = false;
    {
        TLockGuard guard(queueLock_);
        if (Record)
            queuedRecords_.push_back(*Record);
        if (queuedCount_++ > 0)
            queuedResults_ += L"\r\n";
        queuedResults_ += Block;
        ask = !flushAsked_;
        flushAsked_ = true;
    }
    if (ask && !PostMessageW(Handle, MsgResultsQueued, 0, 0)) {
        // The queue is full: the next block asks again, and the job's end flushes anyway.
        TLockGuard guard(queueLock_);
        flushAsked_ = false;
    }
}

void TFormMain::SynchronizeVerifyVerdict(TVerifyVerdict Verdict) {
    verifyVerdict_ = Verdict;
}

void TFormMain::ResultsQueued() {
    const ULONGLONG now = GetTickCount64();
    if (now - lastFlush_ >= FlushIntervalMs)
        FlushResults();
    else
        SetTimer(Handle, FlushTimer, static_cast<UINT>(FlushIntervalMs - (now - lastFlush_)), nullptr);
}

void TFormMain::FlushResults() {
    KillTimer(Handle, FlushTimer);
    std::wstring blocks;
    TFileRecords records;
    bool anyBlock = false;
    {
        TLockGuard guard(queueLock_);
        flushAsked_ = false;
        records.swap(queuedRecords_);
        anyBlock = queuedCount_ != 0;
        blocks.swap(queuedResults_);
        queuedCount_ = 0;
    }
    for (TFileRecord& record : records)
        FileRecords.push_back(std::move(record));
    if (!anyBlock)
        return;
    lastFlush_ = GetTickCount64();
    // Blocks joined by CR LF and added as lines give what adding each of them does.
    AppendToView(blocks);
}

void TFormMain::AppendToView(const std::wstring& Text) {
    // Appended as new lines at the end: the view's text then ends with a line break.
    ResultViewAddLines(RichEdit1, Text);
    SendMessageW(RichEdit1, WM_VSCROLL, SB_BOTTOM, 0);
}

void TFormMain::SynchronizeProgress(int Position) {
    if (IsMainThread()) {
        queuedProgress_ = -1;
        SendMessageW(ProgressBar, PBM_SETPOS, static_cast<WPARAM>(Position), 0);
        SetTaskbarProgress(SendMessageW(ProgressBar, PBM_GETPOS, 0, 0));
        return;
    }
    // Only the latest value matters: one message is on its way while values come in.
    if (queuedProgress_.exchange(Position) < 0)
        PostMessageW(Handle, MsgProgressQueued, 0, 0);
}

void TFormMain::ApplyQueuedProgress() {
    const int position = queuedProgress_.exchange(-1);
    if (position >= 0)
        SynchronizeProgress(position);
}

void TFormMain::SetTaskbarProgress(int64_t Pos) {
    if (TaskbarList)
        TaskbarList->SetProgressValue(Handle, static_cast<ULONGLONG>(Pos), 100);
}
