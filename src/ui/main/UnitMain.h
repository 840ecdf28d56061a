// The main window: its controls, its creation and closing, the two states of its controls,
// and the operations through which the hash job, the intake, the result view, the settings and
// the system menu reach it. Everything here runs on the main thread unless said otherwise.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "VeskarVersion.h"
#include "ChecksumTypes.h"
#include "ComPtr.h"
#include "CriticalSection.h"
#include "FileAccess.h"
#include "FileDialogs.h"
#include "FolderWalk.h"
#include "HashJob.h"
#include "SettingsStore.h"
#include "ShellIntegration.h"
#include "StringList.h"
#include "ScopedHandle.h"
#include "Tasks.h"
#include "WholeFile.h"

struct TControlDesign;

constexpr wchar_t FormMainClassName[] = L"TFormMain";
constexpr wchar_t AppName[] = L"Hash校验工具";
constexpr wchar_t AppVersion[] = VESKAR_VERSION_SHORT_W;

class TFormMain final : public IHashJobHost, public ISettingsHost {
public:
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

    HWND Handle = nullptr;
    TFileDialogs Dialogs; // the open and save dialogs the window shows (Browse, Save, verify)

    // --- Controls (handles), in the order the window owns them ----------------------------
    HWND Lb3 = nullptr, Lb4 = nullptr, Lb1 = nullptr, Lb2 = nullptr;
    // The algorithm row's check boxes, indexed by TChecksumAlgorithm like DigestTable.
    std::array<HWND, ChecksumAlgorithmCount> DigestBoxes{};
    HWND ProgressBar = nullptr;
    HWND Ed_ComText = nullptr, Btn_ComText = nullptr;
    HWND Btn_Browse = nullptr, Btn_Clear = nullptr, Btn_Copy = nullptr, Btn_Save = nullptr;
    HWND Btn_Stop = nullptr, Btn_Exit = nullptr;
    HWND RichEdit1 = nullptr;
    HWND CB_Path = nullptr, CB_Size = nullptr, CB_Ver = nullptr;
    HWND CB_Time = nullptr, CB_CalcTime = nullptr, CB_Upcase = nullptr;
    HWND DigestBox(TChecksumAlgorithm Algorithm) const { return DigestBoxes[static_cast<size_t>(Algorithm)]; }
    // Where the window keeps the handle of a control of its design.
    HWND& ControlOf(const TControlDesign& Design);
    HWND ControlOf(const TControlDesign& Design) const;
    HMENU PopupMenu1 = nullptr; // owned by popupMenu_; null once the window is destroyed
    int Btn_StopTag = 0;        // 0: stop state, 1: start state

    // --- Shared with the job and the intake -----------------------------------------------
    std::unique_ptr<TStringList> FileList;
    std::unique_ptr<TCriticalSection> FileListLock;
    ITask HashTask;                     // the running job, or empty when none runs
    TComPtr<ITaskbarList3> TaskbarList; // empty where the platform has no taskbar progress

    // --- Settings and shell integration state ---------------------------------------------
    unsigned char StayOnTopFlag = 0; // MF_CHECKED (8) while the window stays on top, else 0
    std::wstring SettingsSignature;
    int StartWidth = 0, StartHeight = 0;
    bool ContextMenuFlag = false, SendToFlag = false;
    std::wstring SendToLinkPath;
    std::wstring SaveFileName; // the file chosen in the last save, proposed again

    // --- Lifecycle ----------------------------------------------------------------------------
    void FormCreate();
    void FormClose();
    // Cancels the running job, if any, and serves its hand-offs until it has ended.
    void CancelJobAndWait();
    // Sets the running job's cancel mark (Stop, close): the job ends, and so does the walk that
    // feeds it.
    void CancelJob();
    // Raises a requested outer size to the minimum, each dimension on its own (pixels at the
    // window's DPI).
    void FormCanResize(int& NewWidth, int& NewHeight) const;
    UINT Dpi() const { return dpi_; }
    // True from the moment the window started to close.
    bool Closing() const { return closing_; }
    // WM_CLOSE: closes the window now, or once its modal dialogs have ended (UnitMainClose.cpp).
    void RequestClose();
    // WM_ENDSESSION for a session that ends: the job is stopped and the settings are saved
    // before this returns; the window closes now, or once its modal dialogs have ended.
    void EndSession();

    // Every modal dialog and message box of the window is shown inside one of these, and only
    // the dialog itself: a close that arrives while one is open waits until the last has ended.
    class TModalScope {
    public:
        explicit TModalScope(TFormMain& Form);
        ~TModalScope();
        TModalScope(const TModalScope&) = delete;
        TModalScope& operator=(const TModalScope&) = delete;

    private:
        TFormMain& form_;
    };

