// What a test reads of the real main window's state and where it puts its stand-ins, so that no
// test writes the window's members: the window's controls, the stand-ins' seams (dialogs, the
// job's reads, the walk's listing), the state behind the system menu and the settings, and the
// commands as WM_COMMAND runs them. The window's own operations (its parts' public members, its
// messages) are used directly.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "UnitMain.h"

class TFormMainProbe {
public:
    explicit TFormMainProbe(TFormMain& Form) : form_(Form) {}

    TFormMainControls& Controls() { return form_.controls_; }
    TStopButtonRole StopButtonRole() const { return form_.Btn_StopTag; }
    HMENU PopupMenu1() const { return form_.PopupMenu1.Get(); }
    // Runs the command of a button or menu item as WM_COMMAND does, without the window's error
    // box: an error reaches the test.
    void Command(int Id) { form_.OnCommand(Id, BN_CLICKED); }
    // The controls as a running job or an idle window has them, with no job started.
    void ShowJobState(bool Running) { form_.ShowJobState(Running); }

    // --- Seams for stand-ins ------------------------------------------------------------------------
    TFileDialogs& Dialogs() { return form_.dialogs_; }
    THashJobIo& JobIo() { return form_.jobs_.jobIo_; }
    TWalkIo& WalkIo() { return form_.intake_.walkIo_; }
    TWholeFileIo& SaveIo() { return form_.saveIo_; }
    // How the job's hand-offs post their messages to the window.
    decltype(&::PostMessageW)& HandOffPost() { return form_.jobs_.postMessage_; }

    // --- The job controller --------------------------------------------------------------------------
    // Replaces FileList's paths, starting nothing.
    void Queue(const std::vector<std::wstring>& Paths);
    TTaskPtr HashTask() const { return form_.jobs_.HashTask; }
    TBPFLAG TaskbarVerifyState() const { return form_.jobs_.taskbarVerifyState_; }
    // Records beyond Count fail as when memory runs out.
    void LimitRecords(size_t Count) { form_.jobs_.recordLimit_ = Count; }

    // --- Settings and the system menu ------------------------------------------------------------
    TSettingsAdapter& Settings() { return form_.settings_; }
    std::wstring SettingsSignature() const { return form_.settings_.settingsSignature_; }
    int StartWidth() const { return form_.settings_.startWidth_; }
    int StartHeight() const { return form_.settings_.startHeight_; }
    bool ContextMenuFlag() const { return form_.ContextMenuFlag; }
    bool SendToFlag() const { return form_.SendToFlag; }
    std::wstring SendToLinkPath() const { return form_.SendToLinkPath; }
    std::wstring SaveFileName() const { return form_.SaveFileName; }
    // The name the next save proposes, as after a save to Path.
    void ProposeSaveName(const std::wstring& Path) { form_.SaveFileName = Path; }

private:
    TFormMain& form_;
};
