// The real main window inside a test program: created on the test's thread with HKCU
// redirected to a scratch key, its messages pumped while the test waits for it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UnitMain.h"
#include "support/windows/FormProbe.h"
#include "support/windows/HkcuSandbox.h"

class TFormHarness {
public:
    explicit TFormHarness(const std::vector<std::wstring>& Params = {});
    ~TFormHarness();
    TFormHarness(const TFormHarness&) = delete;
    TFormHarness& operator=(const TFormHarness&) = delete;

    TFormMain& Form() { return *form_; }
    // Pumps the thread's messages for about Ms milliseconds (at least once).
    void Pump(DWORD Ms = 0);
    // Pumps until no job runs; false when TimeoutMs passed first.
    bool WaitForJobEnd(DWORD TimeoutMs = 60000);
    // Pumps until Done is true; false when TimeoutMs passed first.
    bool WaitUntil(const std::function<bool()>& Done, DWORD TimeoutMs = 20000);
    // Closes the window as the user would (WM_CLOSE) and destroys the form.
    void Close();
    bool Closed() const { return !form_; }
    // The result view's text with every line break as CR LF.
    std::wstring Text() const;

private:
    THkcuSandbox sandbox_;
    std::unique_ptr<TFormMain> form_;
};

// A window's text (its caption), for checks.
std::wstring ControlText(HWND Control);
// The window's controls (TFormMainProbe's).
TFormMainControls& Controls(TFormMain& Form);

// Name and digests only, so that blocks are quick and do not depend on the shell or on times.
void UseShortBlocks(TFormMain& Form);
// Whether the window stays on top of others.
bool IsTopmost(const TFormMain& Form);
