// File intake: the folder walk, the command line, dropped files and the open dialog.
//
// The walk pumps messages as it goes (at its first entry, then whenever WalkPumpMs have passed)
// to keep the window responsive, so a second drop, a Browse, the start and stop commands or the
// window's close can run in the middle of an intake.
// Three rules keep that safe:
//  - An intake collects its paths in a list of its own; the job controller holds FileListLock
//    only for the final append. A job that needs the lock is never held up by a walk, so a
//    close that waits for the job can finish.
//  - Only one intake runs at a time. A drop or Browse that arrives while one runs is queued and
//    taken up when it has finished, in the order of arrival; nothing queued is discarded.
//  - Every pump is followed by a look at Closing(): once the window closes, the walk stops and
//    FileList, which the close frees, is not touched again.
// Whether the paths join a running job or replace the list and start one is decided when they
// are handed over, on the main thread, so the job's end step cannot slip in between.
//
// What the walk finds, and in which order, is FolderWalk's.

#include "UnitMainIntake.h"

#include <cderr.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "CommandLine.h"
#include "FileAccess.h"
#include "MainThread.h"
#include "ScopedHandle.h"
#include "UnitMainJob.h"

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

TMainIntake::TMainIntake(IIntakeWindow& Window, TJobController& Jobs) : window_(Window), jobs_(Jobs) {
}

// --- The walk ------------------------------------------------------------------------------------------

bool TMainIntake::PumpDuringWalk() {
    const ULONGLONG now = GetTickCount64();
    if (lastWalkPump_ == 0 || now - lastWalkPump_ >= WalkPumpMs) {
        ProcessMessages();
        lastWalkPump_ = GetTickCount64();
    }
    return !window_.Closing();
}

bool TMainIntake::Walk(const std::wstring& Folder, TStringList& Paths) {
    lastWalkPump_ = 0; // a walk pumps at its first entry, so input sent before it is seen
    struct TObserver : IWalkObserver {
        TMainIntake& Intake;
        explicit TObserver(TMainIntake& I) : Intake(I) {}
        bool EntryListed() override { return Intake.PumpDuringWalk(); }
        bool GoOn() const override { return !Intake.window_.Closing(); }
    } observer(*this);
    return WalkFolder(Folder, Paths, walkIo_, observer);
}

void TMainIntake::AddFolder(const std::wstring& Folder) {
    TStringList paths;
    if (Walk(Folder, paths))
        jobs_.Append(paths);
}

// --- Intake requests -----------------------------------------------------------------------------------

bool TMainIntake::Collect(const TRequest& Request, TStringList& Paths) {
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
        else if (!Walk(path, Paths))
            return false;
    }
    return !window_.Closing();
}

void TMainIntake::Run(TRequest Request) {
    if (window_.Closing() || !jobs_.HasList())
        return;
    pending_.push_back(std::move(Request));
    if (running_)
        return; // the running intake takes it up when it has finished

    struct TRunning {
        TMainIntake& Intake;
        explicit TRunning(TMainIntake& I) : Intake(I) { Intake.running_ = true; }
        ~TRunning() {
            Intake.running_ = false;
            Intake.pending_.clear();
        }
        TRunning(const TRunning&) = delete;
        TRunning& operator=(const TRunning&) = delete;
    } running(*this);

    while (!pending_.empty() && !window_.Closing()) {
        TRequest next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        TStringList paths;
        if (!Collect(next, paths))
            return;
        // Whether the paths join a running job or start one is decided now, on this thread.
        jobs_.TakeUp(paths);
    }
}

// --- The three ways in -----------------------------------------------------------------------------

void TMainIntake::QueueCommandLine(const std::vector<std::wstring>& Params) {
    if (!jobs_.HasList())
        return;
    running_ = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{running_};

    TStringList paths;
    for (const std::wstring& param : Params) {
        if (DirectoryExists(param)) {
            if (!Walk(param, paths))
                return;
        } else {
            paths.Add(param); // whatever it is; the job reports what it cannot open
        }
    }
    // Drops that arrived during the walk join the job that the window's creation starts next.
    while (!pending_.empty()) {
        TRequest next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        if (!Collect(next, paths))
            return;
    }
    if (window_.Closing())
        return;
    jobs_.Append(paths);
}

void TMainIntake::StartCommandLine(const std::vector<std::wstring>& Params) {
    const TCommandLine line = ParseCommandLine(Params);
    if (!line.Verify) {
        QueueCommandLine(line.Paths);
        // The walk pumps messages: a close that came meanwhile has freed the list.
        if (!window_.Closing())
            jobs_.StartHash();
        return;
    }
    // The arguments a verification leaves aside are reported above its blocks, never dropped
    // in silence.
    jobs_.ShowBlocks(CommandLineProblemBlocks(line));
    if (!line.VerifyPath.empty())
        jobs_.StartVerify(line.VerifyPath);
    else
        jobs_.ShowIdle(); // nothing to verify: the window waits with its error block
}

void TMainIntake::Drop(HDROP Drop) {
    TRequest request;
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
    Run(std::move(request));
}

void TMainIntake::Browse() {
    static const wchar_t BrowseFilter[] = L"所有文件\0*.*\0";
    std::vector<wchar_t> buffer(BrowseBufferChars, L'\0');
    for (;;) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = window_.Handle();
        ofn.lpstrFilter = BrowseFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        // The working folder stays where it was: a relative path from the command line
        // still names the same file when the list is run again.
        ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
        DWORD error = 0;
        const bool confirmed = window_.ShowOpenDialog(ofn, error);
        if (window_.Closing())
            return;
        if (confirmed) {
            TRequest request;
            request.Paths = ChosenFiles(buffer);
            Run(std::move(request));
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
