/*
 * Builds the main window from a design table, routes its messages to handlers and carries results
 * from the hash job to the screen. Create makes the window, then its controls, then loads settings
 * and may start a job from the command line. A running job leaves text, records and progress in
 * queues, which posted messages or a timer make the main thread drain. A non-null HashTask marks a
 * running job and SynchronizeJobEnd clears it on the main thread, so closing cancels the job,
 * keeps serving messages until then and frees the list and lock afterwards.
 */
#include "mainwindow/UnitMain.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>
#include <versionhelpers.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/MainThread.h"
#include "platform/PlatformError.h"
#include "mainwindow/ResultView.h"
#include "mainwindow/UnitMainDesign.h"
#include "report/Utils.h"

namespace {

constexpr wchar_t kStartupHint[] = L"\r\n\r\n\r\n\r\n请拖拽文件或者文件夹到这里进行校验 ...";
constexpr wchar_t kStopCaption[] = L"停止(&A)";
// The two captions share one button. Btn_StopTag, set together with the caption, decides what a
// click does, so the text can change without touching the logic.
constexpr wchar_t kStartCaption[] = L"开始(&R)";
constexpr wchar_t kCancelText[] = L"取消操作！\r\n";

// Per-monitor DPI functions of Windows 10; looked up at run time so that the program still
// starts on Windows 7, where the system DPI applies.
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// Gives null when user32 lacks the export, so callers test the result before use. The cast checks
// nothing: T must match the function's real signature and calling convention.
template <typename T>
T User32Proc(const char* Name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(user32, Name)))
                  : nullptr;
}

// Asks the window first and falls back to the screen's DPI, then to 96, so the result is not zero
// and scaling cannot collapse sizes to nothing. The lookup is static and happens once per process.
UINT WindowDpi(HWND Wnd) {
    static const auto getDpiForWindow = User32Proc<TGetDpiForWindow>("GetDpiForWindow");
    if (getDpiForWindow) {
        UINT dpi = getDpiForWindow(Wnd);
        if (dpi)
            return dpi;
    }
    HDC dc = GetDC(nullptr);
    UINT dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, dc);
    return dpi ? dpi : 96;
}

