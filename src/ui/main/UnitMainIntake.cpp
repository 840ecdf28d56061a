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
//  - An intake holds FileListLock (the job controller's) only while it appends. A job that needs the lock is never held
//    up by a walk, so a close that waits for the job can finish.
//  - Only one intake runs at a time. A drop or Browse that arrives while one runs is queued and
//    taken up when it has finished, in the order of arrival; nothing queued is discarded.
//  - Every pump is followed by a look at Closing(): once the window closes, the walk stops and
//    FileList, which the close frees, is not touched again.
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
#include "FileDialogs.h"
#include "MainThread.h"
#include "ScopedHandle.h"
#include "Texts.h"
#include "UnitMainJob.h"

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

// A path of the command line as the job takes it: a relative one made full against the folder
// the program started in, as a dropped or chosen file comes, so that the report shows the same
// path whichever way a file came in; every name stays as given, a trailing dot or blank
// included. An absolute path is taken as it was given.
std::wstring CommandLinePath(const std::wstring& Path) {
    return SplitPath(Path).IsAbsolute() ? Path : FullPath(Path);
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

bool TMainIntake::PumpDuringWalk(TStringList& Found, bool HandOverFound) {
    const ULONGLONG now = GetTickCount64();
    if (lastWalkPump_ == 0 || now - lastWalkPump_ >= WalkPumpMs || (HandOverFound && Found.Count() >= WalkBatchPaths)) {
        ProcessMessages();
        lastWalkPump_ = GetTickCount64();
        if (HandOverFound && !HandOver(Found, false))
            return false;
    }
    return !window_.Closing() && !jobs_.FeedStopped();
}

bool TMainIntake::Walk(const std::wstring& Folder, TStringList& Found, bool HandOverFound) {
    lastWalkPump_ = 0; // a walk pumps at its first entry, so input sent before it is seen
    struct TObserver : IWalkObserver {
        TMainIntake& Intake;
        TStringList& Found;
        bool HandOverFound;
        TObserver(TMainIntake& I, TStringList& P, bool H) : Intake(I), Found(P), HandOverFound(H) {}
        bool EntryListed() override { return Intake.PumpDuringWalk(Found, HandOverFound); }
        bool GoOn() const override { return !Intake.window_.Closing() && !Intake.jobs_.FeedStopped(); }
        void PathFound(const std::wstring& Path, uint32_t Code) override { Found.Add(Path, Code); }
    } observer(*this, Found, HandOverFound);
    return WalkFolder(Folder, walkIo_, observer);
}

void TMainIntake::AddFolder(const std::wstring& Folder) {
    TStringList paths;
    if (Walk(Folder, paths, false))
        jobs_.Append(paths);
}

// --- Intake requests and the hand-over to the job -----------------------------------------------------

bool TMainIntake::HandOver(TStringList& Found, bool Last) {
    if (jobs_.Feeding()) {
        if (window_.Closing() || jobs_.FeedStopped())
            return false;
        if (Found.Count() == 0)
            return true; // nothing new: the job need not look again
    }
    if (!jobs_.Feed(Found))
        return false;
    Found.Clear();
    if (Last)
        return true;
    auto farBehind = [this] {
        return jobs_.Behind(WalkAheadPaths, WalkAheadChars);
    };
    if (farBehind())
        ProcessMessagesUntil([&] { return window_.Closing() || jobs_.FeedStopped() || !farBehind(); });
    return !window_.Closing() && !jobs_.FeedStopped();
}

bool TMainIntake::Collect(const TRequest& Request, TStringList& Found) {
    for (const std::wstring& path : Request.Paths) {
        bool walk = false;
        if (Request.Kind == TKind::CommandLine) {
            walk = DirectoryExists(path); // anything else is queued; the job reports it
        } else if (Request.Kind == TKind::Drop) {
            // A dropped item that names nothing contributes nothing; a file is queued, a folder
            // walked.
            const DWORD attributes = FollowedAttributes(ExtendedLengthPath(path));
            if (attributes == INVALID_FILE_ATTRIBUTES)
                continue;
            walk = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        }
        if (!walk)
            Found.Add(path);
        else if (!Walk(path, Found, true))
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
            Intake.jobs_.EndFeed();
        }
        TRunning(const TRunning&) = delete;
        TRunning& operator=(const TRunning&) = delete;
    } running(*this);

    while (!pending_.empty() && !window_.Closing()) {
        TRequest next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        TStringList found;
        // A request whose job was stopped hands nothing more over; the next one is taken up.
        if (Collect(next, found) && !jobs_.FeedStopped())
            HandOver(found, true);
        // The job that it fed may end now.
        jobs_.EndFeed();
    }
}

// --- The three ways in -----------------------------------------------------------------------------

void TMainIntake::QueueCommandLine(const std::vector<std::wstring>& Params) {
    TRequest request;
    request.Paths = Params;
    request.Kind = TKind::CommandLine;
    Run(std::move(request));
}

void TMainIntake::StartCommandLine(const std::vector<std::wstring>& Params) {
    TCommandLine line = ParseCommandLine(Params);
    for (std::wstring& path : line.Paths)
        path = CommandLinePath(path);
    if (!line.VerifyPath.empty())
        line.VerifyPath = CommandLinePath(line.VerifyPath);
    if (!line.Verify) {
        // The intake starts the job itself once it has paths.
        QueueCommandLine(line.Paths);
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
    request.Kind = TKind::Drop;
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
    std::vector<wchar_t> buffer(BrowseBufferChars, L'\0');
    for (;;) {
        // The working folder stays where the program started: the dialog must not move it.
        OPENFILENAMEW ofn = DescribeFileDialog(window_.Handle(), Texts::BrowseFilter, buffer,
                                               OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY |
                                                   OFN_ENABLESIZING | OFN_NOCHANGEDIR);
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
        if (error != FNERR_BUFFERTOOSMALL || buffer.size() >= BrowseBufferMaxChars) {
            ThrowIfDialogFailed(error);
            return;
        }
        const size_t asked = static_cast<WORD>(buffer[0]);
        const size_t next = std::min(std::max(buffer.size() * 4, asked + 1), BrowseBufferMaxChars);
        buffer.assign(next, L'\0');
    }
}
