#include "FileDialogs.h"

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

bool ShowOpenDialog(OPENFILENAMEW& Ofn, DWORD& Error) {
    return ShowFileDialog<GetOpenFileNameW>(Ofn, Error);
}

bool ShowSaveDialog(OPENFILENAMEW& Ofn, DWORD& Error) {
    return ShowFileDialog<GetSaveFileNameW>(Ofn, Error);
}
