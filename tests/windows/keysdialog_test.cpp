// The key dialog of the real main window, opened from its system menu and driven as a user would:
// the open dialog is a stand-in that names a key file, message boxes are answered Yes or No by
// TMessageBoxCatcher, and the store is the settings sandbox's scratch application-data folder.
// The key files were made by gpg, minisign and signify (tests/fixtures/keys/make-keys.sh), and
// the expected fingerprints, key ids and days are the ones those programs printed (expected.txt).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "KeyStore.h"
#include "MainThread.h"
#include "Texts.h"
#include "UnitMainDesign.h"
#include "UnitMainKeys.h"
#include "support/TempDir.h"
#include "support/windows/DialogDriver.h"
#include "support/windows/FormHarness.h"
#include "support/windows/MessageBoxCatcher.h"
#include "support/windows/SettingsSandbox.h"

namespace {

// The fixture folder as the test program under Wine reaches it: the Unix root is drive Z:.
std::wstring FixturePath(const char* Name) {
    std::wstring path = L"Z:" + std::filesystem::path(VESKAR_KEY_FIXTURES).wstring() + L"/" +
                        std::filesystem::path(Name).wstring();
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::wstring Widen(const std::string& Utf8) {
    std::wstring text(Utf8.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()),
                                                        text.data(), static_cast<int>(text.size()))));
    return text;
}

// One row of the list as the dialog should show it.
struct TExpectedRow {
    std::wstring File;
    std::wstring UserId, Fingerprint, Algorithm, Created, Expires, State;
};

// "ABCD1234..." in groups of four, as the list shows OpenPGP fingerprints.
std::wstring Grouped(const std::wstring& Hex) {
    std::wstring out;
    for (size_t i = 0; i < Hex.size(); i += 4)
        out += (i > 0 ? L" " : L"") + Hex.substr(i, 4);
    return out;
}

