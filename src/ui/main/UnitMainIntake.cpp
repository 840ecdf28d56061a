// File intake: the folder walk, the command line, dropped files and the open dialog. The command
// line is the window's first intake, taken up once the window shows.
//
// The walk pumps messages as it goes (at its first entry, then whenever WalkPumpMs have passed)
// to keep the window responsive, so a second drop, a Browse, the start and stop commands or the
// window's close can run in the middle of an intake.
// An intake hands its paths to the job as it walks, in the walk's order, at every pump:
//  - At its first hand-over (the first pump of its first walk, or its end) it joins the running
//    job, or replaces the idle list and starts one. The decision is made on the main thread, so
//    the job's end step cannot slip in between; a job that an intake feeds waits at its end step
//    for more paths until the intake has finished.
//  - From then on it feeds that job: Stop, which cancels the job, ends the walk too, and so does
//    the job's end for any other reason. Stop in the first pump of a walk, before the first
//    hand-over, stops the job that ran before; the walk's paths then get a job of their own.
//  - It never runs more than WalkAheadPaths paths or WalkAheadChars characters ahead of the job:
//    then it waits, serving the window, until the job has caught up. So a walk that never ends
//    (a virtual file system, a drive of millions of files) shows blocks as it goes and holds a
//    bounded number of paths that are not hashed yet.
// Three rules keep the re-entrancy safe:
//  - An intake holds FileListLock only while it appends. A job that needs the lock is never held
//    up by a walk, so a close that waits for the job can finish.
//  - Only one intake runs at a time. A drop or Browse that arrives while one runs is queued and
//    taken up when it has finished, in the order of arrival; nothing queued is discarded.
//  - Every pump is followed by a look at Closing(): once the window closes, the walk stops and
//    FileList, which the close frees, is not touched again.
//
// What the walk finds, and in which order, is FolderWalk's.

#include "UnitMain.h"

#include <cderr.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "FileDialogs.h"
#include "MainThread.h"
#include "ScopedHandle.h"
#include "CommandLine.h"

namespace {

// The longest the window goes unpumped during a walk: far below what a user notices, far above
// the cost of one pump. The paths found meanwhile are handed over at each pump.
constexpr ULONGLONG WalkPumpMs = 25;

// Characters of the open dialog's first buffer, and the most it may grow to.
constexpr size_t BrowseBufferChars = 1 << 16;
constexpr size_t BrowseBufferMaxChars = 1 << 24;

bool IsAbsolutePath(const std::wstring& Path) {
    return (Path.size() > 1 && Path[1] == L':') || Path.rfind(L"\\\\", 0) == 0;
}

// The files chosen in a multi-select open dialog: one full path, or the folder followed by
// the bare names, each NUL-terminated, the list ended by a second NUL.
std::vector<std::wstring> ChosenFiles(const std::vector<wchar_t>& Buffer) {
    std::vector<std::wstring> parts;
    const wchar_t* p = Buffer.data();
    const wchar_t* end = p + Buffer.size();
    while (p < end && *p) {
        size_t n = wcsnlen(p, static_cast<size_t>(end - p));
        parts.emplace_back(p, n);
        p += n + 1;
    }
    if (parts.size() <= 1)
        return parts;
    std::wstring folder = parts[0];
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    std::vector<std::wstring> files;
    for (size_t i = 1; i < parts.size(); ++i)
        files.push_back(IsAbsolutePath(parts[i]) ? parts[i] : folder + parts[i]);
    return files;
}

} // namespace

// --- The walk ------------------------------------------------------------------------------------------

bool TFormMain::PumpDuringWalk(TStringList& Found, bool HandOverFound) {
    const ULONGLONG now = GetTickCount64();
    if (lastWalkPump_ == 0 || now - lastWalkPump_ >= WalkPumpMs || (HandOverFound && Found.Count() >= WalkBatchPaths)) {
        ProcessMessages();
        lastWalkPump_ = GetTickCount64();
        if (HandOverFound && !HandOver(false))
            return false;
    }
    return !Closing() && !FeedStopped();
}

