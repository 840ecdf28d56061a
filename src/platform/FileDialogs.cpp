/*
 * Fills an OPENFILENAMEW, shows it through one of two common dialogs and turns the outcome into a
 * bool and a code. When a show function gives false, its code goes to ThrowIfDialogFailed, which
 * tells a cancel from a failure.
 */
#include "FileDialogs.h"

#include <cwchar>

#include "PlatformError.h"
#include "Texts.h"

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

OPENFILENAMEW DescribeFileDialog(HWND Owner, const wchar_t* Filter, std::vector<wchar_t>& Name, DWORD Flags) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Owner;
    ofn.lpstrFilter = Filter;
    ofn.nFilterIndex = 1;
    // Borrowed, not copied: Name must stay alive and keep its size until the dialog has closed.
    ofn.lpstrFile = Name.data();
    ofn.nMaxFile = static_cast<DWORD>(Name.size());
    ofn.Flags = Flags;
    return ofn;
}

bool ShowOpenDialog(OPENFILENAMEW& Ofn, DWORD& Error) {
    return ShowFileDialog<GetOpenFileNameW>(Ofn, Error);
}

bool ShowSaveDialog(OPENFILENAMEW& Ofn, DWORD& Error) {
    return ShowFileDialog<GetSaveFileNameW>(Ofn, Error);
}

void ThrowIfDialogFailed(DWORD Error) {
    if (Error == 0)
        return;
    // Code 2 becomes "0x0002"; even eight digits take only 11 characters with the terminator.
    wchar_t code[16];
    swprintf(code, 16, L"0x%04lX", static_cast<unsigned long>(Error));
    throw EPlatformError(Texts::FileDialogFailedText(code), Error);
}