SIZE OuterSizeForClient(int ClientWidth, int ClientHeight, DWORD Style, DWORD ExStyle, UINT Dpi) {
    static const auto adjustForDpi =
        User32Proc<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
    // Starting at 0,0, the adjustment moves left and top below zero, so the size has to be taken
    // as differences. With 8-pixel borders and a 31-pixel top, a 600x400 client becomes
    // -8,-31,608,408, which gives 616x439. FALSE says that the window has no menu bar.
    RECT rc{0, 0, ClientWidth, ClientHeight};
    if (!adjustForDpi || !adjustForDpi(&rc, Style, FALSE, ExStyle, Dpi))
        AdjustWindowRectEx(&rc, Style, FALSE, ExStyle);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// Converts a design measure, given at 96 DPI, to pixels. MulDiv rounds to the nearest whole number
// and multiplies in 64 bits: 75 at 120 DPI is 93.75 and gives 94.
int Scale(int Value, UINT Dpi) {
    return MulDiv(Value, static_cast<int>(Dpi), 96);
}

// The caller owns the returned font and must delete it, after the controls that use it have
// received another one or are gone. Scale keeps the sign of the height, which matters because
// Windows reads a negative height as character height and a positive one as cell height.
HFONT MakeFont(UINT Dpi, BYTE Charset) {
    LOGFONTW lf{};
    lf.lfHeight = Scale(DesignFontHeight, Dpi);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = Charset;
    lf.lfQuality = DEFAULT_QUALITY;
    wcscpy_s(lf.lfFaceName, DesignFontName);
    return CreateFontIndirectW(&lf);
}

void SetParagraphAlignment(HWND View, WORD Alignment) {
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    // The mask names the alignment alone, so the zeroed fields of the structure do not count as
    // requests to reset indents or tabs.
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = Alignment;
    SendMessageW(View, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}

// What the application shows for an error that reached the window's message handling.
void ShowException(HWND Owner, const std::exception& Error) {
    std::wstring text;
    if (auto* platform = dynamic_cast<const EPlatformError*>(&Error)) {
        text = platform->Message();
    } else {
        const char* what = Error.what();
        // With length -1 the count includes the terminating NUL, which the last resize cuts off
        // again: "abc" gives n = 4 and a text of 3 characters. If the conversion fails, n is 0 and
        // the box appears with an empty text.
        int n = MultiByteToWideChar(CP_UTF8, 0, what, -1, nullptr, 0);
        if (n > 0) {
            text.resize(static_cast<size_t>(n));
            MultiByteToWideChar(CP_UTF8, 0, what, -1, text.data(), n);
            text.resize(static_cast<size_t>(n - 1));
        }
    }
    MessageBoxW(Owner, text.c_str(), AppName, MB_OK | MB_ICONERROR);
}

// Registers the class once per process, because a second registration under the same name would
// fail. After a failure the flag stays false, so a later call tries again, and Create reads
// GetLastError for the message.
bool RegisterFormClass(HINSTANCE Instance, WNDPROC Proc) {
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.hInstance = Instance;
    wc.hIcon = static_cast<HICON>(LoadImageW(Instance, L"MAINICON", IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE | LR_SHARED));
    wc.hIconSm = static_cast<HICON>(
        LoadImageW(Instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    // A class brush may be a system colour index plus one; the added one keeps colour index 0
    // apart from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = FormMainClassName;
    registered = RegisterClassExW(&wc) != 0;
    return registered;
}

// WS_CLIPCHILDREN keeps the window's background painting off its controls. WS_EX_CONTROLPARENT
// lets keyboard navigation go into the child windows.
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

} // namespace

// --- Creation and destruction -------------------------------------------------------------------

std::unique_ptr<TFormMain> TFormMain::Create(const std::vector<std::wstring>& Params,
                                             int CmdShow, bool QuitOnDestroy) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    InitMainThread();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    if (!RegisterFormClass(instance, &TFormMain::WindowProc) || !RegisterResultViewClass(instance))
        throw EPlatformError::FromCode(L"无法注册窗口类", GetLastError());

    std::unique_ptr<TFormMain> form(new TFormMain());
    form->quitOnDestroy_ = QuitOnDestroy;
    // The size given here is provisional, since the DPI can be asked for only once a window
    // exists. The form's pointer travels as the creation parameter, and WindowProc stores it at
    // WM_NCCREATE, so messages sent during creation already reach the object.
    HWND wnd = CreateWindowExW(kFormExStyle, FormMainClassName, L"", kFormStyle, CW_USEDEFAULT,
                               CW_USEDEFAULT, DesignMinWidth, DesignMinHeight, nullptr, nullptr,
                               instance, form.get());
    if (!wnd)
        throw EPlatformError::FromCode(L"无法创建主窗口", GetLastError());

    form->dpi_ = WindowDpi(wnd);
    SIZE outer = OuterSizeForClient(Scale(DesignClientWidth, form->dpi_),
                                    Scale(DesignClientHeight, form->dpi_), kFormStyle,
                                    kFormExStyle, form->dpi_);
    int width = outer.cx, height = outer.cy;
    // Raises width and height in place to the scaled minimum before they are applied.
    form->FormCanResize(width, height);
    SetWindowPos(wnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The order matters: ApplyDpi sends fonts to the controls and places them, so they must exist,
    // and FormCreate comes last because it loads the settings and can start a job that writes to
    // the result view.
    form->CreateControls();
    form->ApplyDpi(form->dpi_);
    form->FormCreate(Params);

    // Centred on the screen the window is on, with the size the settings left it.
    RECT rc;
    GetWindowRect(wnd, &rc);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT& work = mi.rcWork;
    // Half of the free space goes to each side: an 800-pixel window on a 1920-pixel work area
    // starts at 560. One of 2000 pixels would start at -40, and the max below puts it at the work
    // area's edge, so that the title bar's start stays on the screen.
    int x = work.left + ((work.right - work.left) - (rc.right - rc.left)) / 2;
    int y = work.top + ((work.bottom - work.top) - (rc.bottom - rc.top)) / 2;
    SetWindowPos(wnd, nullptr, std::max<int>(x, work.left), std::max<int>(y, work.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A window stored maximized opens maximized, unless it is asked to start hidden or
    // minimized (a shortcut set to run minimized).
    const bool minimizedOrHidden = CmdShow == SW_HIDE || CmdShow == SW_MINIMIZE ||
                                   CmdShow == SW_SHOWMINIMIZED || CmdShow == SW_SHOWMINNOACTIVE ||
                                   CmdShow == SW_FORCEMINIMIZE;
    if (form->showMaximized_ && !minimizedOrHidden)
        CmdShow = SW_SHOWMAXIMIZED;
    ShowWindow(wnd, CmdShow);
    form->shown_ = true;
    UpdateWindow(wnd);
    return form;
}

// Handle is null after WM_NCDESTROY, so a window that has closed is not closed twice. Otherwise
// the close is sent while the members still exist, because its messages run in this object.
TFormMain::~TFormMain() {
    if (Handle && IsWindow(Handle))
        SendMessageW(Handle, WM_CLOSE, 0, 0);
    if (TaskbarList) {
        TaskbarList->Release();
        TaskbarList = nullptr;
    }
}

void TFormMain::CreateControls() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Created in keyboard order, since the dialog navigation follows the windows' order;
    // the labels, which take no focus, come first.
    std::vector<const TControlDesign*> order;
    for (int i = 0; i < FormMainDesignCount; ++i)
        order.push_back(&FormMainDesign[i]);
    // The sort must be stable: entries with equal TabOrder keep their order from the design table.
    std::stable_sort(order.begin(), order.end(),
                     [](const TControlDesign* A, const TControlDesign* B) {
                         return A->TabOrder < B->TabOrder;
                     });
    for (const TControlDesign* d : order) {
        const wchar_t* cls = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        switch (d->Class) {
        case TControlClass::Label:
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        case TControlClass::CheckBox:
            cls = L"BUTTON";
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case TControlClass::ProgressBar:
            cls = PROGRESS_CLASSW;
            break;
        case TControlClass::Edit:
            cls = L"EDIT";
            style |= ES_AUTOHSCROLL | WS_TABSTOP;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case TControlClass::Button:
            cls = L"BUTTON";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        case TControlClass::RichEdit:
            cls = ResultViewClassName;
            style |= ES_READONLY | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        }
        // Controls start with no size; ApplyDpi places them through LayoutControls. For a child
        // window the menu argument carries the control's id, which comes back in WM_COMMAND and
        // selects the case in OnCommand.
        HWND ctl = CreateWindowExW(exStyle, cls, d->Caption, style, 0, 0, 0, 0, Handle,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(d->Id)),
                                   instance, nullptr);
        if (!ctl)
            throw EPlatformError::FromCode(std::wstring(L"无法创建控件 ") + d->Name,
                                           GetLastError());
        // The table entry names the member that receives the handle. ApplyDpi, LayoutControls and
        // OptionBoxes read it back through the same member pointer, so each new table entry needs
        // a field of its own.
        this->*(d->Field) = ctl;
        if (d->Class == TControlClass::CheckBox)
            SendMessageW(ctl, BM_SETCHECK, d->Checked ? BST_CHECKED : BST_UNCHECKED, 0);
        if (!d->Enabled)
            EnableWindow(ctl, FALSE);
    }

    // Positions are percentages. SetTaskbarProgress passes the same total of 100, so both displays
    // must change together if the range does.
    SendMessageW(ProgressBar, PBM_SETRANGE32, 0, 100);
    SendMessageW(ProgressBar, PBM_SETPOS, 0, 0);

    // The result view shows the start-up hint centred.
    SetWindowTextW(RichEdit1, kStartupHint);
    SetParagraphAlignment(RichEdit1, PFA_CENTER);

    // The menu is not attached to the window, so the system does not free it with the window;
    // WM_DESTROY does that. Its ids arrive in OnCommand like those of the buttons.
    PopupMenu1 = CreatePopupMenu();
    AppendMenuW(PopupMenu1, MF_STRING, IDM_Pop_Copy, L"复制(&C)");
    AppendMenuW(PopupMenu1, MF_STRING, IDM_Pop_Clear, L"删除(&D)");
    AppendMenuW(PopupMenu1, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(PopupMenu1, MF_STRING, IDM_Pop_All, L"全选(&S)");
    AppendMenuW(PopupMenu1, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(PopupMenu1, MF_STRING, IDM_Pop_Verify, L"验证校验文件(&V)...");
}

void TFormMain::ApplyDpi(UINT NewDpi) {
    dpi_ = NewDpi;
    // The old fonts are deleted after the loop has given each control its new one. WM_SETFONT does
    // not pass ownership, and a control drawing with a deleted font would lose its typeface. On
    // the first call there is nothing to delete.
    HFONT oldFont = font_, oldRichFont = richFont_;
    font_ = MakeFont(dpi_, DEFAULT_CHARSET);
    richFont_ = MakeFont(dpi_, GB2312_CHARSET);
    for (int i = 0; i < FormMainDesignCount; ++i) {
        const TControlDesign& d = FormMainDesign[i];
        HWND ctl = this->*(d.Field);
        HFONT f = d.Class == TControlClass::RichEdit ? richFont_ : font_;
        SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
    }
    if (oldFont)
        DeleteObject(oldFont);
    if (oldRichFont)
        DeleteObject(oldRichFont);
    LayoutControls();
    InvalidateRect(Handle, nullptr, TRUE);
}

void TFormMain::LayoutControls() {
    // WM_SIZE arrives before CreateControls has run, for instance from the first resize in Create;
    // there is nothing to place yet.
    if (!RichEdit1)
        return;
    RECT client;
    GetClientRect(Handle, &client);
    // Every moved control paints itself afresh: bits copied from its old place can come from
    // a sibling that was drawn there meanwhile (a maximized window showed blank check boxes).
    constexpr UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
    // The moves are collected and carried out together, which avoids a visible control-by-control
    // shuffle. DeferWindowPos may return a different handle, so its result replaces dwp at each
    // step.
    HDWP dwp = BeginDeferWindowPos(FormMainDesignCount);
    for (int i = 0; i < FormMainDesignCount; ++i) {
        const TControlDesign& d = FormMainDesign[i];
        RECT rc = PlaceControl(d, client.right, client.bottom, dpi_);
        HWND ctl = this->*(d.Field);
        if (dwp)
            dwp = DeferWindowPos(dwp, ctl, nullptr, rc.left, rc.top, rc.right - rc.left,
                                 rc.bottom - rc.top, flags);
        else
            SetWindowPos(ctl, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                         flags);
    }
    if (dwp)
        EndDeferWindowPos(dwp);
}

// --- Window messages ------------------------------------------------------------------------------

LRESULT CALLBACK TFormMain::WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TFormMain* self = nullptr;
    if (Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(LParam);
        self = static_cast<TFormMain*>(cs->lpCreateParams);
        self->Handle = Wnd;
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    }
    // Messages sent before WM_NCCREATE, such as the first WM_GETMINMAXINFO, and those after
    // WM_NCDESTROY find no object and take the default handling.
    if (!self)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    // Errors must not unwind through the system's frames: they end here, shown in a box.
    try {
        return self->HandleMessage(Msg, WParam, LParam);
    } catch (const std::exception& e) {
        // The message box runs its own message loop, so other handlers of this window can run
        // while it is open; the scope lasts as long as the box. The failed message then counts as
        // handled with result 0.
        TModalScope modal(*self);
        ShowException(Wnd, e);
    }
    return 0;
}

LRESULT TFormMain::HandleMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_COMMAND:
        OnCommand(LOWORD(WParam), HIWORD(WParam));
        return 0;
    case WM_DROPFILES:
        WMDropFiles(reinterpret_cast<HDROP>(WParam));
        return 0;
    case WM_SYSCOMMAND:
        HandleSysMenuCommand(WParam);
        // The system's own handling follows for every command, ours included.
        return DefWindowProcW(Handle, Msg, WParam, LParam);
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(WParam) == RichEdit1) {
            // The coordinates are signed, as a monitor left of the primary one has negative x.
            // LOWORD alone would turn -100 into 65436, and the -1,-1 that marks a keyboard request
            // would not be recognized.
            POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
            if (pt.x == -1 && pt.y == -1) { // from the keyboard: at the caret's line
                RECT rc;
                GetWindowRect(RichEdit1, &rc);
                pt = POINT{rc.left + 8, rc.top + 8};
            }
            RichEdit1ContextPopup(pt);
            return 0;
        }
        break;
    case WM_GETMINMAXINFO: {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(LParam);
        // Starting from zero, FormCanResize returns exactly the scaled minimum, so the limit while
        // dragging and the one in Create come from the same place.
        int w = 0, h = 0;
        FormCanResize(w, h);
        mmi->ptMinTrackSize.x = w;
        mmi->ptMinTrackSize.y = h;
        return 0;
    }
    case WM_SIZE:
        LayoutControls();
        return 0;
    case 0x02E0: { // WM_DPICHANGED
        const auto* suggested = reinterpret_cast<const RECT*>(LParam);
        // The new DPI must be in place before the window is resized: SetWindowPos leads to
        // WM_GETMINMAXINFO and WM_SIZE, and both calculate with dpi_.
        ApplyDpi(HIWORD(WParam));
        SetWindowPos(Handle, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case kMsgResultsQueued:
        ResultsQueued();
        return 0;
    case kMsgProgressQueued:
        ApplyQueuedProgress();
        return 0;
    case WM_TIMER:
        if (WParam == kFlushTimer) {
            FlushResults();
            return 0;
        }
        break;
    case WM_CLOSE:
        RequestClose();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE; // never in the way of the session's end
    case WM_ENDSESSION:
        // WParam is zero when the session's end was called off; the program then simply goes on.
        if (WParam)
            EndSession();
        return 0;
    case WM_DESTROY:
        if (PopupMenu1) {
            DestroyMenu(PopupMenu1);
            PopupMenu1 = nullptr;
        }
        if (quitOnDestroy_)
            PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // This is the window's last message. With the stored pointer cleared, WindowProc no longer
        // reaches the object, and the null Handle tells the destructor and the message loop that
        // the window is gone. The child windows are already destroyed, so the fonts have no users
        // left and can be deleted.
        SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
        Handle = nullptr;
        if (font_)
            DeleteObject(font_);
        if (richFont_)
            DeleteObject(richFont_);
        font_ = richFont_ = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Handle, Msg, WParam, LParam);
}

void TFormMain::OnCommand(int Id, int Code) {
    // Controls also report focus changes and edits through WM_COMMAND under the same id. Without
    // this test, such a notification could run a button's action. Menu ids outside this range pass
    // whatever their code.
    if (Id >= IDC_Lb3 && Id <= IDC_CB_Upcase && Code != BN_CLICKED)
        return;
    switch (Id) {
    case IDC_Btn_ComText: Btn_ComTextClick(); break;
    case IDC_Btn_Browse: Btn_BrowseClick(); break;
    case IDC_Btn_Clear: Btn_ClearClick(); break;
    case IDC_Btn_Copy: Btn_CopyClick(); break;
    case IDC_Btn_Save: Btn_SaveClick(); break;
    case IDC_Btn_Stop: Btn_StopClick(); break;
    case IDC_Btn_Exit: Btn_ExitClick(); break;
    case IDM_Pop_Copy: Pop_CopyClick(); break;
    case IDM_Pop_Clear: Pop_ClearClick(); break;
    case IDM_Pop_All: Pop_AllClick(); break;
    case IDM_Pop_Verify: VerifyChecksumFileClick(); break;
    default: break;
    }
}

// --- Lifecycle ----------------------------------------------------------------------------------------

void TFormMain::FormCreate(const std::vector<std::wstring>& Params) {
    std::wstring caption = std::wstring(AppName) + L" " + AppVersion;
    SetWindowTextW(Handle, caption.c_str());
    // The list and its lock must exist before the command line is taken in, as the intake returns
    // at once without a list and locks before it appends.
    FileList = std::make_unique<TStringList>();
    DragAcceptFiles(Handle, TRUE);
    FileListLock = std::make_unique<TCriticalSection>();
    if (IsWindowsVistaOrGreater()) {
        ITaskbarList3* taskbar = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, reinterpret_cast<void**>(&taskbar)))) {
            // HrInit must succeed before other methods of the interface are used. If it fails, or
            // the system has no such interface, TaskbarList stays null, and the progress code
            // tests for that.
            if (SUCCEEDED(taskbar->HrInit()))
                TaskbarList = taskbar;
            else
                taskbar->Release();
        }
    }
    // The start size and the signature are taken after loading, so they describe the state the
    // settings produced and not the design's defaults.
    LoadSaveSettings(smLoad);
    StartWidth = Width();
    StartHeight = Height();
    SettingsSignature = MakeSettingsSignature();
    FindShellIntegration();
    BuildSystemMenu();
    if (!Params.empty()) {
        QueueCommandLine(Params);
        // The walk pumps messages: a close that came meanwhile has freed the list.
        if (!Closing())
            StartHash();
    }
}

