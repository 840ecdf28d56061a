// The verify command: the open dialog for a checksum file, then its verification as a job.
#include "UnitMain.h"

#include <commdlg.h>

#include <string>
#include <vector>

#include "DigestTable.h"
#include "FileDialogs.h"
#include "Texts.h"

namespace {

constexpr DWORD VerifyNameChars = 32768;

// Every digest's checksum files, SUMS files, detached signatures, all files: pairs of
// NUL-terminated texts closed by one more NUL, as the dialog takes them.
std::wstring VerifyFilter() {
    const std::wstring patterns = ChecksumFilePatterns();
    const std::wstring signatures = L"*.sig;*.asc;*.gpg;*.sign;*.minisig";
    std::wstring filter;
    for (const std::wstring& text :
         {Texts::ChecksumFilesFilterName(patterns), patterns, std::wstring(Texts::SumsFilterName),
          std::wstring(L"*SUMS;*CHECKSUM"), Texts::SignatureFilesFilterName(signatures), signatures,
          std::wstring(Texts::AllFilesFilterName), std::wstring(L"*.*")}) {
        filter += text;
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');
    return filter;
}

} // namespace

void TFormMain::VerifyChecksumFileClick() {
    // One job at a time: the command is not offered while one runs, and a late click is refused.
    if (JobRunning() || Closing() || !jobs_.HasList())
        return;
    std::vector<wchar_t> name(VerifyNameChars, L'\0');
    const std::wstring filter = VerifyFilter();
    OPENFILENAMEW ofn = DescribeFileDialog(handle_, filter.c_str(), name,
                                           OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING |
                                               OFN_EXPLORER | OFN_NOCHANGEDIR);
    DWORD error = 0;
    bool confirmed = false;
    {
        TModalScope modal(*this);
        confirmed = dialogs_.Open(ofn, error);
    }
    if (Closing())
        return;
    if (!confirmed) {
        ThrowIfDialogFailed(error);
        return;
    }
    // A job may have started meanwhile (a drop while the dialog was open).
    if (JobRunning() || !jobs_.HasList())
        return;
    jobs_.StartVerify(name.data());
}

void TFormMain::EnableVerifyCommand(bool Enabled) {
    const UINT state = MF_BYCOMMAND | (Enabled ? MF_ENABLED : MF_GRAYED);
    if (PopupMenu1.Valid())
        EnableMenuItem(PopupMenu1.Get(), IDM_Pop_Verify, state);
    if (handle_)
        EnableMenuItem(GetSystemMenu(handle_, FALSE), IDM_VERIFY, state);
}
