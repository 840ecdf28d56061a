// Stands in for the user in a modal dialog of the calling thread: once the dialog with the given
// caption is on the screen, Script runs inside the dialog's own message loop (from a timer, as a
// user's clicks would arrive) and may click, read and answer; the dialog is then closed with
// IDCANCEL unless Script closed it. Message boxes the script brings up are for a
// TMessageBoxCatcher.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class TDialogDriver {
public:
    TDialogDriver(std::wstring Caption, std::function<void(HWND Dialog)> Script);
    ~TDialogDriver();
    TDialogDriver(const TDialogDriver&) = delete;
    TDialogDriver& operator=(const TDialogDriver&) = delete;

    // Whether the dialog came and Script ran.
    bool Ran() const { return ran_; }

private:
    static LRESULT CALLBACK HookProc(int Code, WPARAM WParam, LPARAM LParam);
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR Timer, DWORD);

    HHOOK hook_ = nullptr;
    std::wstring caption_;
    std::function<void(HWND)> script_;
    HWND dialog_ = nullptr;
    bool ran_ = false;
};

// Clicks the dialog's button Id as the user would (BN_CLICKED to the dialog); returns once the
// click's handling, with any box it showed, has ended.
void ClickDialogButton(HWND Dialog, int Id);