// The job was given the list and the lock by reference, so both may be freed only after it has
// ended. Intakes still on the stack notice the close or the missing list and stop.
void TFormMain::FormClose() {
    FlushResults();
    CancelJobAndWait();
    FileList.reset();
    FileListLock.reset();
    SaveSettingsOnClose();
}

void TFormMain::CancelJobAndWait() {
    if (HashTask) {
        HashTask->Cancel();
        // The job's hand-offs and its end step need the main thread: keep serving them.
        ProcessMessages();
        // SynchronizeJobEnd sets HashTask to null on this thread. A blocking wait here would
        // therefore hang: the job would wait for the main thread while the main thread waits for
        // the job.
        ProcessMessagesUntil([this] { return HashTask == nullptr; });
    }
}

// Raises values below the minimum and leaves larger ones alone. With a design minimum of 400 at
// 144 DPI, 500 becomes 600 and 700 stays.
void TFormMain::FormCanResize(int& NewWidth, int& NewHeight) const {
    NewWidth = std::max(NewWidth, Scale(DesignMinWidth, dpi_));
    NewHeight = std::max(NewHeight, Scale(DesignMinHeight, dpi_));
}

// --- Job ------------------------------------------------------------------------------------------------

void TFormMain::StartHash() {
    // An empty VerifyPath makes the start button repeat the hashing instead of a verification. The
    // list is kept, so a restart works through the same paths again.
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
    // Remembered so that the start button can repeat this verification; StartHash clears it.
    VerifyPath = std::move(path);
    StartJob(std::move(job));
}

