/*
 * Builds the program's main window from a design table, answers its messages and takes it down
 * again. Create registers the classes, makes the window and then runs CreateControls, ApplyDpi and
 * FormCreate in that order, before the window is centred and shown. Messages enter at WindowProc,
 * which finds the form through the window's user data and passes them to HandleMessage; there
 * jobs_ gets the first look, and the rest goes to small handlers or to the system. Font, size and
 * position of the controls all follow from dpi_, so a change of DPI goes through ApplyDpi, which
 * remakes the fonts, measures the captions and lays out again. Jobs, settings and file intake live
 * in member objects that hold a reference to the form.
 */
#include "UnitMain.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>
#include <versionhelpers.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "Dpi.h"
#include "MainThread.h"
#include "PlatformError.h"
#include "ResultView.h"
#include "Texts.h"
#include "WindowClass.h"

namespace {

using Texts::StartupHint;

// A check box's mark with the gap to its caption and the caption's focus frame, at 96 DPI.
constexpr int CheckBoxGlyphWidth = 13 + 6;

// How each class of the design is made from the platform's window classes.
struct TControlClassInfo {
    TControlClass Class;
    const wchar_t* WindowClass;
    DWORD Style; // besides WS_CHILD | WS_VISIBLE
    DWORD ExStyle;
};

// SS_NOPREFIX makes labels show an ampersand as it is instead of underlining the next letter.
// BS_AUTOCHECKBOX lets a check box toggle itself, so OnCommand needs no case for it.
const TControlClassInfo ControlClasses[] = {
    {TControlClass::Label, L"STATIC", SS_LEFT | SS_NOPREFIX, 0},
    {TControlClass::CheckBox, L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {TControlClass::ProgressBar, PROGRESS_CLASSW, 0, 0},
    {TControlClass::Edit, L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
    {TControlClass::Button, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0},
    {TControlClass::RichEdit, ResultViewClassName, ES_READONLY | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
     WS_EX_CLIENTEDGE},
};

// A class without a row in the table falls back to the first row, so that row should stay the
// plain label.
const TControlClassInfo& ControlClassInfo(TControlClass Class) {
    for (const TControlClassInfo& info : ControlClasses)
        if (info.Class == Class)
            return info;
    return ControlClasses[0];
}

// The system takes a colour index plus one in place of a brush handle, so that index 0 cannot be
// mistaken for no brush.
bool RegisterFormClass(HINSTANCE Instance, WNDPROC Proc) {
    return RegisterWindowClass(Instance,
                               {FormMainClassName, Proc, LoadCursorW(nullptr, IDC_ARROW),
                                reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)), L"MAINICON"});
}

// These two constants serve both the creation of the window and the reckoning of its outer size
// from the client size; a style added in only one place would make the client area come out wrong.
// WS_CLIPCHILDREN keeps the form's background from being painted over the controls.
constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Lets the dialog navigation go into the form's child windows.
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

} // namespace

// --- Creation and destruction -------------------------------------------------------------------

TFormMain::TFormMain(TCreateKey) : settings_(*this, controls_), jobs_(*this), intake_(*this, jobs_) {
}

