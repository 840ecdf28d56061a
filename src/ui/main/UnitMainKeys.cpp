// The key dialog: its design (a dialog template made from one table, so the dialog scales with
// the system's dialog font like any resource dialog), the list of stored keys, import and delete.
// Every change is written to the store before the list shows it: what the list shows is what a
// signature check will find.
#include "UnitMainKeys.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "KeyStore.h"
#include "PlatformError.h"
#include "ScopedHandle.h"
#include "SignatureLimits.h"
#include "TextCodec.h"
#include "Texts.h"
#include "TrustedKeysFile.h"
#include "UnitMain.h"
#include "VisibleName.h"

namespace {

// --- The design, in dialog units ------------------------------------------------------------------

struct TDialogItem {
    const wchar_t* Class;
    int Id;
    DWORD Style;
    short X, Y, Width, Height;
    const wchar_t* Caption;
};

constexpr short DialogWidth = 520, DialogHeight = 206;
constexpr DWORD ButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const TDialogItem KeysDialogItems[] = {
    {WC_LISTVIEWW, IDC_KeysList, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 7, 7,
     506, 171, L""},
    {WC_BUTTONW, IDC_KeysImport, ButtonStyle | BS_PUSHBUTTON, 7, 184, 64, 15, Texts::KeysImportButton},
    {WC_BUTTONW, IDC_KeysDelete, ButtonStyle | WS_DISABLED | BS_PUSHBUTTON, 76, 184, 56, 15, Texts::KeysDeleteButton},
    // Enter closes too: the close button is the default one.
    {WC_BUTTONW, IDCANCEL, ButtonStyle | BS_DEFPUSHBUTTON, 457, 184, 56, 15, Texts::KeysCloseButton},
};
// The columns' widths in dialog units, in the order of Texts::KeysColumns; together they fill
// the list beside its vertical scroll bar. The fingerprint's column grows to show the longest
// one whole (a v6 key's 64 digits): a fingerprint is there to be compared digit by digit.
constexpr short ColumnWidths[] = {130, 180, 62, 46, 46, 36};
constexpr int FingerprintColumn = 1;
static_assert(std::size(ColumnWidths) == std::size(Texts::KeysColumns));
constexpr WORD DialogFontPoints = 9;

// A DLGTEMPLATEEX with its items, as DialogBoxIndirectParamW takes it: WORDs, each item starting
// on a DWORD boundary.
class TDialogTemplate {
public:
    TDialogTemplate(const wchar_t* Caption, const TDialogItem* Items, size_t Count) {
        Word(1);      // dlgVer
        Word(0xFFFF); // signature: the extended form
        Dword(0);     // helpID
        Dword(0);     // exStyle
        Dword(DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        Word(static_cast<WORD>(Count));
        for (short value : {short{0}, short{0}, DialogWidth, DialogHeight})
            Word(static_cast<WORD>(value));
        Word(0); // no menu
        Word(0); // the standard dialog class
        Text(Caption);
        Word(DialogFontPoints);
        Word(FW_NORMAL);
        Word(MAKEWORD(FALSE, DEFAULT_CHARSET)); // italic, charset
        Text(L"MS Shell Dlg");
        for (size_t i = 0; i < Count; ++i) {
            const TDialogItem& item = Items[i];
            if (words_.size() % 2 != 0)
                Word(0);
            Dword(0); // helpID
            Dword(0); // exStyle
            Dword(item.Style);
            for (short value : {item.X, item.Y, item.Width, item.Height})
                Word(static_cast<WORD>(value));
            Dword(static_cast<DWORD>(item.Id));
            Text(item.Class);
            Text(item.Caption);
            Word(0); // no creation data
        }
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Word(WORD Value) { words_.push_back(Value); }
    void Dword(DWORD Value) {
        Word(LOWORD(Value));
        Word(HIWORD(Value));
    }
    void Text(const wchar_t* Value) {
        for (; *Value != L'\0'; ++Value)
            Word(static_cast<WORD>(*Value));
        Word(0);
    }

    std::vector<WORD> words_; // a vector's storage is aligned for any DWORD in it
};

// --- What a row shows -----------------------------------------------------------------------------

// Text from a key file: UTF-8 as OpenPGP prescribes, else each byte as Latin-1; control
// characters written out, so that no user id can pass for another row or the dialog's own text.
std::wstring Shown(const std::string& Text) {
    const std::optional<std::wstring> text = FromUtf8(Text);
    return VisibleName(text ? *text : std::wstring(Text.begin(), Text.end()));
}

// "YYYY-MM-DD" (UTC) of seconds since 1970.
std::wstring DateText(int64_t Seconds) {
    using namespace std::chrono;
    const year_month_day date{floor<days>(sys_seconds{seconds{Seconds}})};
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::wstring StateText(TKeyState State) {
    switch (State) {
    case TKeyState::Valid: return Texts::KeyStateValid;
    case TKeyState::Expired: return Texts::KeyStateExpired;
    case TKeyState::Revoked: return Texts::KeyStateRevoked;
    }
    return std::wstring();
}

// The row's texts in the order of the columns.
std::vector<std::wstring> RowTexts(const TKeyRow& Row) {
    return {Shown(Row.UserId),
            Shown(Row.Fingerprint),
            Shown(Row.Algorithm),
            Row.Created != 0 ? DateText(Row.Created) : std::wstring(Texts::KeyNoDate),
            Row.Expires != 0 ? DateText(Row.Expires) : std::wstring(Texts::KeyNeverExpires),
            StateText(Row.State)};
}

// The keys one a paragraph, for the import and delete questions.
std::wstring KeyList(const std::vector<TKeyRow>& Rows) {
    std::wstring text;
    for (const TKeyRow& row : Rows)
        text += L"\n\n" + Texts::KeyDescription(Shown(row.UserId), Shown(row.Fingerprint), Shown(row.Algorithm));
    return text;
}

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// --- Reading a key file ---------------------------------------------------------------------------

// The file's bytes, but no more than Limit + 1 of them: a file that holds more is too large
// whatever the rest says. Throws EPlatformError when the file cannot be opened or read.
std::string ReadKeyFileBytes(const std::wstring& Path, size_t Limit) {
    TFileHandle file(CreateFileW(ExtendedLengthPath(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        throw EPlatformError::FromCode(Texts::KeyFileOpenFailedText(Path), GetLastError());
    std::string bytes(Limit + 1, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read, nullptr))
            throw EPlatformError::FromCode(Texts::KeyFileReadFailedText(Path), GetLastError());
        if (read == 0)
            break;
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

std::wstring KeyFileProblem(TKeyFileStatus Status) {
    switch (Status) {
    case TKeyFileStatus::NoKeys: return Texts::KeyFileHasNoKeys;
    case TKeyFileStatus::Unsupported: return Texts::KeyFileUnsupported;
    case TKeyFileStatus::TooLarge: return Texts::KeyFileTooLarge(std::to_wstring(MaxKeyFileSize >> 20) + L" MiB");
    case TKeyFileStatus::Malformed:
    case TKeyFileStatus::Ok: break;
    }
    return Texts::KeyFileMalformed;
}

// --- The dialog -----------------------------------------------------------------------------------

class TKeysDialog {
public:
    TKeysDialog(std::wstring StorePath, TKeyRing Keys, const TFileDialogs& Dialogs)
        : path_(std::move(StorePath)), keys_(std::move(Keys)), dialogs_(Dialogs) {}

    void Run(HWND Owner) {
        const TDialogTemplate design(Texts::KeysCaption, KeysDialogItems, std::size(KeysDialogItems));
        if (DialogBoxIndirectParamW(GetModuleHandleW(nullptr), design.Get(), Owner, &TKeysDialog::Proc,
                                    reinterpret_cast<LPARAM>(this)) == -1)
            throw EPlatformError::FromCode(Texts::KeysDialogFailed, GetLastError());
    }

private:
    static INT_PTR CALLBACK Proc(HWND Dialog, UINT Msg, WPARAM WParam, LPARAM LParam) {
        if (Msg == WM_INITDIALOG)
            SetWindowLongPtrW(Dialog, DWLP_USER, LParam);
        auto* self = reinterpret_cast<TKeysDialog*>(GetWindowLongPtrW(Dialog, DWLP_USER));
        if (self == nullptr)
            return FALSE;
        // Nothing thrown may cross the dialog manager: an error is the dialog's message box.
        try {
            return self->Handle(Dialog, Msg, WParam, LParam);
        } catch (...) {
            self->ShowError(ExceptionText(std::current_exception()));
            return TRUE;
        }
    }

    INT_PTR Handle(HWND Dialog, UINT Msg, WPARAM WParam, LPARAM LParam) {
        switch (Msg) {
        case WM_INITDIALOG:
            dialog_ = Dialog;
            list_ = GetDlgItem(Dialog, IDC_KeysList);
            SetUpList();
            ShowKeys();
            return TRUE;
        case WM_COMMAND:
            OnCommand(LOWORD(WParam));
            return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(LParam);
            if (header->idFrom == IDC_KeysList && header->code == LVN_ITEMCHANGED)
                EnableWindow(GetDlgItem(dialog_, IDC_KeysDelete), SelectedRows().empty() ? FALSE : TRUE);
            return FALSE;
        }
        default:
            return FALSE;
        }
    }

    void OnCommand(int Id) {
        switch (Id) {
        case IDC_KeysImport: ImportClick(); break;
        case IDC_KeysDelete: DeleteClick(); break;
        case IDCANCEL: EndDialog(dialog_, IDCANCEL); break;
        default: break;
        }
    }

    void SetUpList() {
        ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
        for (size_t i = 0; i < std::size(ColumnWidths); ++i) {
            RECT width{0, 0, ColumnWidths[i], 0};
            MapDialogRect(dialog_, &width);
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = const_cast<wchar_t*>(Texts::KeysColumns[i]);
            column.cx = width.right;
            ListView_InsertColumn(list_, static_cast<int>(i), &column);
        }
    }

    // The list shows keys_ in store order: row i is key i as RemoveKeyAt counts.
    void ShowKeys() {
        ListView_DeleteAllItems(list_);
        const std::vector<TKeyRow> rows = DescribeKeys(keys_, Now());
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::vector<std::wstring> texts = RowTexts(rows[r]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(r);
            item.pszText = const_cast<wchar_t*>(texts[0].c_str());
            const int row = ListView_InsertItem(list_, &item);
            for (size_t c = 1; c < texts.size(); ++c)
                ListView_SetItemText(list_, row, static_cast<int>(c), const_cast<wchar_t*>(texts[c].c_str()));
        }
        ListView_SetColumnWidth(list_, FingerprintColumn, LVSCW_AUTOSIZE);
        RECT least{0, 0, ColumnWidths[FingerprintColumn], 0};
        MapDialogRect(dialog_, &least);
        if (ListView_GetColumnWidth(list_, FingerprintColumn) < least.right)
            ListView_SetColumnWidth(list_, FingerprintColumn, least.right);
        // What the fingerprint took beyond the design comes off the user id's column, down to
        // half of it, so that the list needs no horizontal scroll bar while it can do without.
        RECT client{};
        GetClientRect(list_, &client);
        int total = 0;
        for (size_t c = 0; c < std::size(ColumnWidths); ++c)
            total += ListView_GetColumnWidth(list_, static_cast<int>(c));
        const int excess = total - (client.right - GetSystemMetrics(SM_CXVSCROLL));
        const int userIdWidth = ListView_GetColumnWidth(list_, 0);
        if (excess > 0)
            ListView_SetColumnWidth(list_, 0, std::max(userIdWidth - excess, userIdWidth / 2));
        EnableWindow(GetDlgItem(dialog_, IDC_KeysDelete), FALSE);
    }

    std::vector<size_t> SelectedRows() const {
        std::vector<size_t> rows;
        for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
             row = ListView_GetNextItem(list_, row, LVNI_SELECTED))
            rows.push_back(static_cast<size_t>(row));
        return rows;
    }

    void ImportClick() {
        std::wstring filter;
        for (const wchar_t* text :
             {Texts::KeyFilesFilterName, Texts::KeyFilesPatterns, Texts::AllFilesFilterName, L"*.*"}) {
            filter += text;
            filter.push_back(L'\0');
        }
        filter.push_back(L'\0');
        std::vector<wchar_t> name(MAX_PATH * 4, L'\0');
        OPENFILENAMEW ofn = DescribeFileDialog(dialog_, filter.c_str(), name,
                                               OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                                                   OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOCHANGEDIR);
        DWORD error = 0;
        if (!dialogs_.Open(ofn, error)) {
            ThrowIfDialogFailed(error);
            return;
        }
        const std::wstring path = name.data();
        TKeyRing found;
        const TKeyFileStatus status = ReadPublicKeyFile(ReadKeyFileBytes(path, MaxKeyFileSize), found);
        if (status != TKeyFileStatus::Ok) {
            ShowError(Texts::KeyImportFailedText(path, KeyFileProblem(status)));
            return;
        }
        const std::wstring question = Texts::ImportKeysQuestion + KeyList(DescribeKeys(found, Now()));
        if (MessageBoxW(dialog_, question.c_str(), Texts::KeysCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
            IDYES)
            return;
        TKeyRing merged = keys_;
        MergeKeys(merged, found);
        Store(std::move(merged));
    }

    void DeleteClick() {
        const std::vector<size_t> selected = SelectedRows();
        if (selected.empty())
            return;
        const std::vector<TKeyRow> rows = DescribeKeys(keys_, Now());
        std::vector<TKeyRow> chosen;
        for (size_t row : selected)
            chosen.push_back(rows[row]);
        const std::wstring question = Texts::DeleteKeysQuestion + KeyList(chosen);
        if (MessageBoxW(dialog_, question.c_str(), Texts::KeysCaption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
            IDYES)
            return;
        TKeyRing kept = keys_;
        // From the last row back, so that the rows still to go keep their indexes.
        for (auto row = selected.rbegin(); row != selected.rend(); ++row)
            RemoveKeyAt(kept, *row);
        Store(std::move(kept));
    }

    // Writes Keys to the store and shows them; when the write fails the store and the list stay
    // as they were and the error is shown.
    void Store(TKeyRing Keys) {
        try {
            SaveTrustedKeys(path_, Keys);
        } catch (...) {
            ShowError(ExceptionText(std::current_exception()));
            return;
        }
        keys_ = std::move(Keys);
        ShowKeys();
    }

    void ShowError(const std::wstring& Text) {
        MessageBoxW(dialog_, Text.c_str(), Texts::ErrorCaption, MB_OK | MB_ICONERROR);
    }

    const std::wstring path_;
    TKeyRing keys_; // what the store holds
    const TFileDialogs& dialogs_;
    HWND dialog_ = nullptr;
    HWND list_ = nullptr;
};

} // namespace

void RunKeysDialog(HWND Owner, const std::wstring& StorePath, const TFileDialogs& Dialogs) {
    TKeyRing keys = LoadTrustedKeys(StorePath);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    TKeysDialog(StorePath, std::move(keys), Dialogs).Run(Owner);
}

void TFormMain::ManageKeysClick() {
    if (Closing())
        return;
    const std::wstring store = TrustedKeysFile();
    TModalScope modal(*this);
    if (store.empty()) {
        MessageBoxW(handle_, Texts::NoKeyStoreText, Texts::ErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    RunKeysDialog(handle_, store, dialogs_);
}
