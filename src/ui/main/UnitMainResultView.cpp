// The commands on the result view: find, copy, save, clear, the view's context menu and Exit.

#include "UnitMain.h"

#include <commdlg.h>
#include <richedit.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChecksumWriter.h"
#include "Clipboard.h"
#include "FileDialogs.h"
#include "PlatformError.h"
#include "ResultView.h"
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

// The view's text as the line list has it, in pieces: every line followed by CR LF, the last
// one too. Visit(Piece, Length) is called while it returns true.
void VisitLinesText(HWND View, const std::function<bool(const wchar_t*, size_t)>& Visit) {
    wchar_t last = L'\n';
    bool goOn = true;
    ResultViewVisitText(View, [&](const wchar_t* Piece, size_t Length) {
        if (Length)
            last = Piece[Length - 1];
        return goOn = Visit(Piece, Length);
    });
    if (goOn && last != L'\n')
        Visit(L"\r\n", 2);
}

// Converts the view's lines text piece by piece, handing each piece's bytes to Sink, which
// returns false to stop; false when a piece could not be converted. A surrogate pair cut between
// two pieces is converted whole.
bool EncodeLinesText(HWND View, UINT CodePage, DWORD Flags, BOOL* UsedDefault,
                     const std::function<bool(const char*, size_t)>& Sink) {
    std::wstring piece;
    std::string bytes;
    bool converted = true;
    auto convert = [&](bool Last) {
        size_t n = piece.size();
        if (!Last && n && IS_HIGH_SURROGATE(piece[n - 1]))
            --n; // goes with the next piece
        if (n == 0)
            return true;
        const int length = static_cast<int>(n);
        const int size = WideCharToMultiByte(CodePage, Flags, piece.data(), length, nullptr, 0, nullptr, UsedDefault);
        if (size <= 0) {
            converted = false;
            return false;
        }
        bytes.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CodePage, Flags, piece.data(), length, bytes.data(), size, nullptr, UsedDefault);
        piece.erase(0, n);
        return Sink(bytes.data(), bytes.size());
    };
    bool goOn = true;
    VisitLinesText(View, [&](const wchar_t* Piece, size_t Length) {
        piece.append(Piece, Length);
        return goOn = convert(false);
    });
    if (goOn)
        convert(true);
    return converted;
}

// The saved file's bytes: the system's ANSI code page when it holds every character, as a saved
// text always was. Otherwise, on purpose, UTF-8 with a byte order mark instead: in the ANSI code
// page a name it cannot hold would be saved as question marks, a name of no existing file. The
// view's text is converted in pieces, so that only the bytes are held whole.
std::string EncodeSavedText(HWND View) {
    std::string out;
    auto append = [&](const char* Bytes, size_t Length) {
        out.append(Bytes, Length);
        return true;
    };
    const UINT acp = GetACP();
    if (acp != CP_UTF8) {
        // A first pass only looks whether the code page holds every character.
        BOOL usedDefault = FALSE;
        const bool fits = EncodeLinesText(View, acp, WC_NO_BEST_FIT_CHARS, &usedDefault,
                                          [&](const char*, size_t) { return !usedDefault; }) &&
                          !usedDefault;
        if (fits) {
            EncodeLinesText(View, acp, WC_NO_BEST_FIT_CHARS, nullptr, append);
            return out;
        }
        out = "\xEF\xBB\xBF";
    }
    EncodeLinesText(View, CP_UTF8, 0, nullptr, append);
    // An empty view saves an empty file, without a byte order mark.
    return out.size() > 3 || acp == CP_UTF8 ? out : std::string();
}

// True when the last name of Path has an extension.
bool HasExtension(const std::wstring& Path) {
    const size_t name = Path.find_last_of(L"\\/:");
    const size_t dot = Path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    return name == std::wstring::npos ? dot > 0 : dot > name + 1;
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
    // The records go with the text.
    controls_.RichEdit1.Reset(L"", PFA_LEFT);
    controls_.Btn_Clear.SetEnabled(false);
    controls_.Btn_Copy.SetEnabled(false);
    controls_.Btn_Save.SetEnabled(false);
}

void TFormMain::Btn_CopyClick() {
    jobs_.FlushResults();
    // Counted first, then written straight into the clipboard's memory: no copy of a long text.
    const HWND view = controls_.RichEdit1.Handle();
    size_t length = 0;
    VisitLinesText(view, [&](const wchar_t*, size_t Length) {
        length += Length;
        return true;
    });
    SetClipboardText(handle_, length, [&](wchar_t* Out) {
        VisitLinesText(view, [&](const wchar_t* Piece, size_t Length) {
            Out = std::copy_n(Piece, Length, Out);
            return true;
        });
    });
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
    if (Closing())
        return;
    if (!confirmed) {
        ThrowIfDialogFailed(error);
        return;
    }
    SaveFileName = name.data();
    const std::optional<TChecksumFormat> format = FormatOfFilterIndex(formats, ofn.nFilterIndex);
    if (!format) {
        WriteWholeFile(SaveFileName, EncodeSavedText(controls_.RichEdit1.Handle()), saveIo_);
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
    // The view's records follow, so that a checksum file saved later lists only what it shows.
    controls_.RichEdit1.DeleteSelection();
}

void TFormMain::Pop_AllClick() {
    jobs_.FlushResults();
    controls_.RichEdit1.Select(CHARRANGE{0, -1});
}