// expected.txt's rows with what the fixture script made each key to be: its algorithm and state.
std::vector<TExpectedRow> ExpectedRows() {
    struct TDesign {
        const wchar_t* UserIdStart;
        const wchar_t* Algorithm;
        const wchar_t* State;
    } designs[] = {
        {L"Ada", L"Ed25519", Texts::KeyStateValid},         {L"Rex", L"RSA 3072", Texts::KeyStateValid},
        {L"Old", L"Ed25519", Texts::KeyStateExpired},       {L"Gone", L"ECDSA P-256", Texts::KeyStateRevoked},
        {L"minisign", L"minisign Ed25519", Texts::KeyStateValid}, {L"signify", L"signify Ed25519", Texts::KeyStateValid},
    };
    std::ifstream in(std::filesystem::path(FixturePath("expected.txt")));
    std::vector<TExpectedRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::wstring> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(Widen(field));
        if (fields.size() != 5)
            continue;
        TExpectedRow row;
        row.File = fields[0];
        const bool openPgp = fields[0] != L"minisign.pub" && fields[0] != L"signify.pub";
        row.Fingerprint = openPgp ? Grouped(fields[1]) : fields[1];
        row.Created = fields[2] == L"-" ? Texts::KeyNoDate : fields[2];
        row.Expires = fields[3] == L"never" ? Texts::KeyNeverExpires : fields[3];
        row.UserId = fields[4];
        for (const TDesign& design : designs)
            if (row.UserId.rfind(design.UserIdStart, 0) == 0) {
                row.Algorithm = design.Algorithm;
                row.State = design.State;
            }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::vector<std::wstring>> ListRows(HWND Dialog) {
    const HWND list = GetDlgItem(Dialog, IDC_KeysList);
    std::vector<std::vector<std::wstring>> rows;
    for (int r = 0; r < ListView_GetItemCount(list); ++r) {
        std::vector<std::wstring> row;
        for (int c = 0; c < static_cast<int>(std::size(Texts::KeysColumns)); ++c) {
            wchar_t text[512] = {};
            ListView_GetItemText(list, r, c, text, 512);
            row.push_back(text);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::wstring> AsColumns(const TExpectedRow& Row) {
    return {Row.UserId, Row.Fingerprint, Row.Algorithm, Row.Created, Row.Expires, Row.State};
}

void SelectRows(HWND Dialog, std::initializer_list<int> Rows) {
    const HWND list = GetDlgItem(Dialog, IDC_KeysList);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int row : Rows)
        ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
}

bool DeleteEnabled(HWND Dialog) {
    return IsWindowEnabled(GetDlgItem(Dialog, IDC_KeysDelete)) != FALSE;
}

std::string FileBytes(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KeysDialogTest : public ::testing::Test {
protected:
    TSettingsSandbox sandbox;
    std::unique_ptr<TFormMain> form;
    TMessageBoxCatcher boxes;
    std::vector<std::wstring> opened;  // the key files the stand-in open dialog names, in turn
    std::vector<std::wstring> filters; // the first filter entry of each open dialog shown
    std::vector<HWND> openOwners;

    void SetUp() override {
        form = sandbox.OpenForm();
        TFormMainProbe(*form).Dialogs().Open = [this](OPENFILENAMEW& Ofn, DWORD& Error) {
            Error = 0;
            filters.push_back(Ofn.lpstrFilter);
            openOwners.push_back(Ofn.hwndOwner);
            if (opened.empty())
                return false;
            const std::wstring name = opened.front();
            opened.erase(opened.begin());
            std::copy(name.begin(), name.end(), Ofn.lpstrFile);
            Ofn.lpstrFile[name.size()] = L'\0';
            return true;
        };
    }
    void TearDown() override { CloseForm(form); }

    std::filesystem::path StorePath() const { return sandbox.AppDataFolder() / L"Veskar" / L"keys.txt"; }

    // The fingerprints or key ids the store on disk holds, in store order.
    std::vector<std::wstring> StoredKeys() const {
        std::vector<std::wstring> ids;
        for (const TKeyRow& row : DescribeKeys(ParseKeyStore(FileBytes(StorePath())), 0))
            ids.push_back(Widen(row.Fingerprint));
        return ids;
    }

    // Opens the dialog from the system menu and runs Script in it; the dialog must come.
    void WithDialog(const std::function<void(HWND)>& Script) {
        TDialogDriver driver(Texts::KeysCaption, Script);
        SendMessageW(form->Handle(), WM_SYSCOMMAND, IDM_KEYS, 0);
        EXPECT_TRUE(driver.Ran()) << "the key dialog did not open";
    }

    // Imports File through the dialog answering the question with Answer; the one question box's
    // text must name every key the file holds.
    void Import(HWND Dialog, const std::wstring& File, int Answer, const std::vector<TExpectedRow>& Keys) {
        boxes.Clear();
        boxes.Answer(Answer);
        opened = {FixturePath(std::string(File.begin(), File.end()).c_str())};
        ClickDialogButton(Dialog, IDC_KeysImport);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const TCaughtBox& box = boxes.Boxes()[0];
        EXPECT_EQ(box.Owner, Dialog);
        EXPECT_EQ(box.Caption, Texts::KeysCaption);
        EXPECT_EQ(box.Text.rfind(Texts::ImportKeysQuestion, 0), 0u) << box.Text;
        EXPECT_EQ((std::vector<int>{IDYES, IDNO}), box.Buttons);
        for (const TExpectedRow& key : Keys) {
            EXPECT_NE(box.Text.find(key.UserId), std::wstring::npos) << box.Text;
            EXPECT_NE(box.Text.find(key.Fingerprint), std::wstring::npos) << box.Text;
        }
        boxes.Clear();
    }
};

std::vector<TExpectedRow> RowsOf(const std::vector<TExpectedRow>& All, const wchar_t* File) {
    std::vector<TExpectedRow> rows;
    std::copy_if(All.begin(), All.end(), std::back_inserter(rows), [&](const TExpectedRow& R) { return R.File == File; });
    return rows;
}

// --- The dialog as it opens -----------------------------------------------------------------------

TEST_F(KeysDialogTest, OpensOverTheWindowWithItsColumnsButtonsAndFilter) {
    WithDialog([&](HWND Dialog) {
        EXPECT_EQ(GetWindow(Dialog, GW_OWNER), form->Handle());
        const HWND list = GetDlgItem(Dialog, IDC_KeysList);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
        EXPECT_NE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT, 0u);
        const HWND header = ListView_GetHeader(list);
        ASSERT_EQ(Header_GetItemCount(header), static_cast<int>(std::size(Texts::KeysColumns)));
        for (int c = 0; c < Header_GetItemCount(header); ++c) {
            wchar_t text[64] = {};
            HDITEMW item{};
            item.mask = HDI_TEXT;
            item.pszText = text;
            item.cchTextMax = 64;
            Header_GetItem(header, c, &item);
            EXPECT_STREQ(text, Texts::KeysColumns[c]);
        }
        EXPECT_EQ(ListView_GetItemCount(list), 0);
        EXPECT_EQ(ControlText(GetDlgItem(Dialog, IDC_KeysImport)), Texts::KeysImportButton);
        EXPECT_EQ(ControlText(GetDlgItem(Dialog, IDC_KeysDelete)), Texts::KeysDeleteButton);
        EXPECT_EQ(ControlText(GetDlgItem(Dialog, IDCANCEL)), Texts::KeysCloseButton);
        EXPECT_FALSE(DeleteEnabled(Dialog));

        // Cancelled: nothing asked, nothing stored.
        ClickDialogButton(Dialog, IDC_KeysImport);
        ASSERT_EQ(filters.size(), 1u);
        EXPECT_EQ(filters[0], Texts::KeyFilesFilterName);
        EXPECT_EQ(openOwners[0], Dialog);
        EXPECT_TRUE(boxes.Boxes().empty());
    });
    EXPECT_EQ(FileBytes(StorePath()), "<none>");
}

// A close request while the dialog is open waits for it, as for the window's other dialogs.
TEST_F(KeysDialogTest, CloseRequestWaitsForTheDialog) {
    WithDialog([&](HWND Dialog) {
        SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
        EXPECT_NE(form->Handle(), nullptr);
        EXPECT_TRUE(IsWindow(Dialog));
    });
    ProcessMessages();
    EXPECT_EQ(form->Handle(), nullptr) << "the window closes once the dialog has ended";
}

// --- Import ---------------------------------------------------------------------------------------

// Every kind of key file, one after the other: each file's keys join the list with their
// fingerprint, algorithm, days and state, and the store holds them; the next opening of the
// dialog reads them back from the store.
TEST_F(KeysDialogTest, ImportsEveryKindOfKeyFileAndKeepsItInTheStore) {
    const std::vector<TExpectedRow> all = ExpectedRows();
    ASSERT_EQ(all.size(), 6u) << "expected.txt";
    std::vector<std::vector<std::wstring>> shown;
    WithDialog([&](HWND Dialog) {
        for (const wchar_t* file : {L"keys.asc", L"expired.gpg", L"revoked.asc", L"minisign.pub", L"signify.pub"}) {
            SCOPED_TRACE(file);
            const std::vector<TExpectedRow> keys = RowsOf(all, file);
            Import(Dialog, file, IDYES, keys);
            for (const TExpectedRow& key : keys)
                shown.push_back(AsColumns(key));
            EXPECT_EQ(ListRows(Dialog), shown);
            std::vector<std::wstring> ids;
            for (const std::vector<std::wstring>& row : shown)
                ids.push_back(row[1]);
            EXPECT_EQ(StoredKeys(), ids);
        }
        // Every fingerprint is shown whole, to be compared digit by digit.
        const HWND list = GetDlgItem(Dialog, IDC_KeysList);
        for (const std::vector<std::wstring>& row : shown)
            EXPECT_GT(ListView_GetColumnWidth(list, 1), ListView_GetStringWidth(list, row[1].c_str())) << row[1];
        // The same file again replaces its keys: no row twice.
        Import(Dialog, L"keys.asc", IDYES, RowsOf(all, L"keys.asc"));
        EXPECT_EQ(ListRows(Dialog), shown);
    });
    WithDialog([&](HWND Dialog) { EXPECT_EQ(ListRows(Dialog), shown); });
}

TEST_F(KeysDialogTest, NoToTheQuestionStoresNothing) {
    WithDialog([&](HWND Dialog) {
        Import(Dialog, L"keys.asc", IDNO, RowsOf(ExpectedRows(), L"keys.asc"));
        EXPECT_TRUE(ListRows(Dialog).empty());
    });
    EXPECT_EQ(FileBytes(StorePath()), "<none>");
}

// A file that holds no usable key is refused with its reason before anything is asked, and the
// list and the store stay as they were.
TEST_F(KeysDialogTest, FilesWithoutUsableKeysAreRefusedWithTheirReason) {
    TempDir dir;
    const struct {
        const char* What;
        std::string Bytes;
        std::wstring Reason;
    } cases[] = {
        {"armour around garbage",
         "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nbm90IGEga2V5IGF0IGFsbA==\n-----END PGP PUBLIC KEY BLOCK-----\n",
         Texts::KeyFileMalformed},
        {"a text file", "just some notes\n", Texts::KeyFileMalformed},
        {"an empty file", "", Texts::KeyFileHasNoKeys},
        {"one byte over the limit", std::string(4u * 1024 * 1024 + 1, 'A'), Texts::KeyFileTooLarge(L"4 MiB")},
    };
    WithDialog([&](HWND Dialog) {
        Import(Dialog, L"minisign.pub", IDYES, RowsOf(ExpectedRows(), L"minisign.pub"));
        const std::string stored = FileBytes(StorePath());
        const auto rows = ListRows(Dialog);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.What);
            const std::wstring path = dir.WriteFile(c.What, c.Bytes).wstring();
            opened = {path};
            ClickDialogButton(Dialog, IDC_KeysImport);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].Caption, Texts::ErrorCaption);
            EXPECT_EQ(boxes.Boxes()[0].Text, Texts::KeyImportFailedText(path, c.Reason));
            EXPECT_EQ(boxes.Boxes()[0].Owner, Dialog);
            boxes.Clear();
            EXPECT_EQ(ListRows(Dialog), rows);
            EXPECT_EQ(FileBytes(StorePath()), stored);
        }
        // A file gone between the open dialog and the read: the system's reason, nothing stored.
        const std::wstring gone = (dir.Path() / L"gone.asc").wstring();
        opened = {gone};
        ClickDialogButton(Dialog, IDC_KeysImport);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Text.rfind(Texts::KeyFileOpenFailedText(gone), 0), 0u) << boxes.Boxes()[0].Text;
        EXPECT_EQ(FileBytes(StorePath()), stored);
    });
}

