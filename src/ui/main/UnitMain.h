// The main window: its controls, its creation and closing, the commands of its buttons, menus and
// system menu, and its three parts: the intake (files coming in), the job controller (the list,
// the job and its hand-offs) and the settings adapter (the window as the settings store sees it).
// Everything here runs on the main thread.
//
// Errors in the window: shown to the user. An exception that reaches the handling of a message
// ends there (WindowProc) and is shown in a message box (ShowException), and so is an open or
// save dialog that fails (ThrowIfDialogFailed; a cancelled one is no error); the system menu's verb
// and Send To failures, Find without a match and Save without a digest have boxes of their own;
// what a job finds wrong with a file is an error block in the view (HashJob.h); the settings
// store stays silent (SettingsStore.h).
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "VeskarVersion.h"
#include "FileDialogs.h"
#include "ScopedHandle.h"
#include "ShellIntegration.h"
#include "UnitMainDesign.h"
#include "UnitMainIntake.h"
#include "UnitMainJob.h"
#include "UnitMainSettings.h"
#include "WholeFile.h"

constexpr wchar_t FormMainClassName[] = L"TFormMain";
constexpr wchar_t AppVersion[] = VESKAR_VERSION_SHORT_W;

// What the stop button does when clicked: it carries "停止" while a job runs and "开始" otherwise.
enum class TStopButtonRole { Stop, Start };

class TFormMain final : private IJobWindow, private IIntakeWindow, private ISettingsWindow {
    // Only Create makes windows: the constructor is public for make_unique, its key is not.
    struct TCreateKey {
        explicit TCreateKey() = default;
    };

public:
    explicit TFormMain(TCreateKey);
    // Creates the window (running FormCreate) and shows it with CmdShow, then takes up the given
    // command-line arguments (the program's own path not among them) as the window's first
    // intake: their walk runs with the window on the screen, so it can be stopped or closed.
    // QuitOnDestroy: the window ends the message loop when it is destroyed (the program's main
    // window does). Shell: where the window finds the shell's folders, from its creation on.
    static std::unique_ptr<TFormMain> Create(const std::vector<std::wstring>& Params, int CmdShow, bool QuitOnDestroy,
                                             TShellIo Shell = {});
    ~TFormMain() override;
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;

    // Null once the window is destroyed.
    HWND Handle() const override { return handle_; }
    UINT Dpi() const { return dpi_; }
    // True from the moment the window started to close.
    bool Closing() const override { return closing_; }
    bool JobRunning() const { return jobs_.Running(); }
    // The view's whole text with CR LF line breaks, every block handed over included.
    std::wstring ResultText();

    // Where the public keys the user imported are kept (beside the INI file, or in the user's
    // application data as the window's shell names it); empty when there is nowhere.
    std::wstring TrustedKeysFile() const override;

    // The parts, for a benchmark or a test that drives one of them as the window does.
    TJobController& Jobs() { return jobs_; }
    TMainIntake& Intake() { return intake_; }

private:
    friend class TFormMainProbe;

    // Every modal dialog and message box of the window is shown inside one of these, and only
    // the dialog itself: a close that arrives while one is open waits until the last has ended
    // (UnitMainClose.cpp).
    class TModalScope {
    public:
        explicit TModalScope(TFormMain& Form);
        ~TModalScope();
        TModalScope(const TModalScope&) = delete;
        TModalScope& operator=(const TModalScope&) = delete;

    private:
        TFormMain& form_;
    };

    // --- Creation, messages, layout (UnitMain.cpp) ----------------------------------------------
    static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    LRESULT HandleMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
    void CreateControls();
    void ApplyDpi(UINT NewDpi);
    void LayoutControls();
    // The width each label's and check box's caption needs in the current font (0 for the
    // other controls): the layout never makes them narrower.
    void MeasureTextWidths();
    void OnCommand(int Id, int Code);
    // WM_CONTEXTMENU of the view, at a screen point or (-1, -1) from the keyboard.
    void OnViewContextMenu(LPARAM ScreenPos);
    void OnGetMinMaxInfo(MINMAXINFO& Info) const;
    void OnDpiChanged(UINT NewDpi, const RECT& Suggested);
    void OnDestroy();
    void OnNcDestroy();
    void FormCreate();
    void FormClose();
    void FormCanResize(int& NewWidth, int& NewHeight) const override;

