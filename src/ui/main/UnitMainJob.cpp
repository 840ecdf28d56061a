// The window's side of a job: starting a hash or verification job with the options of the
// moment, the controls' running state, Stop/Start and the job's end step.
#include "UnitMain.h"

#include <richedit.h>

#include <memory>
#include <utility>

#include "ResultView.h"
#include "UnitMainDesign.h"
#include "MainThread.h"

namespace {

constexpr wchar_t StopCaption[] = L"停止(&A)";
constexpr wchar_t StartCaption[] = L"开始(&R)";
constexpr wchar_t CancelText[] = L"取消操作！\r\n";

} // namespace

void TFormMain::StartHash() {
    VerifyPath.clear();
    StartJob(std::make_shared<THashJob>(*this, *FileList, *FileListLock));
}

void TFormMain::StartVerify(const std::wstring& ChecksumPath) {
    // Copied first: ChecksumPath may be VerifyPath itself.
    std::wstring path = ChecksumPath;
    {
        TLockGuard guard(*FileListLock);
        FileList->Clear();
    }
    auto job = std::make_shared<THashJob>(*this, *FileList, *FileListLock);
    job->VerifyChecksumFile(path);
    VerifyPath = std::move(path);
    StartJob(std::move(job));
}

void TFormMain::ReadyView() {
    if (!IsWindowEnabled(RichEdit1)) {
        SetWindowTextW(RichEdit1, L"");
        ResultViewSetAlignment(RichEdit1, PFA_LEFT);
        FileRecords.clear();
    }
    EnableWindow(RichEdit1, TRUE);
    EnableWindow(Btn_ComText, TRUE);
}

void TFormMain::StartJob(std::shared_ptr<THashJob> Job) {
    Job->Io = JobIo;
    Job->Options = ReadOptions();
    ReadyView();
    verifyVerdict_ = TVerifyVerdict::Clean;
    if (TaskbarVerifyState != TBPF_NORMAL)
        SetTaskbarVerifyState(TBPF_NORMAL);
    DisableControls();
    try {
        HashTask = TTask::Run([Job](TTask& Task) { Job->Execute(Task); });
    } catch (...) {
        // No job runs: the controls must not stay in their running state.
        EnableControls();
        throw;
    }
}

void TFormMain::DisableControls() {
    // The stop button may have been greyed by the window's start; a job always offers it.
    EnableWindow(Btn_Stop, TRUE);
    SetJobControls(true);
}

void TFormMain::EnableControls() {
    SetJobControls(false);
}

void TFormMain::SetJobControls(bool Running) {
    const BOOL idle = Running ? FALSE : TRUE;
    EnableWindow(Btn_Clear, idle);
    EnableWindow(Btn_Copy, idle);
    EnableWindow(Btn_Save, idle);
    SetWindowTextW(Btn_Stop, Running ? StopCaption : StartCaption);
    Btn_StopTag = Running ? 0 : 1;
    UpdateWindow(Btn_Stop);
    for (HWND box : OptionBoxes())
        EnableWindow(box, idle);
    EnableVerifyCommand(!Running);
}

void TFormMain::Btn_StopClick() {
    if (Btn_StopTag != 0) {
        if (!HashTask) {
            if (!VerifyPath.empty())
                StartVerify(VerifyPath);
            else
                StartHash();
        }
    } else if (HashTask) {
        CancelJob();
        SynchronizeResult(CancelText);
    }
}

bool TFormMain::SynchronizeJobEnd(int FileCountSeen, bool MayContinue) {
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
            EnableControls();
            HashTask = nullptr;
            // Files that differ or cannot be read are an error; files that are only missing may
            // have been left out on purpose, and ask for a look without alarm.
            switch (verifyVerdict_.exchange(TVerifyVerdict::Clean)) {
            case TVerifyVerdict::Fault:
                SetTaskbarVerifyState(TBPF_ERROR);
                break;
            case TVerifyVerdict::MissingOnly:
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

void TFormMain::SetTaskbarVerifyState(TBPFLAG State) {
    TaskbarVerifyState = State;
    if (TaskbarList)
        TaskbarList->SetProgressState(Handle, State);
}

THashOptions TFormMain::ReadOptions() const {
    auto on = [](HWND Box) {
        return SendMessageW(Box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    THashOptions o;
    for (const TDigestInfo& digest : DigestTable)
        o.Digests[digest.Algorithm] = on(DigestBox(digest.Algorithm));
    o.Path = on(CB_Path);
    o.Size = on(CB_Size);
    o.Ver = on(CB_Ver);
    o.Time = on(CB_Time);
    o.CalcTime = on(CB_CalcTime);
    o.Upcase = on(CB_Upcase);
    return o;
}

std::vector<HWND> TFormMain::OptionBoxes() const {
    std::vector<HWND> boxes;
    for (int i = 0; i < FormMainDesignCount; ++i)
        if (FormMainDesign[i].Class == TControlClass::CheckBox)
            boxes.push_back(ControlOf(FormMainDesign[i]));
    return boxes;
}