    // --- Job ------------------------------------------------------------------------------------
    THashJobIo JobIo; // how the jobs read their files
    // Hashes FileList; a later Start runs FileList again.
    void StartHash();
    // Verifies the files that the checksum file at ChecksumPath lists, in place of FileList's
    // paths (the list is emptied; paths dropped meanwhile are hashed after the summary). A
    // later Start runs the same verification again.
    void StartVerify(const std::wstring& ChecksumPath);
    // The checksum file of the last verification while Start runs it again, else empty.
    std::wstring VerifyPath;
    // The taskbar button's state after a verification, from the job's end until the next job
    // starts: TBPF_ERROR for a fault, TBPF_PAUSED when only listed files are missing, otherwise
    // TBPF_NORMAL (see TVerifyVerdict).
    TBPFLAG TaskbarVerifyState = TBPF_NORMAL;
    bool JobRunning() const { return HashTask != nullptr; }
    void DisableControls();
    void EnableControls();
    // The controls as a running job (Running) or an idle window has them.
    void SetJobControls(bool Running);
    void Btn_StopClick();
    // Called on the job's thread, both return at once: a block is queued for the next flush
    // and the latest progress value is kept for the window. Called on the main thread, the
    // queue is flushed and Result appended at once.
    void SynchronizeResult(const std::wstring& Result) override;
    void SynchronizeProgress(int Position) override;
    // The same for a file's block, with its record beside it: FileRecords follows the view's
    // blocks.
    void SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) override;
    void SynchronizeVerifyVerdict(TVerifyVerdict Verdict) override;
    // Appends every queued block to the view in one step, in the order they came. Runs at most
    // every FlushIntervalMs while blocks come in, and at once at the job's end and before
    // anything reads or changes the view.
    void FlushResults();
    void SetTaskbarProgress(int64_t Pos);
    // Sets TaskbarVerifyState and shows it on the taskbar button.
    void SetTaskbarVerifyState(TBPFLAG State);

    // --- Intake ----------------------------------------------------------------------------------
    TWalkIo WalkIo;   // how the walk lists a folder
    TShellIo ShellIo; // where the Send To folder is
    // Walks Folder and appends its paths to FileList at its end; takes no lock while it walks
    // and starts no job. The intake itself hands its paths to the job as it walks.
    void AddFolder(const std::wstring& Folder);
    // The command line's intake: a folder is walked, anything else queued unchanged; a job is
    // started, over an empty list too, or joined.
    void QueueCommandLine(const std::vector<std::wstring>& Params);
    // The first job, as the command line asks: a hash job over its paths, or the verification
    // of the checksum file after "/verify", with an error block for each argument it leaves aside.
    void StartCommandLine(const std::vector<std::wstring>& Params);
    // A walk that finds paths faster than it pumps hands them over at this many already.
    static constexpr int WalkBatchPaths = 4096;
    // How far a walk may run ahead of the job it feeds: paths handed over and not taken up yet,
    // and their characters (a few MB at most). Beyond either it waits for the job.
    static constexpr int WalkAheadPaths = 32768;
    static constexpr size_t WalkAheadChars = size_t(1) << 21;
    void WMDropFiles(HDROP Drop);
    void Btn_BrowseClick();

    // --- Result view ------------------------------------------------------------------------------
    TWholeFileIo SaveIo; // how Save writes its file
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
    // The view's whole text with CR LF line breaks.
    std::wstring ResultText();
    // Every finished file of the view's blocks, in their order: emptied with the view by Clear
    // and by a job that starts over the start-up hint; a rerun appends like the view.
    TFileRecords FileRecords;
    // The open dialog for a checksum file, then its verification; refused while a job runs.
    void VerifyChecksumFileClick();

    // --- Settings and system menu -----------------------------------------------------------------
    void LoadSaveSettings(int Mode);
    std::wstring MakeSettingsSignature() const;
    // The last step of the close: saves when the options, stay-on-top or the size changed.
    void SaveSettingsOnClose();
    // Looks whether the Explorer verb and the Send To shortcut exist (ContextMenuFlag, ...).
    void FindShellIntegration();
    void SetStayOnTop(bool OnTop);
    void BuildSystemMenu();
    // The verify command is offered only while no job runs.
    void EnableVerifyCommand(bool Enabled);
    // Handles the program's own system-menu items; true when Command was one of them.
    bool HandleSysMenuCommand(WPARAM Command);

    // --- The option boxes as the job and the settings see them ---------------------------------------
    // The boxes' states, which a job takes at its start (the boxes are disabled while it runs).
    THashOptions ReadOptions() const;
    bool SynchronizeJobEnd(int FileCountSeen, bool MayContinue) override;
    int OptionCount() const override;
    std::wstring OptionName(int Index) const override;
    bool OptionDefault(int Index) const override;
    bool OptionChecked(int Index) const override;
    void SetOptionChecked(int Index, bool Checked) override;
    bool Maximized() const override;
    void Maximize() override;
    int Width() const override;
    int Height() const override;
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool StayOnTop() const override;
    void TurnStayOnTopOn() override;

    // The check boxes in the window's component order.
    std::vector<HWND> OptionBoxes() const;