// Each failure on the way throws EPlatformError, and the unique_ptr then destroys the form, whose
// destructor closes a window that already exists. The caller owns the returned form, which must
// outlive its window, since the window keeps a bare pointer to it.
std::unique_ptr<TFormMain> TFormMain::Create(const std::vector<std::wstring>& Params, int CmdShow, bool QuitOnDestroy,
                                             TShellIo Shell) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Without the hand-off window a job's results could only reach the controls from the
    // job's own thread: the program does not start.
    if (!InitMainThread())
        throw EPlatformError::FromCode(Texts::NoHandOffWindow, GetLastError());
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    // Both classes must exist before the first window is made: the form's for CreateWindowExW
    // below, the result view's for CreateControls.
    if (!RegisterFormClass(instance, &TFormMain::WindowProc) || !RegisterResultViewClass(instance))
        throw EPlatformError::FromCode(Texts::NoWindowClass, GetLastError());

    auto form = std::make_unique<TFormMain>(TCreateKey{});
    form->quitOnDestroy_ = QuitOnDestroy;
    form->shellIo_ = std::move(Shell);
    // The form's address travels as the creation parameter, and WindowProc picks it up in
    // WM_NCCREATE. The size given here is provisional and unscaled, because the DPI is read from
    // the window once it exists.
    HWND wnd = CreateWindowExW(FormExStyle, FormMainClassName, L"", FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               DesignMinWidth, DesignMinHeight, nullptr, nullptr, instance, form.get());
    if (!wnd)
        throw EPlatformError::FromCode(Texts::NoMainWindow, GetLastError());

    form->dpi_ = WindowDpi(wnd);
    SIZE outer = OuterSizeForClient(ScaleForDpi(DesignClientWidth, form->dpi_),
                                    ScaleForDpi(DesignClientHeight, form->dpi_), FormStyle, FormExStyle, form->dpi_);
    int width = outer.cx, height = outer.cy;
    // Raises the size to the scaled minimum where the design's client size would give less.
    form->FormCanResize(width, height);
    // This sends WM_SIZE while there are no controls yet; LayoutControls returns early in that
    // case.
    SetWindowPos(wnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    form->CreateControls();
    form->ApplyDpi(form->dpi_);
    // Loads the settings, which can change the window's size, so it comes before the rectangle is
    // read for centring.
    form->FormCreate();

    // Centred on the screen the window is on, with the size the settings left it.
    RECT rc;
    GetWindowRect(wnd, &rc);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT& work = mi.rcWork;
    // On a work area of 1920 by 1040 at the origin, a window of 800 by 600 lands at 560, 220. One
    // 1100 high would get y = -30, and the max below brings it back to the top edge so that the
    // title bar stays in reach.
    int x = work.left + ((work.right - work.left) - (rc.right - rc.left)) / 2;
    int y = work.top + ((work.bottom - work.top) - (rc.bottom - rc.top)) / 2;
    SetWindowPos(wnd, nullptr, std::max<int>(x, work.left), std::max<int>(y, work.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A window stored maximized opens maximized, unless it is asked to start hidden or
    // minimized (a shortcut set to run minimized).
    const bool minimizedOrHidden = CmdShow == SW_HIDE || CmdShow == SW_MINIMIZE || CmdShow == SW_SHOWMINIMIZED ||
                                   CmdShow == SW_SHOWMINNOACTIVE || CmdShow == SW_FORCEMINIMIZE;
    if (form->settings_.ShowMaximized() && !minimizedOrHidden)
        CmdShow = SW_SHOWMAXIMIZED;
    ShowWindow(wnd, CmdShow);
    form->settings_.Shown();
    UpdateWindow(wnd);
    // Started last, when the controls, the settings and the visible window are all in place.
    if (!Params.empty())
        form->intake_.StartCommandLine(Params);
    return form;
}

// SendMessageW returns only after WM_CLOSE has been handled, so the handlers still find the form's
// members alive. After a normal close OnNcDestroy has already cleared handle_, and nothing is
// sent.
TFormMain::~TFormMain() {
    if (handle_ && IsWindow(handle_))
        SendMessageW(handle_, WM_CLOSE, 0, 0);
}

void TFormMain::CreateControls() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Created in keyboard order, since the dialog navigation follows the windows' order;
    // the labels, which take no focus, come first.
    std::vector<const TControlDesign*> order;
    for (const TControlDesign& d : FormMainDesign())
        order.push_back(&d);
    // The sort is stable, so controls with the same TabOrder keep their order in the design table.
    std::stable_sort(order.begin(), order.end(),
                     [](const TControlDesign* A, const TControlDesign* B) { return A->TabOrder < B->TabOrder; });
    for (const TControlDesign* d : order) {
        const TControlClassInfo& info = ControlClassInfo(d->Class);
        // Controls start with no size; ApplyDpi places them later. For a child window the menu
        // argument carries its identifier, which comes back in WM_COMMAND and selects the case in
        // OnCommand.
        HWND ctl =
            CreateWindowExW(info.ExStyle, info.WindowClass, d->Caption, WS_CHILD | WS_VISIBLE | info.Style, 0, 0, 0, 0,
                            handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(d->Id)), instance, nullptr);
        if (!ctl)
            throw EPlatformError::FromCode(Texts::NoControlText(d->Name), GetLastError());
        // The design entry knows which member of controls_ it stands for, so one loop can fill
        // them all.
        TControl& control = d->Of(controls_);
        control.Attach(ctl);
        if (d->Class == TControlClass::CheckBox)
            static_cast<TCheckBox&>(control).SetChecked(d->Checked);
        if (!d->Enabled)
            control.SetEnabled(false);
    }

    controls_.ProgressBar.SetRange(100);
    controls_.ProgressBar.SetPosition(0);

    // The result view shows the start-up hint centred.
    controls_.RichEdit1.Reset(StartupHint, PFA_CENTER);

    // The menu belongs to no window and would not be destroyed with the form, so OnDestroy resets
    // it.
    PopupMenu1.Reset(CreatePopupMenu());
    const HMENU popup = PopupMenu1.Get();
    AppendMenuW(popup, MF_STRING, IDM_Pop_Copy, Texts::CopyItem);
    AppendMenuW(popup, MF_STRING, IDM_Pop_Clear, Texts::DeleteItem);
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, IDM_Pop_All, Texts::SelectAllItem);
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, IDM_Pop_Verify, Texts::VerifyItem);
}