void TFormMain::StartJob(std::shared_ptr<THashJob> Job) {
    // The disabled result view marks that the start-up hint is still showing. The first job
    // removes the hint and returns to left alignment; later jobs find the view enabled and append
    // to what is there.
    if (!IsWindowEnabled(RichEdit1)) {
        SetWindowTextW(RichEdit1, L"");
        SetParagraphAlignment(RichEdit1, PFA_LEFT);
        FileRecords.clear();
    }
    verifyFault_ = false;
    if (TaskbarErrorState) {
        TaskbarErrorState = false;
        if (TaskbarList)
            TaskbarList->SetProgressState(Handle, TBPF_NORMAL);
    }
    EnableWindow(RichEdit1, TRUE);
    EnableWindow(Btn_ComText, TRUE);
    DisableControls();
    try {
        // The lambda holds its own reference, so the job outlives this call. Even a very short job
        // cannot clear HashTask before this assignment, because its end step needs the main
        // thread, which is busy here.
        HashTask = TTask::Run([Job](TTask& Task) { Job->Execute(Task); });
    } catch (...) {
        // No job runs: the controls must not stay in their running state.
        EnableControls();
        throw;
    }
}

void TFormMain::DisableControls() {
    EnableWindow(Btn_Clear, FALSE);
    EnableWindow(Btn_Copy, FALSE);
    EnableWindow(Btn_Save, FALSE);
    EnableWindow(Btn_Stop, TRUE);
    SetWindowTextW(Btn_Stop, kStopCaption);
    // 0 means that a job runs and a click cancels it; 1 means idle and a click starts one.
    Btn_StopTag = 0;
    UpdateWindow(Btn_Stop);
    for (HWND box : OptionBoxes())
        EnableWindow(box, FALSE);
    EnableVerifyCommand(false);
}

