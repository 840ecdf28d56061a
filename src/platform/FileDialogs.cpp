#include "platform/FileDialogs.h"

namespace {

template <BOOL(WINAPI* Show)(LPOPENFILENAMEW)>
bool ShowFileDialog(OPENFILENAMEW& Ofn, DWORD& Error) {
    if (Show(&Ofn)) {
        Error = 0;
        return true;
    }
    Error = CommDlgExtendedError();
    return false;
}

} // namespace

TFileDialogProc OpenFileDialog = &ShowFileDialog<GetOpenFileNameW>;
TFileDialogProc SaveFileDialog = &ShowFileDialog<GetSaveFileNameW>;
