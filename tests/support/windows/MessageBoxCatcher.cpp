#include "support/windows/MessageBoxCatcher.h"

#include <algorithm>
#include <stdexcept>

namespace {

thread_local TMessageBoxCatcher* ActiveCatcher = nullptr;

// A message box keeps its text in the static control with id 0xFFFF; its icon sits in a static
// control whose id differs between Windows (0x14) and Wine (1088).
const int TextControlId = 0xFFFF;
const int IconControlIds[] = {0x14, 1088};

// The box may keep buttons it does not use as hidden windows: only shown ones count.
BOOL CALLBACK CollectButton(HWND Child, LPARAM Param) {
    wchar_t className[16] = {};
    GetClassNameW(Child, className, 16);
    if (lstrcmpiW(className, L"Button") == 0 && (GetWindowLongW(Child, GWL_STYLE) & WS_VISIBLE) != 0)
        reinterpret_cast<std::vector<int>*>(Param)->push_back(GetDlgCtrlID(Child));
    return TRUE;
}

std::wstring TextOf(HWND Window) {
    if (Window == nullptr)
        return std::wstring();
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(Window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

TMessageBoxCatcher::TMessageBoxCatcher() {
    hook_ = SetWindowsHookExW(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
    if (hook_ == nullptr)
        throw std::runtime_error("cannot hook the thread's windows");
    previous_ = ActiveCatcher;
    ActiveCatcher = this;
}

TMessageBoxCatcher::~TMessageBoxCatcher() {
    ActiveCatcher = previous_;
    UnhookWindowsHookEx(hook_);
}

LRESULT CALLBACK TMessageBoxCatcher::HookProc(int Code, WPARAM WParam, LPARAM LParam) {
    if (Code == HCBT_ACTIVATE && ActiveCatcher != nullptr)
        ActiveCatcher->Catch(reinterpret_cast<HWND>(WParam));
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

void TMessageBoxCatcher::Catch(HWND Box) {
    wchar_t className[16] = {};
    GetClassNameW(Box, className, 16);
    if (std::wstring(className) != L"#32770" || GetDlgItem(Box, TextControlId) == nullptr)
        return;
    if (std::find(seen_.begin(), seen_.end(), Box) != seen_.end())
        return;
    seen_.push_back(Box);

    TCaughtBox caught;
    caught.Owner = GetWindow(Box, GW_OWNER);
    caught.Caption = TextOf(Box);
    caught.Text = TextOf(GetDlgItem(Box, TextControlId));
    for (int id : IconControlIds) {
        if (HWND icon = GetDlgItem(Box, id); icon != nullptr) {
            caught.Icon = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
            break;
        }
    }
    EnumChildWindows(Box, CollectButton, reinterpret_cast<LPARAM>(&caught.Buttons));
    const bool shown = std::find(caught.Buttons.begin(), caught.Buttons.end(), answer_) != caught.Buttons.end();
    const int button = shown ? answer_ : IDOK;
    boxes_.push_back(caught);
    // Posted, so the box closes from its own modal loop once it runs.
    PostMessageW(Box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(Box, button)));
}