void TFormMain::EnableControls() {
    EnableWindow(Btn_Clear, TRUE);
    EnableWindow(Btn_Copy, TRUE);
    EnableWindow(Btn_Save, TRUE);
    SetWindowTextW(Btn_Stop, kStartCaption);
    Btn_StopTag = 1;
    UpdateWindow(Btn_Stop);
    for (HWND box : OptionBoxes())
        EnableWindow(box, TRUE);
    EnableVerifyCommand(true);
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
        // Cancelling only asks: the button keeps its stop role until SynchronizeJobEnd runs. The
        // notice below is written from the main thread, so results already queued are shown ahead
        // of it.
        HashTask->Cancel();
        SynchronizeResult(kCancelText);
    }
}

void TFormMain::SynchronizeResult(const std::wstring& Result) {
    if (IsMainThread()) {
        // What the job queued earlier is shown first, so text written from the main thread does
        // not overtake it.
        FlushResults();
        AppendToView(Result);
        return;
    }
    // The job goes on at once; the main thread appends what came in at its next flush.
    bool ask = false;
    {
        TLockGuard guard(queueLock_);
        // Counts blocks instead of testing for empty text, so an empty first block keeps its line:
        // "" and then "B" give CR LF and "B". "A" and then "B" give "A", CR LF, "B", with no break
        // at the end.
        if (queuedCount_++ > 0)
            queuedResults_ += L"\r\n";
        queuedResults_ += Result;
        // One message is enough for a whole batch. The flag stays set until FlushResults takes the
        // queue, so a job that delivers quickly does not flood the message queue.
        ask = !flushAsked_;
        flushAsked_ = true;
    }
    if (ask && !PostMessageW(Handle, kMsgResultsQueued, 0, 0)) {
        // The queue is full: the next block asks again, and the job's end flushes anyway.
        TLockGuard guard(queueLock_);
        flushAsked_ = false;
    }
}

