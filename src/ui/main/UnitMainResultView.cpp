// The commands on the result view: find, copy, save, clear, the view's context menu and Exit.

#include "UnitMain.h"

#include <commdlg.h>
#include <richedit.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ChecksumWriter.h"
#include "Clipboard.h"
#include "FileDialogs.h"
#include "PlatformError.h"
#include "ScopedHandle.h"
#include "Texts.h"
#include "WholeFile.h"

namespace {

using Texts::NoMatchText;
constexpr const wchar_t* NoMatchCaption = Texts::HintCaption;
using Texts::SaveDefaultName;
constexpr wchar_t SaveDefaultExt[] = L"txt";
constexpr DWORD SaveNameChars = 32768;
constexpr const wchar_t* NothingToSaveCaption = Texts::HintCaption;

std::string ToMultiByte(UINT CodePage, DWORD Flags, const std::wstring& Text, BOOL* UsedDefault) {
    if (Text.empty())
        return {};
    const int length = static_cast<int>(Text.size());
    int n = WideCharToMultiByte(CodePage, Flags, Text.data(), length, nullptr, 0, nullptr, UsedDefault);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CodePage, Flags, Text.data(), length, out.data(), n, nullptr, UsedDefault);
    return out;
}

// The saved file's bytes: the system's ANSI code page when it holds every character, as a saved
// text always was. Otherwise, on purpose, UTF-8 with a byte order mark instead: in the ANSI code
// page a name it cannot hold would be saved as question marks, a name of no existing file.
std::string EncodeSavedText(const std::wstring& Text) {
    if (Text.empty())
        return {};
    const UINT acp = GetACP();
    if (acp == CP_UTF8)
        return ToMultiByte(CP_UTF8, 0, Text, nullptr);
    BOOL usedDefault = FALSE;
    std::string ansi = ToMultiByte(acp, WC_NO_BEST_FIT_CHARS, Text, &usedDefault);
    if (!ansi.empty() && !usedDefault)
        return ansi;
    return "\xEF\xBB\xBF" + ToMultiByte(CP_UTF8, 0, Text, nullptr);
}

// True when the last name of Path has an extension.
bool HasExtension(const std::wstring& Path) {
    const size_t name = Path.find_last_of(L"\\/:");
    const size_t dot = Path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    return name == std::wstring::npos ? dot > 0 : dot > name + 1;
}

// The text of the view's line list: every line followed by CR LF, the last one too.
std::wstring LinesText(const std::wstring& Text) {
    if (Text.empty() || (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, L"\r\n") == 0))
        return Text;
    return Text + L"\r\n";
}

} // namespace

void TFormMain::Btn_ComTextClick() {
    jobs_.FlushResults();
    TResultViewControl& view = controls_.RichEdit1;
    const std::wstring search = controls_.Ed_ComText.Text();
    const LONG position = view.Find(search);
    if (position < 0) {
        TModalScope modal(*this);
        MessageBoxW(view.Handle(), NoMatchText, NoMatchCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    view.Select(CHARRANGE{position, position + static_cast<LONG>(search.size())});
    view.Focus();
}

void TFormMain::Btn_ClearClick() {
    jobs_.FlushResults();
    // The empty view stays left-aligned, so the next job's blocks start at its top left.
    controls_.RichEdit1.Reset(L"", PFA_LEFT);
    jobs_.ClearRecords();
    controls_.Btn_Clear.SetEnabled(false);
    controls_.Btn_Copy.SetEnabled(false);
    controls_.Btn_Save.SetEnabled(false);
}

void TFormMain::Btn_CopyClick() {
    SetClipboardText(handle_, LinesText(ResultText()));
}

void TFormMain::Btn_SaveClick() {
    std::vector<wchar_t> name(SaveNameChars, L'\0');
    const std::wstring proposed = SaveFileName.empty() ? SaveDefaultName : SaveFileName;
    std::copy_n(proposed.begin(), std::min<size_t>(proposed.size(), name.size() - 1), name.begin());

    jobs_.FlushResults();
    // The text filter stays first and the default; a checksum format is offered only when some
    // finished file has its digest.
    const std::vector<TChecksumFormat> formats = AvailableChecksumFormats(jobs_.Records());
    const std::wstring filter = SaveDialogFilter(formats);
    OPENFILENAMEW ofn =
        DescribeFileDialog(handle_, filter.c_str(), name,
                           OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOCHANGEDIR);
    ofn.lpstrDefExt = SaveDefaultExt;
    DWORD error = 0;
    bool confirmed = false;
    {
        TModalScope modal(*this);
        confirmed = dialogs_.Save(ofn, error);
    }
    if (!confirmed || Closing())
        return;
    SaveFileName = name.data();
    const std::optional<TChecksumFormat> format = FormatOfFilterIndex(formats, ofn.nFilterIndex);
    if (!format) {
        WriteWholeFile(SaveFileName, EncodeSavedText(LinesText(ResultText())), saveIo_);
        return;
    }
    const TDigestInfo& info = AlgorithmInfo(*format);
    if (!HasExtension(SaveFileName))
        SaveFileName += std::wstring(L".") + info.Extension;
    const TChecksumText text = WriteChecksumText(jobs_.Records(), *format, SaveFileName);
    if (text.Files == 0) {
        const std::wstring message = Texts::NothingToSaveText(info.FilterName);
        TModalScope modal(*this);
        MessageBoxW(handle_, message.c_str(), NothingToSaveCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    WriteWholeFile(SaveFileName, text.Bytes, saveIo_);
}

void TFormMain::Btn_ExitClick() {
    // Posted, so the window is not destroyed under the button's own click handling.
    PostMessageW(handle_, WM_CLOSE, 0, 0);
}

void TFormMain::RichEdit1ContextPopup(POINT ScreenPos) {
    // A disabled view shows the start-up hint: no menu before the first job.
    const HMENU menu = PopupMenu1.Get();
    if (!menu || !controls_.RichEdit1.Enabled())
        return;
    jobs_.FlushResults();
    const UINT selectionState = controls_.RichEdit1.SelectedText().empty() ? MF_GRAYED : MF_ENABLED;
    EnableMenuItem(menu, IDM_Pop_Copy, MF_BYCOMMAND | selectionState);
    EnableMenuItem(menu, IDM_Pop_Clear, MF_BYCOMMAND | selectionState);
    EnableMenuItem(menu, IDM_Pop_All, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, IDM_Pop_Verify, MF_BYCOMMAND | (JobRunning() ? MF_GRAYED : MF_ENABLED));
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, ScreenPos.x, ScreenPos.y, 0, handle_, nullptr);
}

void TFormMain::Pop_CopyClick() {
    jobs_.FlushResults();
    controls_.RichEdit1.CopySelection();
}

void TFormMain::Pop_ClearClick() {
    jobs_.FlushResults();
    TResultViewControl& view = controls_.RichEdit1;
    const CHARRANGE selection = view.Selection();
    if (selection.cpMax <= selection.cpMin)
        return;
    // The records follow the view, so that a checksum file saved later lists only what it shows.
    // The view holds no CR of its own: each CR LF of its text is one break.
    std::wstring before = view.AllText();
    before.erase(std::remove(before.begin(), before.end(), L'\r'), before.end());
    view.DeleteSelection();
    jobs_.ViewErased(static_cast<size_t>(selection.cpMin), static_cast<size_t>(selection.cpMax), before);
}

void TFormMain::Pop_AllClick() {
    jobs_.FlushResults();
    controls_.RichEdit1.Select(CHARRANGE{0, -1});
}
