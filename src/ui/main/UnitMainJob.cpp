// The job controller's list and jobs: starting a hash or verification job, Stop and Start, the
// job's end step, the options a job takes as it starts and the taskbar button.
#include "UnitMainJob.h"

#include <versionhelpers.h>

#include <exception>
#include <new>
#include <utility>

#include "MainThread.h"
#include "PlatformError.h"
#include "Texts.h"
#include "TrustedKeysFile.h"

namespace {

const std::wstring CancelText = Texts::CancelText + std::wstring(L"\r\n");

} // namespace

TJobController::TJobController(IJobWindow& Window)
    : window_(Window), FileList(std::make_unique<TStringList>()), FileListLock(std::make_unique<TCriticalSection>()),
      jobWake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), queueRoom_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!jobWake_.Valid() || !queueRoom_.Valid())
        throw EPlatformError::FromCode(Texts::NoEventObject, GetLastError());
}

bool TJobController::HandleMessage(UINT Msg, WPARAM WParam) {
    switch (Msg) {
    case MsgResultsQueued:
        ResultsQueued();
        return true;
    case MsgProgressQueued:
        ApplyQueuedProgress();
        return true;
    case WM_TIMER:
        if (WParam == ShowEndTimer) {
            KillTimer(window_.Handle(), ShowEndTimer);
            if (endPending_)
                ShowEndAfterFlush(false);
            return true;
        }
        if (WParam != FlushTimer)
            return false;
        FlushSomeResults();
        return true;
    default:
        return false;
    }
}

void TJobController::ConnectTaskbar() {
    if (!IsWindowsVistaOrGreater())
        return;
    TComPtr<ITaskbarList3> taskbar;
    if (SUCCEEDED(
            CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, taskbar.OutVoid())) &&
        SUCCEEDED(taskbar->HrInit()))
        TaskbarList = std::move(taskbar);
}

// --- The list ------------------------------------------------------------------------------------------

std::vector<std::wstring> TJobController::Queued() const {
    if (!FileList)
        return {};
    TLockGuard guard(*FileListLock);
    return FileList->Items();
}

int TJobController::QueuedCount() const {
    if (!FileList)
        return 0;
    TLockGuard guard(*FileListLock);
    return FileList->Count();
}

int TJobController::WaitingCount() const {
    if (!FileList)
        return 0;
    TLockGuard guard(*FileListLock);
    return FileList->WaitingCount();
}

void TJobController::Append(const TStringList& Paths) {
    if (!FileList)
        return;
    // The job reads the list's count again after every block and file; its end step runs on
    // this thread, so it sees these paths.
    TLockGuard guard(*FileListLock);
    FileList->AddStrings(Paths);
}

// --- An intake's feed ------------------------------------------------------------------------------

bool TJobController::Feed(const TStringList& Paths) {
    if (!fedJob_) {
        // A cancelled job takes up no more paths; let it end so that these start a job of their
        // own.
        if (HashTask && HashTask->IsCanceled())
            ProcessMessagesUntil([this] { return window_.Closing() || !HashTask || !HashTask->IsCanceled(); });
        if (window_.Closing() || !FileList)
            return false;
        if (HashTask) {
            Append(Paths);
        } else {
            {
                TLockGuard guard(*FileListLock);
                FileList->Clear();
                FileList->AddStrings(Paths);
            }
            StartHash();
        }
        fedJob_ = HashTask;
    } else {
        Append(Paths);
    }
    WakeJob();
    return true;
}

bool TJobController::FeedStopped() const {
    return fedJob_ && (HashTask != fedJob_ || fedJob_->IsCanceled());
}

bool TJobController::IntakeFeedsJob() const {
    return fedJob_ && HashTask == fedJob_ && !HashTask->IsCanceled();
}

bool TJobController::Behind(int Paths, size_t Chars) const {
    if (!FileList)
        return false;
    TLockGuard guard(*FileListLock);
    return FileList->WaitingCount() > Paths || FileList->WaitingChars() > Chars;
}

void TJobController::EndFeed() {
    fedJob_ = nullptr;
    WakeJob();
}

void TJobController::WakeJob() {
    SetEvent(jobWake_.Get());
}

void TJobController::FreeList() {
    FileList.reset();
    FileListLock.reset();
}

// --- Jobs ------------------------------------------------------------------------------------------------

void TJobController::StartHash() {
    verifyPath_.clear();
    StartJob(std::make_shared<THashJob>(*this, *FileList, *FileListLock));
}

void TJobController::StartVerify(const std::wstring& ChecksumPath) {
    // Copied first: ChecksumPath may be verifyPath_ itself.
    std::wstring path = ChecksumPath;
    {
        TLockGuard guard(*FileListLock);
        FileList->Clear();
    }
    auto job = std::make_shared<THashJob>(*this, *FileList, *FileListLock);
    job->VerifyChecksumFile(path);
    // Read by the job, once, when it meets a signature: a file changed since the last
    // verification is taken as it is now.
    job->TrustedKeys = [keysPath = window_.TrustedKeysFile()] {
        return keysPath.empty() ? TKeyRing() : LoadTrustedKeys(keysPath);
    };
    verifyPath_ = std::move(path);
    StartJob(std::move(job));
}