void TFormMain::SynchronizeRecord(const TFileRecord& Record) {
    if (IsMainThread()) {
        FlushResults();
        FileRecords.push_back(Record);
        return;
    }
    // Flushed with the blocks; the block that follows asks for the flush.
    TLockGuard guard(queueLock_);
    queuedRecords_.push_back(Record);
}

void TFormMain::SynchronizeVerifyFault() {
    // Only noted here. SynchronizeJobEnd takes the flag and turns the taskbar button to its error
    // state once the job is over.
    verifyFault_ = true;
}

void TFormMain::ResultsQueued() {
    const ULONGLONG now = GetTickCount64();
    // Limits how often the view is redrawn. With an interval of 100 ms and a flush at 1000, a
    // message at 1030 sets the timer to 70 ms; blocks arriving until then join the same flush.
    if (now - lastFlush_ >= kFlushIntervalMs)
        FlushResults();
    else
        SetTimer(Handle, kFlushTimer, static_cast<UINT>(kFlushIntervalMs - (now - lastFlush_)),
                 nullptr);
}

void TFormMain::FlushResults() {
    // Makes the timer fire once per request, and cancels it when another caller flushes first.
    KillTimer(Handle, kFlushTimer);
    std::wstring blocks;
    TFileRecords records;
    bool anyBlock = false;
    {
        // The queues are swapped out under the lock and shown after it is released, so the job
        // does not wait for the view. Clearing flushAsked_ in the same step means that a block
        // arriving later asks for a new flush.
        TLockGuard guard(queueLock_);
        flushAsked_ = false;
        records.swap(queuedRecords_);
        anyBlock = queuedCount_ != 0;
        blocks.swap(queuedResults_);
        queuedCount_ = 0;
    }
    // Records move over even when no text came with them; the return below skips just the view and
    // the flush time.
    for (TFileRecord& record : records)
        FileRecords.push_back(std::move(record));
    if (!anyBlock)
        return;
    lastFlush_ = GetTickCount64();
    // Blocks joined by CR LF and added as lines give what adding each of them does.
    AppendToView(blocks);
}