// When the store cannot be written the error is shown and the list keeps what the store holds.
TEST_F(KeysDialogTest, AStoreThatCannotBeWrittenKeepsTheListAsStored) {
    // A file where the store's folder would be: the folder cannot be made.
    std::ofstream(sandbox.AppDataFolder() / L"Veskar") << "in the way";
    WithDialog([&](HWND Dialog) {
        boxes.Answer(IDYES);
        opened = {FixturePath("keys.asc")};
        ClickDialogButton(Dialog, IDC_KeysImport);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].Caption, Texts::ErrorCaption);
        EXPECT_NE(boxes.Boxes()[1].Text.find(StorePath().wstring()), std::wstring::npos) << boxes.Boxes()[1].Text;
        EXPECT_TRUE(ListRows(Dialog).empty());
    });
    EXPECT_EQ(FileBytes(sandbox.AppDataFolder() / L"Veskar"), "in the way");
}

// A store that exists but cannot be read is not replaced by an import: the dialog does not open.
TEST_F(KeysDialogTest, AStoreThatCannotBeReadKeepsTheDialogClosed) {
    std::filesystem::create_directories(StorePath());
    TDialogDriver driver(Texts::KeysCaption, [](HWND) {});
    SendMessageW(form->Handle(), WM_SYSCOMMAND, IDM_KEYS, 0);
    EXPECT_FALSE(driver.Ran());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].Text.find(StorePath().wstring()), std::wstring::npos) << boxes.Boxes()[0].Text;
}

