// File intake: the folder walk, the command line, dropped files and the open dialog.
//
// The walk pumps messages as it goes (at its first entry, then whenever WalkPumpMs have passed)
// to keep the window responsive, so a second drop, a Browse, the start and stop commands or the
// window's close can run in the middle of an intake.
// Three rules keep that safe:
//  - An intake collects its paths in a list of its own and holds FileListLock only for the
//    final append. A job that needs the lock is never held up by a walk, so a close that waits
//    for the job can finish.
//  - Only one intake runs at a time. A drop or Browse that arrives while one runs is queued and
//    taken up when it has finished, in the order of arrival; nothing queued is discarded.
//  - Every pump is followed by a look at Closing(): once the window closes, the walk stops and
//    FileList, which the close frees, is not touched again.
// Whether the paths join a running job or replace the list and start one is decided when they
// are handed over, on the main thread, so the job's end step cannot slip in between.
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
#include "Texts.h"

namespace {

// The longest the window goes unpumped during a walk: far below what a user notices, far above
// the cost of one pump.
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

bool TFormMain::PumpDuringWalk() {
    const ULONGLONG now = GetTickCount64();
    if (lastWalkPump_ == 0 || now - lastWalkPump_ >= WalkPumpMs) {
        ProcessMessages();
        lastWalkPump_ = GetTickCount64();
    }
    return !Closing();
}

bool TFormMain::WalkFolder(const std::wstring& Folder, TStringList& Paths) {
    lastWalkPump_ = 0; // a walk pumps at its first entry, so input sent before it is seen
    struct TObserver : IWalkObserver {
        TFormMain& Form;
        explicit TObserver(TFormMain& F) : Form(F) {}
        bool EntryListed() override { return Form.PumpDuringWalk(); }
        bool GoOn() const override { return !Form.Closing(); }
    } observer(*this);
    return ::WalkFolder(Folder, Paths, WalkIo, observer);
}

void TFormMain::AddFolder(const std::wstring& Folder) {
    TStringList paths;
    if (!WalkFolder(Folder, paths) || !FileList)
        return;
    TLockGuard guard(*FileListLock);
    FileList->AddStrings(paths);
}

// --- Intake requests -----------------------------------------------------------------------------------

bool TFormMain::CollectIntake(const TIntakeRequest& Request, TStringList& Paths) {
    for (const std::wstring& path : Request.Paths) {
        if (!Request.FromDrop) {
            Paths.Add(path);
            continue;
        }
        // A dropped item that names nothing contributes nothing; a file is queued, a folder
        // walked.
        const DWORD attributes = FollowedAttributes(ExtendedLengthPath(path));
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            Paths.Add(path);
        else if (!WalkFolder(path, Paths))
            return false;
    }
    return !Closing();
}

void TFormMain::CommitIntake(const TStringList& Paths) {
    // A cancelled job takes up no more paths; let it end so that these start a job of their own.
    if (HashTask && HashTask->IsCanceled())
        ProcessMessagesUntil([this] { return Closing() || !HashTask || !HashTask->IsCanceled(); });
    if (Closing() || !FileList)
        return;
    if (HashTask) {
        // The job reads the list's count again after every block and file; its end step runs
        // on this thread, so it sees these paths.
        TLockGuard guard(*FileListLock);
        FileList->AddStrings(Paths);
        return;
    }
    {
        TLockGuard guard(*FileListLock);
        FileList->Clear();
        FileList->AddStrings(Paths);
    }
    StartHash();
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
        }
        TRunning(const TRunning&) = delete;
        TRunning& operator=(const TRunning&) = delete;
    } running(*this);

    while (!pendingIntake_.empty() && !Closing()) {
        TIntakeRequest next = std::move(pendingIntake_.front());
        pendingIntake_.erase(pendingIntake_.begin());
        TStringList paths;
        if (!CollectIntake(next, paths))
            return;
        CommitIntake(paths);
    }
}

// --- The three ways in -----------------------------------------------------------------------------

void TFormMain::QueueCommandLine(const std::vector<std::wstring>& Params) {
    if (!FileList)
        return;
    intakeRunning_ = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{intakeRunning_};

    TStringList paths;
    for (const std::wstring& param : Params) {
        if (DirectoryExists(param)) {
            if (!WalkFolder(param, paths))
                return;
        } else {
            paths.Add(param); // whatever it is; the job reports what it cannot open
        }
    }
    // Drops that arrived during the walk join the job that the window's creation starts next.
    while (!pendingIntake_.empty()) {
        TIntakeRequest next = std::move(pendingIntake_.front());
        pendingIntake_.erase(pendingIntake_.begin());
        if (!CollectIntake(next, paths))
            return;
    }
    if (Closing() || !FileList)
        return;
    TLockGuard guard(*FileListLock);
    FileList->AddStrings(paths);
}

void TFormMain::StartCommandLine(const std::vector<std::wstring>& Params) {
    const TCommandLine line = ParseCommandLine(Params);
    if (!line.Verify) {
        QueueCommandLine(line.Paths);
        // The walk pumps messages: a close that came meanwhile has freed the list.
        if (!Closing())
            StartHash();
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
    request.FromDrop = true;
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
    std::vector<wchar_t> buffer(BrowseBufferChars, L'\0');
    for (;;) {
        // The working folder stays where it was: a relative path from the command line
        // still names the same file when the list is run again.
        OPENFILENAMEW ofn = DescribeFileDialog(Handle, Texts::BrowseFilter, buffer,
                                               OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY |
                                                   OFN_ENABLESIZING | OFN_NOCHANGEDIR);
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