void TFormMain::AppendToView(const std::wstring& Text) {
    // Appended as new lines at the end: the view's text then ends with a line break.
    ResultViewAddLines(RichEdit1, Text);
    SendMessageW(RichEdit1, WM_VSCROLL, SB_BOTTOM, 0);
}

void TFormMain::SynchronizeProgress(int Position) {
    if (IsMainThread()) {
        // Drops a queued value, so an older position cannot replace this one afterwards.
        queuedProgress_ = -1;
        SendMessageW(ProgressBar, PBM_SETPOS, static_cast<WPARAM>(Position), 0);
        // The bar limits the position to its range, so reading it back hands the taskbar a value
        // within it: 120 arrives there as 100.
        SetTaskbarProgress(SendMessageW(ProgressBar, PBM_GETPOS, 0, 0));
        return;
    }
    // Only the latest value matters: one message is on its way while values come in.
    if (queuedProgress_.exchange(Position) < 0)
        PostMessageW(Handle, kMsgProgressQueued, 0, 0);
}

void TFormMain::ApplyQueuedProgress() {
    // -1 means that no value is waiting. If 40 and then 41 come in, one message is posted and 41
    // is taken here. If the job's end step took the value first, the late message finds -1 and
    // does nothing.
    const int position = queuedProgress_.exchange(-1);
    if (position >= 0)
        SynchronizeProgress(position);
}

void TFormMain::SetTaskbarProgress(int64_t Pos) {
    if (TaskbarList)
        TaskbarList->SetProgressValue(Handle, static_cast<ULONGLONG>(Pos), 100);
}

