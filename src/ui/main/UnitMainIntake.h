// The window's intake: the three ways files come in (the command line, drops, Browse), the folder
// walk that pumps messages as it goes, and the queue of intakes that arrive while one runs. It
// hands what it collected to the job controller. The rules that keep the walk's pumping safe are
// written at the top of UnitMainIntake.cpp.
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
    // Appends the command line's paths to the list (folders walked), without starting a job.
    void QueueCommandLine(const std::vector<std::wstring>& Params);
    // WM_DROPFILES: a file is queued, a folder walked, a path that names nothing left out.
    void Drop(HDROP Drop);
    // Browse: the open dialog, then the chosen files.
    void Browse();
    // Walks Folder and appends its files to the list, starting nothing.
    void AddFolder(const std::wstring& Folder);

private:
    friend class TFormMainProbe;

    // One drop or one confirmed Browse. Drop items are tested one by one (a file is queued, the
    // rest walked); Browse paths are queued as they are.
    struct TRequest {
        std::vector<std::wstring> Paths;
        bool FromDrop = false;
    };
    // Takes a request up, or queues it behind the intake that is running already.
    void Run(TRequest Request);
    // The paths a request stands for; false when the window started to close meanwhile.
    bool Collect(const TRequest& Request, TStringList& Paths);
    // Walks Folder into Paths, pumping messages as it goes; false when closing.
    bool Walk(const std::wstring& Folder, TStringList& Paths);
    // Handles pending messages when the last pump of the walk is long enough ago; false when
    // the window started to close.
    bool PumpDuringWalk();

    IIntakeWindow& window_;
    TJobController& jobs_;
    TWalkIo walkIo_; // how the walk lists a folder
    std::vector<TRequest> pending_;
    bool running_ = false;
    ULONGLONG lastWalkPump_ = 0; // tick of the walk's last pump; 0 before a walk's first entry
};