bool TFormMain::WalkFolder(const std::wstring& Folder, TStringList& Found, bool HandOverFound) {
    lastWalkPump_ = 0; // a walk pumps at its first entry, so input sent before it is seen
    struct TObserver : IWalkObserver {
        TFormMain& Form;
        TStringList& Found;
        bool HandOverFound;
        TObserver(TFormMain& F, TStringList& P, bool H) : Form(F), Found(P), HandOverFound(H) {}
        bool EntryListed() override { return Form.PumpDuringWalk(Found, HandOverFound); }
        bool GoOn() const override { return !Form.Closing() && !Form.FeedStopped(); }
        void PathFound(const std::wstring& Path, uint32_t Code) override { Found.Add(Path, Code); }
    } observer(*this, Found, HandOverFound);
    return ::WalkFolder(Folder, WalkIo, observer);
}

void TFormMain::AddFolder(const std::wstring& Folder) {
    TStringList paths;
    if (!WalkFolder(Folder, paths, false) || !FileList)
        return;
    TLockGuard guard(*FileListLock);
    FileList->AddStrings(paths);
}

// --- Intake requests and the hand-over to the job -----------------------------------------------------

bool TFormMain::FeedStopped() const {
    return feed_ && feed_->Attached && (HashTask != feed_->Job || feed_->Job->IsCanceled());
}

bool TFormMain::IntakeFeedsJob() const {
    return feed_ && feed_->Attached && HashTask && feed_->Job == HashTask && !HashTask->IsCanceled();
}

bool TFormMain::JobFarBehind() const {
    TLockGuard guard(*FileListLock);
    return FileList->WaitingCount() > WalkAheadPaths || FileList->WaitingChars() > WalkAheadChars;
}

void TFormMain::WakeJob() {
    if (jobWake_.Valid())
        SetEvent(jobWake_.Get());
}

// The first hand-over joins the running job, or replaces the idle list and starts a job; the
// later ones append to the job it fed. Unless it is the Last, the intake then lets a job that is
// far behind catch up. False when the intake has to stop.
bool TFormMain::HandOver(bool Last) {
    TIntakeFeed& feed = *feed_;
    if (!feed.Attached) {
        // A cancelled job takes up no more paths; let it end so that these start a job of their
        // own.
        if (HashTask && HashTask->IsCanceled())
            ProcessMessagesUntil([this] { return Closing() || !HashTask || !HashTask->IsCanceled(); });
        if (Closing() || !FileList)
            return false;
        if (HashTask) {
            // The job reads the list's count again after every block and file; its end step
            // runs on this thread, so it sees these paths.
            TLockGuard guard(*FileListLock);
            FileList->AddStrings(feed.Found);
        } else {
            {
                TLockGuard guard(*FileListLock);
                FileList->Clear();
                FileList->AddStrings(feed.Found);
            }
            StartHash();
        }
        feed.Job = HashTask;
        feed.Attached = true;
    } else {
        if (Closing() || FeedStopped())
            return false;
        if (feed.Found.Count() == 0)
            return true; // nothing new: the job need not look again
        TLockGuard guard(*FileListLock);
        FileList->AddStrings(feed.Found);
    }
    feed.Found.Clear();
    WakeJob();
    if (Last)
        return true;
    if (JobFarBehind())
        ProcessMessagesUntil([this] { return Closing() || FeedStopped() || !JobFarBehind(); });
    return !Closing() && !FeedStopped();
}

bool TFormMain::CollectIntake(const TIntakeRequest& Request, TStringList& Found) {
    for (const std::wstring& path : Request.Paths) {
        bool walk = false;
        if (Request.Kind == TIntakeKind::CommandLine) {
            walk = DirectoryExists(path); // anything else is queued; the job reports it
        } else if (Request.Kind == TIntakeKind::Drop) {
            // A dropped item that names nothing contributes nothing; a file is queued, a folder
            // walked.
            const DWORD attributes = FollowedAttributes(ExtendedLengthPath(path));
            if (attributes == INVALID_FILE_ATTRIBUTES)
                continue;
            walk = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        }
        if (!walk)
            Found.Add(path);
        else if (!WalkFolder(path, Found, true))
            return false;
    }
    return !Closing();
}