// Returns true when the job should go on because paths were added: with 3 seen and 5 in the list
// it continues, with 3 in the list it ends. The caller must not hold FileListLock, since the main
// thread takes it here while the job waits.
bool TFormMain::SynchronizeJobEnd(int FileCountSeen, bool MayContinue) {
    bool goOn = false;
    Synchronize([&] {
        // Intake runs on this thread too, so nothing can be appended between this look at
        // the list and the end of the job.
        // Everything the job handed over shows before the controls go idle.
        FlushResults();
        ApplyQueuedProgress();
        if (MayContinue) {
            TLockGuard guard(*FileListLock);
            if (FileList->Count() > FileCountSeen) {
                // Leaves just the lambda: the controls stay in their running state and HashTask
                // stays set, because the same job carries on.
                goOn = true;
                return;
            }
        }
        EnableControls();
        // This is what CancelJobAndWait and a waiting CommitIntake look for. It happens on the
        // main thread, in the same step as enabling the controls, so no handler there sees one
        // without the other.
        HashTask = nullptr;
        if (verifyFault_.exchange(false)) {
            TaskbarErrorState = true;
            if (TaskbarList)
                TaskbarList->SetProgressState(Handle, TBPF_ERROR);
        }
    });
    return goOn;
}

THashOptions TFormMain::ReadOptions() {
    THashOptions o;
    // The boxes are read in one go on the main thread, which gives the job a consistent set. A new
    // option needs a line here as well as its table entry.
    Synchronize([&] {
        auto on = [](HWND Box) { return SendMessageW(Box, BM_GETCHECK, 0, 0) == BST_CHECKED; };
        o.MD5 = on(CB_MD5);
        o.SHA1 = on(CB_SHA1);
        o.SHA256 = on(CB_SHA256);
        o.CRC32 = on(CB_CRC32);
        o.Path = on(CB_Path);
        o.Size = on(CB_Size);
        o.Ver = on(CB_Ver);
        o.Time = on(CB_Time);
        o.CalcTime = on(CB_CalcTime);
        o.Upcase = on(CB_Upcase);
    });
    return o;
}

// Taken from the design table, so a check box added there is disabled and enabled around a job
// without further code.
std::vector<HWND> TFormMain::OptionBoxes() const {
    std::vector<HWND> boxes;
    for (int i = 0; i < FormMainDesignCount; ++i)
        if (FormMainDesign[i].Class == TControlClass::CheckBox)
            boxes.push_back(this->*(FormMainDesign[i].Field));
    return boxes;
}

// --- The program ------------------------------------------------------------------------------------

std::vector<std::wstring> CommandLineParams(const wchar_t* CommandLine) {
    const wchar_t* p = CommandLine ? CommandLine : L"";
    auto next = [&p] {
        for (;;) {
            while (*p && *p <= L' ')
                ++p;
            // Empty quoted pairs before a parameter are skipped, because an empty result marks the
            // end for the loop below. After the program name, "C:\My Files\a.txt" "" b gives two
            // parameters, the path and b.
            if (p[0] == L'"' && p[1] == L'"')
                p += 2;
            else
                break;
        }
        std::wstring param;
        while (*p > L' ') {
            // Quotes can open inside a word and are dropped, while blanks between them are kept:
            // a" b"c becomes a bc. A backslash does not escape a quote, so a quoted folder ending
            // in one is read correctly. A missing closing quote takes the rest of the line.
            if (*p == L'"') {
                ++p;
                while (*p && *p != L'"')
                    param += *p++;
                if (*p)
                    ++p;
            } else {
                param += *p++;
            }
        }
        return param;
    };
    next(); // the program itself
    std::vector<std::wstring> params;
    for (std::wstring param = next(); !param.empty(); param = next())
        params.push_back(std::move(param));
    return params;
}

int RunApplication(HINSTANCE, int CmdShow) {
    HRESULT ole = OleInitialize(nullptr);
    LoadFormatSettings();
    const std::vector<std::wstring> params = CommandLineParams(GetCommandLineW());
    int exitCode = 0;
    {
        // The inner block destroys the form, and with it the taskbar interface, before
        // OleUninitialize closes COM on this thread.
        std::unique_ptr<TFormMain> form;
        try {
            form = TFormMain::Create(params, CmdShow, true);
        } catch (const std::exception& e) {
            ShowException(nullptr, e);
            return 1;
        }
        MSG msg;
        // GetMessageW returns 0 for WM_QUIT and -1 for an error; testing for more than zero ends
        // the loop in both cases.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Gives the window dialog keys such as Tab. Handle is tested each time because the
            // window can be gone while messages are still left in the queue.
            if (form->Handle && IsDialogMessageW(form->Handle, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        exitCode = static_cast<int>(msg.wParam);
    }
    if (SUCCEEDED(ole))
        OleUninitialize();
    return exitCode;
}