void TJobController::StartAgain() {
    if (HashTask)
        return;
    if (!verifyPath_.empty())
        StartVerify(verifyPath_);
    else
        StartHash();
}

void TJobController::StartJob(std::shared_ptr<THashJob> Job) {
    Job->Io = jobIo_;
    // The boxes are disabled while the job runs: what they show now holds for its every file.
    Job->Options = window_.Options();
    jobOptions_ = Job->Options;
    window_.ReadyView();
    verifyVerdict_ = TVerifyVerdict::Clean;
    memoryStopped_ = false;
    jobFailed_ = false;
    {
        TLockGuard guard(queueLock_);
        queueFailed_ = false;
        queueClosed_ = false;
        jobCanceled_ = false;
        queuedChars_ = 0;
    }
    if (taskbarVerifyState_ != TBPF_NORMAL)
        SetTaskbarVerifyState(TBPF_NORMAL);
    window_.ShowJobState(true);
    try {
        HashTask = TTask::Run([Job](TTask& Task) { Job->Execute(Task); });
    } catch (...) {
        // No job runs: the controls must not stay in their running state.
        window_.ShowJobState(false);
        throw;
    }
}

void TJobController::CancelJob() {
    HashTask->Cancel();
    // A job that waits at its end step for an intake's paths must see the mark, and one that
    // waits for room in the queue goes on to its end at once.
    WakeJob();
    TLockGuard guard(queueLock_);
    jobCanceled_ = true;
    WakeQueueWaiter();
}

void TJobController::Stop() {
    if (!HashTask)
        return;
    CancelJob();
    SynchronizeResult(CancelText);
    // Whatever the job hands over from now on came after Stop: the cancel text stays the last.
    TLockGuard guard(queueLock_);
    queueClosed_ = true;
    queued_.clear();
    queuedChars_ = 0;
    WakeQueueWaiter();
}

void TJobController::CancelAndWait() {
    if (HashTask) {
        CancelJob();
        // The job's hand-offs and its end step need the main thread: keep serving them.
        ProcessMessages();
        ProcessMessagesUntil([this] { return HashTask == nullptr; });
    }
}

void TJobController::ShowBlocks(const std::vector<std::wstring>& Blocks) {
    if (Blocks.empty())
        return;
    window_.ReadyView();
    for (const std::wstring& block : Blocks)
        SynchronizeResult(block);
}

// --- The job's end step and its options -----------------------------------------------------------

bool TJobController::SynchronizeJobEnd(int FileCountSeen, bool MayContinue) {
    // Only a job's own thread may wait here: the main thread is the one that wakes it.
    const bool mayWait = !IsMainThread();
    enum class TStep { End, GoOn, Wait };
    for (;;) {
        TStep step = TStep::End;
        Synchronize([&] {
            // Intake runs on this thread too, so nothing can be appended between this look at
            // the list and the end of the job.
            // Everything the job handed over shows before the controls go idle.
            FlushResults();
            ApplyQueuedProgress();
            if (MayContinue) {
                {
                    TLockGuard guard(*FileListLock);
                    if (FileList->Count() > FileCountSeen) {
                        step = TStep::GoOn;
                        return;
                    }
                }
                // An intake still walks for this job: the job neither ends nor spins, it waits
                // until paths come, the intake ends or the job is cancelled.
                if (mayWait && IntakeFeedsJob()) {
                    step = TStep::Wait;
                    return;
                }
            }
            window_.ShowJobState(false);
            HashTask = nullptr;
            // Files that differ or cannot be read are an error, and so is a job stopped for want
            // of memory, and so is a publisher's signature that does not hold; files that are
            // only missing may have been left out on purpose, and a signature that cannot be
            // verified (no key imported) ask for a look without alarm.
            const TVerifyVerdict verdict = verifyVerdict_.exchange(TVerifyVerdict::Clean);
            switch (memoryStopped_ || jobFailed_ ? TVerifyVerdict::Fault : verdict) {
            case TVerifyVerdict::Fault:
                SetTaskbarVerifyState(TBPF_ERROR);
                break;
            case TVerifyVerdict::MissingOnly:
            case TVerifyVerdict::Unverified:
                SetTaskbarVerifyState(TBPF_PAUSED);
                break;
            case TVerifyVerdict::Clean:
                break;
            }
        });
        if (step != TStep::Wait)
            return step == TStep::GoOn;
        WaitForSingleObject(jobWake_.Get(), INFINITE);
    }
}

void TJobController::SynchronizeJobFailure(std::exception_ptr Failure) {
    Synchronize([&] {
        FlushResults();
        std::wstring reason;
        try {
            std::rethrow_exception(Failure);
        } catch (const std::bad_alloc&) {
            if (!memoryStopped_)
                StopForMemory();
            return;
        } catch (...) {
            reason = ExceptionText(Failure);
        }
        if (memoryStopped_)
            return;
        jobFailed_ = true;
        window_.AppendToView(Texts::JobFailedText + std::wstring(L"\r\n") + Texts::ReasonLabel + reason + L"\r\n",
                             true);
        window_.ShowViewEnd();
    });
}

void TJobController::SetTaskbarVerifyState(TBPFLAG State) {
    taskbarVerifyState_ = State;
    if (TaskbarList)
        TaskbarList->SetProgressState(window_.Handle(), State);
}