// --- Delete ---------------------------------------------------------------------------------------

TEST_F(KeysDialogTest, DeleteAsksNamingTheSelectedKeysAndTakesThemFromListAndStore) {
    const std::vector<TExpectedRow> all = ExpectedRows();
    WithDialog([&](HWND Dialog) {
        Import(Dialog, L"keys.asc", IDYES, RowsOf(all, L"keys.asc"));
        Import(Dialog, L"signify.pub", IDYES, RowsOf(all, L"signify.pub"));
        const auto before = ListRows(Dialog);
        ASSERT_EQ(before.size(), 3u);
        EXPECT_FALSE(DeleteEnabled(Dialog));
        SelectRows(Dialog, {0, 2});
        EXPECT_TRUE(DeleteEnabled(Dialog));

        for (int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(answer == IDYES ? "yes" : "no");
            boxes.Answer(answer);
            ClickDialogButton(Dialog, IDC_KeysDelete);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            const std::wstring& question = boxes.Boxes()[0].Text;
            EXPECT_EQ(question.rfind(Texts::DeleteKeysQuestion, 0), 0u) << question;
            for (int row : {0, 2}) {
                EXPECT_NE(question.find(before[static_cast<size_t>(row)][0]), std::wstring::npos) << question;
                EXPECT_NE(question.find(before[static_cast<size_t>(row)][1]), std::wstring::npos) << question;
            }
            EXPECT_EQ(question.find(before[1][1]), std::wstring::npos) << "the key that stays is not named";
            boxes.Clear();
        }
        EXPECT_EQ(ListRows(Dialog), std::vector<std::vector<std::wstring>>{before[1]});
        EXPECT_EQ(StoredKeys(), std::vector<std::wstring>{before[1][1]});
        EXPECT_FALSE(DeleteEnabled(Dialog)) << "nothing is selected any more";
    });
}

} // namespace
