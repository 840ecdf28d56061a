/*
 * Runs the main window on the test's thread and drives it by pumping messages. The waiting methods
 * share one pattern: a deadline from GetTickCount64 and a condition checked between messages.
 * Closing sends WM_CLOSE, destroys the form and drains what is left in the queue.
 */
#include "support/windows/FormHarness.h"

#include "MainThread.h"

// sandbox_ is declared before form_, so the registry is redirected before Create runs and stays so
// until the form is gone.
TFormHarness::TFormHarness(const std::vector<std::wstring>& Params)
    : form_(TFormMain::Create(Params, SW_SHOWNOACTIVATE, false)) {
}

TFormHarness::~TFormHarness() {
    Close();
}

void TFormHarness::Pump(DWORD Ms) {
    const ULONGLONG end = GetTickCount64() + Ms;
    do {
        ProcessMessages();
        // With Ms 0 the deadline has already come, so the queue is pumped once and the wait is
        // skipped.
        if (GetTickCount64() >= end)
            break;
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    } while (GetTickCount64() < end);
}

bool TFormHarness::WaitForJobEnd(DWORD TimeoutMs) {
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    ProcessMessagesUntil([&] { return !form_->JobRunning() || GetTickCount64() >= end; });
    // What the end step queued (repaints, posted messages) is handled before the checks.
    ProcessMessages();
    // The state is asked again rather than the clock, so a job that ends right at the deadline
    // counts as ended.
    return !form_->JobRunning();
}

bool TFormHarness::WaitUntil(const std::function<bool()>& Done, DWORD TimeoutMs) {
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    ProcessMessagesUntil([&] { return Done() || GetTickCount64() >= end; });
    return Done();
}

void TFormHarness::Close() {
    if (!form_)
        return;
    if (form_->Handle())
        SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
    form_.reset();
    ProcessMessages();
}

std::wstring TFormHarness::Text() const {
    return form_->ResultText();
}

std::wstring ControlText(HWND Control) {
    int n = GetWindowTextLengthW(Control);
    // GetWindowTextW also writes a NUL, so the buffer has one extra character, cut off again
    // below.
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(Control, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

TFormMainControls& Controls(TFormMain& Form) {
    return TFormMainProbe(Form).Controls();
}

void UseShortBlocks(TFormMain& Form) {
    TFormMainControls& c = Controls(Form);
    for (TCheckBox* box : {&c.CB_Size, &c.CB_Ver, &c.CB_Time, &c.CB_CalcTime})
        box->SetChecked(false);
}

bool IsTopmost(const TFormMain& Form) {
    return (GetWindowLongPtrW(Form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}