// The order matters: dpi_ is set first because the steps after it scale by it, measuring needs the
// new font_, and the layout needs the measured widths.
void TFormMain::ApplyDpi(UINT NewDpi) {
    dpi_ = NewDpi;
    TFontHandle font(CreateFontForDpi(DesignFontName, DesignFontHeight, dpi_, DEFAULT_CHARSET));
    // The result view gets the same face and height, but with the GB2312 character set.
    TFontHandle richFont(CreateFontForDpi(DesignFontName, DesignFontHeight, dpi_, GB2312_CHARSET));
    for (const TControlDesign& d : FormMainDesign())
        d.Of(controls_).SetFont(d.Class == TControlClass::RichEdit ? richFont.Get() : font.Get());
    // The old fonts go only now that no control uses them any more.
    font_ = std::move(font);
    richFont_ = std::move(richFont);
    MeasureTextWidths();
    LayoutControls();
    InvalidateRect(handle_, nullptr, TRUE);
}

// Fills textWidths_, which runs parallel to the design table: entry i belongs to design[i].
// Entries that are not measured, or whose measuring fails, stay 0, and LayoutControls then keeps
// the designed width.
void TFormMain::MeasureTextWidths() {
    const std::span<const TControlDesign> design = FormMainDesign();
    textWidths_.assign(design.size(), 0);
    const TWindowDc window = GetWindowDc(handle_);
    if (!window.Valid())
        return;
    const HDC dc = window.Get().Dc;
    // Declared after the window's DC, so it is destroyed before it and the font is no longer held
    // when the DC goes.
    const TSelectedObject font = SelectIntoDc(dc, font_.Get());
    for (size_t i = 0; i < design.size(); ++i) {
        const TControlDesign& d = design[i];
        if (d.Class != TControlClass::Label && d.Class != TControlClass::CheckBox)
            continue;
        SIZE extent{};
        if (!GetTextExtentPoint32W(dc, d.Caption, static_cast<int>(wcslen(d.Caption)), &extent))
            continue;
        const int glyph = d.Class == TControlClass::CheckBox ? ScaleForDpi(CheckBoxGlyphWidth, dpi_) : 0;
        // A check box whose caption measures 90 pixels at 96 DPI needs 90 + 19 = 109, so one
        // designed 97 wide is widened to 109.
        textWidths_[i] = extent.cx + glyph;
    }
}