    // --- Closing (UnitMainClose.cpp) ------------------------------------------------------------
    // WM_CLOSE: closes the window now, or once its modal dialogs have ended.
    void RequestClose();
    // WM_ENDSESSION for a session that ends: the job is stopped and the settings are saved
    // before this returns; the window closes now, or once its modal dialogs have ended.
    void EndSession();

    // --- The controls around a job (UnitMainJobState.cpp) ---------------------------------------
    THashOptions Options() const override;
    void ShowJobState(bool Running) override;
    bool ReadyView() override;
    bool AppendToView(const std::wstring& Text, bool Essential) override;
    bool AppendFileToView(const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options) override;
    const TFileRecords& ViewRecords() const override;
    void ShowViewEnd() override;
    int ShowProgress(int Position) override;
    bool ShowOpenDialog(OPENFILENAMEW& Ofn, DWORD& Error) override;
    void Btn_StopClick();

    // --- The result view's commands (UnitMainResultView.cpp) ------------------------------------
    void Btn_ComTextClick();
    void Btn_ClearClick();
    void Btn_CopyClick();
    void Btn_SaveClick();
    void Btn_ExitClick();
    // Shows PopupMenu1 at a screen point (from WM_CONTEXTMENU); ignored before the first job.
    void RichEdit1ContextPopup(POINT ScreenPos);
    void Pop_CopyClick();
    void Pop_ClearClick();
    void Pop_AllClick();
    // The open dialog for a checksum file, then its verification; refused while a job runs
    // (UnitMainVerify.cpp).
    void VerifyChecksumFileClick();
    // The verify command is offered only while no job runs.
    void EnableVerifyCommand(bool Enabled);
    // The key dialog over the store at TrustedKeysFile() (UnitMainKeys.cpp).
    void ManageKeysClick();

    // --- The system menu (UnitMainSystemMenu.cpp) -----------------------------------------------
    // Looks whether the Explorer verb, the Send To shortcut and the property page exist
    // (ContextMenuFlag, ...).
    void FindShellIntegration();
    void BuildSystemMenu();
    // Handles the program's own system-menu items; true when Command was one of them.
    bool HandleSysMenuCommand(WPARAM Command);

    HWND handle_ = nullptr;
    UINT dpi_ = 96;
    TFileDialogs dialogs_; // the open and save dialogs the window shows (Browse, Save, verify, keys)
    TShellIo shellIo_;     // where the Send To and application-data folders are
    TWholeFileIo saveIo_;  // how Save writes its file
    TFormMainControls controls_;
    TStopButtonRole Btn_StopTag = TStopButtonRole::Stop;
    TMenuHandle PopupMenu1; // the result view's context menu; empty once the window is destroyed
    // The controls' fonts for the current DPI; released only once no control uses them.
    TFontHandle font_;
    TFontHandle richFont_;
    std::vector<int> textWidths_;
    bool quitOnDestroy_ = false;
    bool closing_ = false;
    int modalDepth_ = 0;        // modal dialogs and boxes open (TModalScope)
    bool closePending_ = false; // a close arrived while one was open
    // Whether the Explorer verb, the Send To shortcut and the property page exist (the system
    // menu's check marks).
    bool ContextMenuFlag = false, SendToFlag = false, PropertyPageFlag = false;
    std::wstring SendToLinkPath;
    std::wstring SaveFileName; // the file chosen in the last save, proposed again

    TSettingsAdapter settings_;
    TJobController jobs_;
    TMainIntake intake_;
};

// What the program shows for an error that reached the top of a message's handling or of the
// start: its text (ExceptionText) in a message box owned by Owner (none when null). Throws nothing.
void ShowException(HWND Owner, std::exception_ptr Error) noexcept;