private:
    TFormMain() = default;
    static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    LRESULT HandleMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
    void CreateControls();
    void ApplyDpi(UINT NewDpi);
    void LayoutControls();
    // The width each label's and check box's caption needs in the current font (0 for the
    // other controls): the layout never makes them narrower.
    void MeasureTextWidths();
    std::vector<int> textWidths_;
    void OnCommand(int Id, int Code);
    // WM_CONTEXTMENU of the view, at a screen point or (-1, -1) from the keyboard.
    void OnViewContextMenu(LPARAM ScreenPos);
    void OnGetMinMaxInfo(MINMAXINFO& Info) const;
    void OnDpiChanged(UINT NewDpi, const RECT& Suggested);
    void OnDestroy();
    void OnNcDestroy();

    UINT dpi_ = 96;
    // The controls' fonts for the current DPI; released only once no control uses them.
    TFontHandle font_;
    TFontHandle richFont_;
    TMenuHandle popupMenu_;
    bool quitOnDestroy_ = false;
    bool closing_ = false;
    int modalDepth_ = 0;        // modal dialogs and boxes open (TModalScope)
    bool closePending_ = false; // a close arrived while one was open
    // --- Hand-offs queued by the job ------------------------------------------------------------
    void ResultsQueued();
    void ApplyQueuedProgress();
    void AppendToView(const std::wstring& Text);
    // Queues Block, and Record with it when given, for the next flush.
    void QueueResult(const std::wstring& Block, const TFileRecord* Record);
    // Readies the view as every job does and starts Job on the pool.
    void StartJob(std::shared_ptr<THashJob> Job);
    // Takes the start-up hint away, the first time, so that blocks can be appended.
    void ReadyView();
    static constexpr UINT MsgResultsQueued = WM_APP + 10;
    static constexpr UINT MsgProgressQueued = WM_APP + 11;
    static constexpr UINT_PTR FlushTimer = 1;
    static constexpr ULONGLONG FlushIntervalMs = 100;
    TCriticalSection queueLock_;
    std::wstring queuedResults_; // the queued blocks, joined by CR LF (under queueLock_)
    size_t queuedCount_ = 0;     // under queueLock_
    TFileRecords queuedRecords_; // under queueLock_
    std::atomic<TVerifyVerdict> verifyVerdict_{TVerifyVerdict::Clean}; // of the running job
    bool flushAsked_ = false; // a MsgResultsQueued is on its way (under queueLock_)
    ULONGLONG lastFlush_ = 0;
    std::atomic<int> queuedProgress_{-1}; // the latest progress value not shown yet, or -1
    bool showMaximized_ = false;          // maximized when first shown (the settings asked for it)
    bool shown_ = false;

    // --- Intake (UnitMainIntake.cpp) ------------------------------------------------------------
    // One command line, one drop or one confirmed Browse. A command-line argument that names a
    // folder is walked, any other queued; a dropped item is tested (a file is queued, a folder
    // walked, nothing else contributes); Browse paths are queued as they are.
    enum class TIntakeKind { CommandLine, Drop, Browse };
    struct TIntakeRequest {
        std::vector<std::wstring> Paths;
        TIntakeKind Kind = TIntakeKind::Browse;
    };
    // The running intake's paths on their way to the job. From its first hand-over on, the
    // intake feeds one job, which waits for it at its end step instead of ending.
    struct TIntakeFeed {
        TStringList Found; // found and not handed over yet
        ITask Job;         // the job it feeds, once Attached
        bool Attached = false;
    };
    // Takes a request up, or queues it behind the intake that is running already.
    void RunIntake(TIntakeRequest Request);
    // Collects the paths a request stands for into Found, handing them over as its walks go;
    // false when it had to stop (the window closes, or the job it fed was stopped).
    bool CollectIntake(const TIntakeRequest& Request, TStringList& Found);
    // Walks Folder into Found, pumping messages as it goes (and, when HandOverFound, handing
    // Found over at every pump); false when it had to stop.
    bool WalkFolder(const std::wstring& Folder, TStringList& Found, bool HandOverFound);
    // Handles pending messages when the last pump of the walk is long enough ago, or Found has
    // grown large enough; false when the walk has to stop.
    bool PumpDuringWalk(TStringList& Found, bool HandOverFound);
    // Hands the running intake's paths to its job; see UnitMainIntake.cpp. False when the
    // intake has to stop.
    bool HandOver(bool Last);
    // The job the running intake fed has been stopped or has ended.
    bool FeedStopped() const;
    // The running job waits for the running intake's paths.
    bool IntakeFeedsJob() const;
    // The running job has enough paths waiting that the walk lets it catch up first.
    bool JobFarBehind() const;
    // Tells a job that waits at its end step to look again.
    void WakeJob();

    std::vector<TIntakeRequest> pendingIntake_;
    bool intakeRunning_ = false;
    TIntakeFeed* feed_ = nullptr; // the running intake's, while it runs
    ULONGLONG lastWalkPump_ = 0;  // tick of the walk's last pump; 0 before a walk's first entry
    // Auto-reset; set whenever what a job waiting at its end step waits for may have changed:
    // paths handed over, the intake ended, the job cancelled.
    TEventHandle jobWake_;
};

// What the program shows for an error that reached the top of a message's handling or of the
// start: its text in a message box owned by Owner (none when null).
void ShowException(HWND Owner, const std::exception& Error);
