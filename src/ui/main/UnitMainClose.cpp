// Closing the window, and the end of the user's session, around the window's modal dialogs.
//
// The window's own dialogs and message boxes (save, Browse, Find's box, the system menu's boxes
// and About, the box of an error) run their own message loops on this thread, so a close request
// (WM_CLOSE from another program, the taskbar, a session manager) can arrive in the middle of
// one. Destroying the window there destroys the dialogs it owns under the code that is still
// running them: the save dialog goes on with its own windows once its replace prompt returns.
// So while any of them is open a close is only noted, and it is carried out, as usual, once the
// last of them has ended and the command that opened it has finished (the file being saved is
// then written whole, or not at all when the dialog was cancelled).
//
// The end of the session cannot wait for that: once WM_ENDSESSION has returned the process may
// be ended at any moment. So the session's end cancels the job and waits for it, and saves the
// settings at once; the window itself closes as usual, now or when its dialogs have ended.

#include "UnitMain.h"

TFormMain::TModalScope::TModalScope(TFormMain& Form) : form_(Form) {
    ++form_.modalDepth_;
}

TFormMain::TModalScope::~TModalScope() {
    // Posted: the command that opened the dialog finishes before the window goes.
    if (--form_.modalDepth_ == 0 && form_.closePending_ && form_.handle_)
        PostMessageW(form_.handle_, WM_CLOSE, 0, 0);
}

void TFormMain::RequestClose() {
    if (closing_)
        return;
    if (modalDepth_ > 0) {
        closePending_ = true;
        return;
    }
    closing_ = true;
    FormClose();
    DestroyWindow(handle_);
}

void TFormMain::EndSession() {
    if (!closing_ && modalDepth_ == 0) {
        RequestClose();
        return;
    }
    // A close under way may still be waiting for the job; a dialog is open; either way nothing
    // that runs after this return can be relied on.
    jobs_.CancelAndWait();
    // What is saved now counts as the start state, so the close that follows writes only what
    // changes after this.
    settings_.SaveNow();
    if (!closing_)
        closePending_ = true;
}
