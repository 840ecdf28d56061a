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
#include "ResultView.h"
#include "ScopedHandle.h"
#include "UnitMainDesign.h"
#include "WholeFile.h"

namespace {

constexpr wchar_t NoMatchText[] = L"没有匹配的值！";
constexpr wchar_t NoMatchCaption[] = L"提示";
constexpr wchar_t SaveDefaultName[] = L"Hash校验结果";
constexpr wchar_t SaveDefaultExt[] = L"txt";
constexpr DWORD SaveNameChars = 32768;
// The code page number of UTF-16 LE, the text the view is asked about.
constexpr UINT CodePageUtf16 = 1200;
constexpr wchar_t NothingToSaveCaption[] = L"提示";

std::wstring WindowText(HWND Wnd) {
    int n = GetWindowTextLengthW(Wnd);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    s.resize(static_cast<size_t>(GetWindowTextW(Wnd, s.data(), n + 1)));
    return s;
}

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

CHARRANGE Selection(HWND RichEdit) {
    CHARRANGE range{};
    SendMessageW(RichEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

std::wstring SelectedText(HWND RichEdit) {
    const CHARRANGE range = Selection(RichEdit);
    if (range.cpMax <= range.cpMin)
        return {};
    std::wstring text(static_cast<size_t>(range.cpMax - range.cpMin) + 1, L'\0');
    const LRESULT n = SendMessageW(RichEdit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
    return text;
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

std::wstring TFormMain::ResultText() {
    FlushResults();
    return ResultViewText(RichEdit1);
}

void TFormMain::Btn_ComTextClick() {
    FlushResults();
    const std::wstring search = WindowText(Ed_ComText);
    GETTEXTLENGTHEX lengthQuery{GTL_NUMCHARS | GTL_PRECISE, CodePageUtf16};
    const auto length =
        static_cast<LONG>(SendMessageW(RichEdit1, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0));
    // The view would report an empty text as found at the start; it is no match here.
    LONG position = -1;
    if (!search.empty()) {
        FINDTEXTW find{};
        find.chrg = CHARRANGE{0, length};
        find.lpstrText = search.c_str();
        // Forward only: without FR_MATCHCASE and FR_WHOLEWORD the view ignores case.
        position = static_cast<LONG>(SendMessageW(RichEdit1, EM_FINDTEXTW, FR_DOWN, reinterpret_cast<LPARAM>(&find)));
    }
    if (position < 0) {
        TModalScope modal(*this);
        MessageBoxW(RichEdit1, NoMatchText, NoMatchCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CHARRANGE found{position, position + static_cast<LONG>(search.size())};
    SendMessageW(RichEdit1, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&found));
    SetFocus(RichEdit1);
}

void TFormMain::Btn_ClearClick() {
    FlushResults();
    SetWindowTextW(RichEdit1, L"");
    FileRecords.clear();
    // The empty view stays left-aligned, so the next job's blocks start at its top left.
    ResultViewSetAlignment(RichEdit1, PFA_LEFT);
    EnableWindow(Btn_Clear, FALSE);
    EnableWindow(Btn_Copy, FALSE);
    EnableWindow(Btn_Save, FALSE);
}

void TFormMain::Btn_CopyClick() {
    SetClipboardText(Handle, LinesText(ResultText()));
}

void TFormMain::Btn_SaveClick() {
    std::vector<wchar_t> name(SaveNameChars, L'\0');
    const std::wstring proposed = SaveFileName.empty() ? SaveDefaultName : SaveFileName;
    std::copy_n(proposed.begin(), std::min<size_t>(proposed.size(), name.size() - 1), name.begin());

    FlushResults();
    // The text filter stays first and the default; a checksum format is offered only when some
    // finished file has its digest.
    const std::vector<TChecksumFormat> formats = AvailableChecksumFormats(FileRecords);
    const std::wstring filter = SaveDialogFilter(formats);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Handle;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = SaveNameChars;
    ofn.lpstrDefExt = SaveDefaultExt;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOCHANGEDIR;
    DWORD error = 0;
    bool confirmed = false;
    {
        TModalScope modal(*this);
        confirmed = Dialogs.Save(ofn, error);
    }
    if (!confirmed || Closing())
        return;
    SaveFileName = name.data();
    const std::optional<TChecksumFormat> format = FormatOfFilterIndex(formats, ofn.nFilterIndex);
    if (!format) {
        WriteWholeFile(SaveFileName, EncodeSavedText(LinesText(ResultText())), SaveIo);
        return;
    }
    const TDigestInfo& info = AlgorithmInfo(*format);
    if (!HasExtension(SaveFileName))
        SaveFileName += std::wstring(L".") + info.Extension;
    const TChecksumText text = WriteChecksumText(FileRecords, *format, SaveFileName);
    if (text.Files == 0) {
        const std::wstring message = std::wstring(L"结果中没有可保存为\u201c") + info.FilterName + L"\u201d的校验值。";
        TModalScope modal(*this);
        MessageBoxW(Handle, message.c_str(), NothingToSaveCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    WriteWholeFile(SaveFileName, text.Bytes, SaveIo);
}

void TFormMain::Btn_ExitClick() {
    // Posted, so the window is not destroyed under the button's own click handling.
    PostMessageW(Handle, WM_CLOSE, 0, 0);
}

void TFormMain::RichEdit1ContextPopup(POINT ScreenPos) {
    // A disabled view shows the start-up hint: no menu before the first job.
    if (!PopupMenu1 || !IsWindowEnabled(RichEdit1))
        return;
    FlushResults();
    const UINT selectionState = SelectedText(RichEdit1).empty() ? MF_GRAYED : MF_ENABLED;
    EnableMenuItem(PopupMenu1, IDM_Pop_Copy, MF_BYCOMMAND | selectionState);
    EnableMenuItem(PopupMenu1, IDM_Pop_Clear, MF_BYCOMMAND | selectionState);
    EnableMenuItem(PopupMenu1, IDM_Pop_All, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(PopupMenu1, IDM_Pop_Verify, MF_BYCOMMAND | (JobRunning() ? MF_GRAYED : MF_ENABLED));
    TrackPopupMenu(PopupMenu1, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, ScreenPos.x, ScreenPos.y, 0, Handle,
                   nullptr);
}

void TFormMain::Pop_CopyClick() {
    FlushResults();
    SendMessageW(RichEdit1, WM_COPY, 0, 0);
}

void TFormMain::Pop_ClearClick() {
    FlushResults();
    SendMessageW(RichEdit1, EM_SETREADONLY, FALSE, 0);
    SendMessageW(RichEdit1, WM_CLEAR, 0, 0);
    SendMessageW(RichEdit1, EM_SETREADONLY, TRUE, 0);
}

void TFormMain::Pop_AllClick() {
    FlushResults();
    CHARRANGE all{0, -1};
    SendMessageW(RichEdit1, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
}
