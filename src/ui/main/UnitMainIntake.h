// The window's intake: the three ways files come in (the command line, drops, Browse), the folder
// walk that pumps messages as it goes and hands its paths to the job controller as it walks, and
// the queue of intakes that arrive while one runs. How the hand-over goes and the rules that keep
// the walk's pumping safe are written at the top of UnitMainIntake.cpp.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "FolderWalk.h"
#include "StringList.h"

class TJobController;

// What the intake needs of the window.
class IIntakeWindow {
public:
    virtual ~IIntakeWindow() = default;
    // The owner of the open dialog.
    virtual HWND Handle() const = 0;
    // True from the moment the window started to close.
    virtual bool Closing() const = 0;
    // Shows the open dialog as one of the window's modal dialogs (see TFileDialogs).
    virtual bool ShowOpenDialog(OPENFILENAMEW& Ofn, DWORD& Error) = 0;
};

class TMainIntake {
public:
    TMainIntake(IIntakeWindow& Window, TJobController& Jobs);
    TMainIntake(const TMainIntake&) = delete;
    TMainIntake& operator=(const TMainIntake&) = delete;

    // The first job, as the command line asks: a hash job over its paths, or the verification
    // of the checksum file after "/verify", with an error block for each argument it leaves aside.
    void StartCommandLine(const std::vector<std::wstring>& Params);
    // The command line's intake: a folder is walked, anything else queued unchanged; a job is
    // started, over an empty list too, or joined.
    void QueueCommandLine(const std::vector<std::wstring>& Params);
    // WM_DROPFILES: a file is queued, a folder walked, a path that names nothing left out.
    void Drop(HDROP Drop);
    // Browse: the open dialog, then the chosen files.
    void Browse();
    // Walks Folder and appends its paths to the list at its end; takes no lock while it walks
    // and starts no job.
    void AddFolder(const std::wstring& Folder);

    // A walk that finds paths faster than it pumps hands them over at this many already.
    static constexpr int WalkBatchPaths = 4096;
    // How far a walk may run ahead of the job it feeds: paths handed over and not taken up yet,
    // and their characters (a few MB at most). Beyond either it waits for the job.
    static constexpr int WalkAheadPaths = 32768;
    static constexpr size_t WalkAheadChars = size_t(1) << 21;

private:
    friend class TFormMainProbe;

    // One command line, one drop or one confirmed Browse. A command-line argument that names a
    // folder is walked, any other queued; a dropped item is tested (a file is queued, a folder
    // walked, nothing else contributes); Browse paths are queued as they are.
    enum class TKind { CommandLine, Drop, Browse };
    struct TRequest {
        std::vector<std::wstring> Paths;
        TKind Kind = TKind::Browse;
    };
    // Takes a request up, or queues it behind the intake that is running already.
    void Run(TRequest Request);
    // Collects the paths a request stands for into Found, handing them over as its walks go;
    // false when it had to stop (the window closes, or the job it fed was stopped).
    bool Collect(const TRequest& Request, TStringList& Found);
    // Walks Folder into Found, pumping messages as it goes (and, when HandOverFound, handing
    // Found over at every pump); false when it had to stop.
    bool Walk(const std::wstring& Folder, TStringList& Found, bool HandOverFound);
    // Handles pending messages when the last pump of the walk is long enough ago, or Found has
    // grown large enough; false when the walk has to stop.
    bool PumpDuringWalk(TStringList& Found, bool HandOverFound);
    // Hands Found to the job controller and empties it. Unless it is the Last, the intake then
    // lets a job that is far behind catch up. False when the intake has to stop.
    bool HandOver(TStringList& Found, bool Last);

    IIntakeWindow& window_;
    TJobController& jobs_;
    TWalkIo walkIo_; // how the walk lists a folder
    std::vector<TRequest> pending_;
    bool running_ = false;
    ULONGLONG lastWalkPump_ = 0; // tick of the walk's last pump; 0 before a walk's first entry
};
