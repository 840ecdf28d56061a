/*
 * Runs a script against one modal dialog of the current thread. A hook notices the dialog's
 * activation and starts a timer; the dialog's message loop delivers it, and its callback runs the
 * script and then cancels a dialog still open.
 */
#include "support/windows/DialogDriver.h"

#include <stdexcept>
#include <utility>

namespace {

// The system's callbacks carry no pointer to the driver, so they find it here; hook and timer run
// on the thread that created it.
thread_local TDialogDriver* ActiveDriver = nullptr;

std::wstring CaptionOf(HWND Window) {
    wchar_t text[256] = {};
    GetWindowTextW(Window, text, 256);
    return text;
}

} // namespace

TDialogDriver::TDialogDriver(std::wstring Caption, std::function<void(HWND)> Script)
    : caption_(std::move(Caption)), script_(std::move(Script)) {
    if (ActiveDriver != nullptr)
        throw std::logic_error("one dialog driver at a time");
    hook_ = SetWindowsHookExW(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
    if (hook_ == nullptr)
        throw std::runtime_error("cannot hook the thread's windows");
    ActiveDriver = this;
}

TDialogDriver::~TDialogDriver() {
    ActiveDriver = nullptr;
    UnhookWindowsHookEx(hook_);
}

LRESULT CALLBACK TDialogDriver::HookProc(int Code, WPARAM WParam, LPARAM LParam) {
    TDialogDriver* self = ActiveDriver;
    // Once dialog_ is set, later activations, as after a message box closes, start no second
    // timer.
    if (Code == HCBT_ACTIVATE && self != nullptr && self->dialog_ == nullptr) {
        const HWND window = reinterpret_cast<HWND>(WParam);
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (std::wstring(className) == L"#32770" && CaptionOf(window) == self->caption_) {
            self->dialog_ = window;
            // The script must not run inside the activation itself, which would hold up the dialog
            // until the script ended.
            SetTimer(nullptr, 0, 0, TimerProc);
        }
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

void CALLBACK TDialogDriver::TimerProc(HWND, UINT, UINT_PTR Timer, DWORD) {
    // The timer would otherwise repeat, even while a message box opened by the script runs its own
    // loop.
    KillTimer(nullptr, Timer);
    TDialogDriver* self = ActiveDriver;
    if (self == nullptr || self->ran_)
        return;
    self->ran_ = true;
    self->script_(self->dialog_);
    if (IsWindow(self->dialog_))
        PostMessageW(self->dialog_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void ClickDialogButton(HWND Dialog, int Id) {
    SendMessageW(Dialog, WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(Dialog, Id)));
}