void TFormMain::LayoutControls() {
    if (!controls_.RichEdit1.Handle())
        return;
    RECT client;
    GetClientRect(handle_, &client);
    // Every moved control paints itself afresh: bits copied from its old place can come from
    // a sibling that was drawn there meanwhile (a maximized window showed blank check boxes).
    constexpr UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
    const std::span<const TControlDesign> design = FormMainDesign();
    // Collects the moves so that the controls change place together. If no batch can be started,
    // the handle is null and each control is moved on its own.
    HDWP dwp = BeginDeferWindowPos(static_cast<int>(design.size()));
    for (size_t i = 0; i < design.size(); ++i) {
        const TControlDesign& d = design[i];
        // The client rectangle starts at 0, 0, so its right and bottom are the width and height.
        RECT rc = PlaceControl(d, client.right, client.bottom, dpi_);
        // A font wider than designed (another face substituted for Tahoma) must not clip a
        // caption; these controls are anchored left only, so they grow to the right.
        if (i < textWidths_.size())
            rc.right = std::max<LONG>(rc.right, rc.left + textWidths_[i]);
        HWND ctl = d.Of(controls_).Handle();
        if (dwp)
            dwp = DeferWindowPos(dwp, ctl, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, flags);
        else
            SetWindowPos(ctl, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, flags);
    }
    if (dwp)
        EndDeferWindowPos(dwp);
}

// --- Window messages ------------------------------------------------------------------------------

LRESULT CALLBACK TFormMain::WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TFormMain* self = nullptr;
    // WM_NCCREATE brings the form's address. handle_ has to be set here, because handlers use it
    // while CreateWindowExW has not yet returned.
    if (Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(LParam);
        self = static_cast<TFormMain*>(cs->lpCreateParams);
        self->handle_ = Wnd;
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    }
    // Some messages, WM_GETMINMAXINFO among them, arrive before WM_NCCREATE, when no form is known
    // yet.
    if (!self)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    // Errors must not unwind through the system's frames: they end here, shown in a box.
    try {
        return self->HandleMessage(Msg, WParam, LParam);
    } catch (const std::exception& e) {
        // Lives until the message box is closed, since the box runs its own message loop and the
        // form can receive messages meanwhile.
        TModalScope modal(*self);
        ShowException(Wnd, e);
    }
    return 0;
}

LRESULT TFormMain::HandleMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // A true result means the message belonged to the jobs and goes no further.
    if (jobs_.HandleMessage(Msg, WParam))
        return 0;
    switch (Msg) {
    case WM_COMMAND:
        OnCommand(LOWORD(WParam), HIWORD(WParam));
        return 0;
    case WM_DROPFILES:
        intake_.Drop(reinterpret_cast<HDROP>(WParam));
        return 0;
    case WM_SYSCOMMAND:
        HandleSysMenuCommand(WParam);
        // The system's own handling follows for every command, ours included.
        return DefWindowProcW(handle_, Msg, WParam, LParam);
    case WM_CONTEXTMENU:
        // Requests from other windows go on to the system's default handling.
        if (reinterpret_cast<HWND>(WParam) != controls_.RichEdit1.Handle())
            break;
        OnViewContextMenu(LParam);
        return 0;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(LParam));
        return 0;
    case WM_SIZE:
        LayoutControls();
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(WParam), *reinterpret_cast<const RECT*>(LParam));
        return 0;
    case WM_CLOSE:
        RequestClose();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE; // never in the way of the session's end
    case WM_ENDSESSION:
        // WParam is zero when the session is not ending after all; the form then carries on as
        // before.
        if (WParam)
            EndSession();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_NCDESTROY:
        OnNcDestroy();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, Msg, WParam, LParam);
}

void TFormMain::OnViewContextMenu(LPARAM ScreenPos) {
    // Screen coordinates are signed: on a monitor to the left of the primary one, x = -100 arrives
    // as 65436, and the cast to short restores it. Without it the menu would open far off to the
    // right.
    POINT pt{static_cast<short>(LOWORD(ScreenPos)), static_cast<short>(HIWORD(ScreenPos))};
    if (pt.x == -1 && pt.y == -1) { // from the keyboard: near the view's top-left corner
        RECT rc;
        GetWindowRect(controls_.RichEdit1.Handle(), &rc);
        pt = POINT{rc.left + 8, rc.top + 8};
    }
    RichEdit1ContextPopup(pt);
}

