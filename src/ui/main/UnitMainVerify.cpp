// The verify command: the open dialog for a checksum file, then its verification as a job.
#include "UnitMain.h"

#include <commdlg.h>

#include <vector>

#include "UnitMainDesign.h"
#include "FileDialogs.h"
#include "Texts.h"

namespace {

constexpr DWORD VerifyNameChars = 32768;

} // namespace

void TFormMain::VerifyChecksumFileClick() {
    // One job at a time: the command is not offered while one runs, and a late click is refused.
    if (JobRunning() || Closing() || !FileList)
        return;
    std::vector<wchar_t> name(VerifyNameChars, L'\0');
    OPENFILENAMEW ofn = DescribeFileDialog(Handle, Texts::VerifyFilter, name,
                                           OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING |
                                               OFN_EXPLORER | OFN_NOCHANGEDIR);
    DWORD error = 0;
    bool confirmed = false;
    {
        TModalScope modal(*this);
        confirmed = Dialogs.Open(ofn, error);
    }
    // A job may have started meanwhile (a drop while the dialog was open).
    if (!confirmed || Closing() || JobRunning() || !FileList)
        return;
    StartVerify(name.data());
}

void TFormMain::EnableVerifyCommand(bool Enabled) {
    const UINT state = MF_BYCOMMAND | (Enabled ? MF_ENABLED : MF_GRAYED);
    if (PopupMenu1)
        EnableMenuItem(PopupMenu1, IDM_Pop_Verify, state);
    if (Handle)
        EnableMenuItem(GetSystemMenu(Handle, FALSE), IDM_VERIFY, state);
}