void TFormMain::RunIntake(TIntakeRequest Request) {
    if (Closing() || !FileList)
        return;
    pendingIntake_.push_back(std::move(Request));
    if (intakeRunning_)
        return; // the running intake takes it up when it has finished

    struct TRunning {
        TFormMain& Form;
        explicit TRunning(TFormMain& F) : Form(F) { Form.intakeRunning_ = true; }
        ~TRunning() {
            Form.intakeRunning_ = false;
            Form.pendingIntake_.clear();
            Form.feed_ = nullptr;
            Form.WakeJob();
        }
        TRunning(const TRunning&) = delete;
        TRunning& operator=(const TRunning&) = delete;
    } running(*this);

    while (!pendingIntake_.empty() && !Closing()) {
        TIntakeRequest next = std::move(pendingIntake_.front());
        pendingIntake_.erase(pendingIntake_.begin());
        TIntakeFeed feed;
        feed_ = &feed;
        // A request whose job was stopped hands nothing more over; the next one is taken up.
        if (CollectIntake(next, feed.Found) && !FeedStopped())
            HandOver(true);
        // The job that it fed may end now.
        feed_ = nullptr;
        WakeJob();
    }
}

// --- The three ways in -----------------------------------------------------------------------------

void TFormMain::QueueCommandLine(const std::vector<std::wstring>& Params) {
    TIntakeRequest request;
    request.Paths = Params;
    request.Kind = TIntakeKind::CommandLine;
    RunIntake(std::move(request));
}

void TFormMain::StartCommandLine(const std::vector<std::wstring>& Params) {
    const TCommandLine line = ParseCommandLine(Params);
    if (!line.Verify) {
        // The intake starts the job itself once it has paths.
        QueueCommandLine(line.Paths);
        return;
    }
    // The arguments a verification leaves aside are reported above its blocks, never dropped
    // in silence.
    const std::vector<std::wstring> problems = CommandLineProblemBlocks(line);
    if (!problems.empty()) {
        ReadyView();
        for (const std::wstring& block : problems)
            SynchronizeResult(block);
    }
    if (!line.VerifyPath.empty())
        StartVerify(line.VerifyPath);
    else
        EnableControls(); // nothing to verify: the window waits with its error block
}

void TFormMain::WMDropFiles(HDROP Drop) {
    TIntakeRequest request;
    request.Kind = TIntakeKind::Drop;
    {
        TDropHandle release(Drop);
        const UINT count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Asked for its length first: a path may be longer than MAX_PATH.
            const UINT length = DragQueryFileW(Drop, i, nullptr, 0);
            std::wstring path(static_cast<size_t>(length) + 1, L'\0');
            const UINT copied = DragQueryFileW(Drop, i, path.data(), length + 1);
            path.resize(std::min<size_t>(copied, length));
            path.resize(wcslen(path.c_str()));
            request.Paths.push_back(std::move(path));
        }
    }
    RunIntake(std::move(request));
}

void TFormMain::Btn_BrowseClick() {
    static const wchar_t BrowseFilter[] = L"所有文件\0*.*\0";
    std::vector<wchar_t> buffer(BrowseBufferChars, L'\0');
    for (;;) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = Handle;
        ofn.lpstrFilter = BrowseFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        // The working folder stays where it was: a relative path from the command line
        // still names the same file when the list is run again.
        ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
        DWORD error = 0;
        bool confirmed = false;
        {
            TModalScope modal(*this);
            confirmed = Dialogs.Open(ofn, error);
        }
        if (Closing())
            return;
        if (confirmed) {
            TIntakeRequest request;
            request.Paths = ChosenFiles(buffer);
            RunIntake(std::move(request));
            return;
        }
        // A choice that did not fit: the dialog is shown again with room for it, never cut.
        // The size it asks for is a 16-bit count, so the buffer also grows fourfold at least.
        if (error != FNERR_BUFFERTOOSMALL || buffer.size() >= BrowseBufferMaxChars)
            return;
        const size_t asked = static_cast<WORD>(buffer[0]);
        const size_t next = std::min(std::max(buffer.size() * 4, asked + 1), BrowseBufferMaxChars);
        buffer.assign(next, L'\0');
    }
}