// Starting from 0 by 0, FormCanResize gives back exactly the scaled minimum, so dragging and the
// program's own sizing share one limit.
void TFormMain::OnGetMinMaxInfo(MINMAXINFO& Info) const {
    int w = 0, h = 0;
    FormCanResize(w, h);
    Info.ptMinTrackSize.x = w;
    Info.ptMinTrackSize.y = h;
}

void TFormMain::OnDpiChanged(UINT NewDpi, const RECT& Suggested) {
    // Comes before the resize, so that the size limits and the layout set off by SetWindowPos
    // already use the new DPI.
    ApplyDpi(NewDpi);
    SetWindowPos(handle_, nullptr, Suggested.left, Suggested.top, Suggested.right - Suggested.left,
                 Suggested.bottom - Suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormMain::OnDestroy() {
    PopupMenu1.Reset();
    if (quitOnDestroy_)
        PostQuitMessage(0);
}

void TFormMain::OnNcDestroy() {
    // Cuts the link to the form, so a later message falls through to the default handling instead
    // of reaching a form that may be gone.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    handle_ = nullptr;
    // The controls are gone with the window: their fonts can go too.
    font_.Reset();
    richFont_.Reset();
}

void TFormMain::OnCommand(int Id, int Code) {
    // Drops notifications other than clicks for this range of identifiers, so that a focus change,
    // for instance, does not count as a press. Menu commands arrive with code 0, the same value as
    // BN_CLICKED.
    if (Id >= IDC_Lb3 && Id <= IDC_CB_Upcase && Code != BN_CLICKED)
        return;
    switch (Id) {
    case IDC_Btn_ComText:
        Btn_ComTextClick();
        break;
    case IDC_Btn_Browse:
        intake_.Browse();
        break;
    case IDC_Btn_Clear:
        Btn_ClearClick();
        break;
    case IDC_Btn_Copy:
        Btn_CopyClick();
        break;
    case IDC_Btn_Save:
        Btn_SaveClick();
        break;
    case IDC_Btn_Stop:
        Btn_StopClick();
        break;
    case IDC_Btn_Exit:
        Btn_ExitClick();
        break;
    case IDM_Pop_Copy:
        Pop_CopyClick();
        break;
    case IDM_Pop_Clear:
        Pop_ClearClick();
        break;
    case IDM_Pop_All:
        Pop_AllClick();
        break;
    case IDM_Pop_Verify:
        VerifyChecksumFileClick();
        break;
    default:
        break;
    }
}

// --- Lifecycle ----------------------------------------------------------------------------------------

void TFormMain::FormCreate() {
    const std::wstring caption = Texts::WindowCaption(AppVersion);
    SetWindowTextW(handle_, caption.c_str());
    DragAcceptFiles(handle_, TRUE);
    jobs_.ConnectTaskbar();
    settings_.Load();
    FindShellIntegration();
    BuildSystemMenu();
}

// Pending results are flushed first, then the jobs are cancelled and waited for, and only after
// that is the list freed, so that no running job can still be using it.
void TFormMain::FormClose() {
    jobs_.FlushResults();
    jobs_.CancelAndWait();
    jobs_.FreeList();
    settings_.SaveOnClose();
}

// Raises both values in place to the scaled minimum and leaves larger ones alone; there is no
// upper limit.
void TFormMain::FormCanResize(int& NewWidth, int& NewHeight) const {
    NewWidth = std::max(NewWidth, ScaleForDpi(DesignMinWidth, dpi_));
    NewHeight = std::max(NewHeight, ScaleForDpi(DesignMinHeight, dpi_));
}

// Flushes first, so that results still waiting to be shown are part of the returned text.
std::wstring TFormMain::ResultText() {
    jobs_.FlushResults();
    return controls_.RichEdit1.AllText();
}

// --- Errors ---------------------------------------------------------------------------------------

void ShowException(HWND Owner, const std::exception& Error) {
    // The string is a named local because MessageBoxW reads its buffer until the user closes the
    // box.
    const std::wstring text = ExceptionText(Error);
    MessageBoxW(Owner, text.c_str(), Texts::AppName, MB_OK | MB_ICONERROR);
}
