// The commands on the result view of the real main window: find, copy, save (through a
// stand-in for the save dialog), clear, the context menu and Exit.
#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "FileDialogs.h"
#include "PlatformError.h"
#include "ResultView.h"
#include "UnitMain.h"
#include "UnitMainDesign.h"
#include "Texts.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/allocation/ReplacedAllocation.h"
#include "support/windows/ClipboardText.h"
#include "support/windows/DropFiles.h"
#include "support/windows/FormHarness.h"
#include "support/windows/MessageBoxCatcher.h"

namespace {

// Blocks of the name line and the digest lines only.
void NameAndDigestsOnly(TFormMainControls& Controls) {
    for (TCheckBox* box : {&Controls.CB_Size, &Controls.CB_Ver, &Controls.CB_Time})
        box->SetChecked(false);
}

// A window past its first job (the view enabled and left-aligned), with Text in the view.
class ResultView : public ::testing::Test {
protected:
    void SetUp() override {
        NameAndDigestsOnly(Controls(Form()));
        DropFile(W(dir_.WriteFile(L"abc.txt", "abc")));
    }
    TFormMain& Form() { return harness_.Form(); }
    void DropFile(const std::wstring& Path) {
        SendDrop(Form().Handle(), {Path});
        ASSERT_TRUE(harness_.WaitForJobEnd());
    }
    void SetViewText(const std::wstring& Text) { SetWindowTextW(Controls(Form()).RichEdit1.Handle(), Text.c_str()); }
    CHARRANGE Selection() {
        CHARRANGE r{};
        SendMessageW(Controls(Form()).RichEdit1.Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void Select(LONG From, LONG To) {
        CHARRANGE r{From, To};
        SendMessageW(Controls(Form()).RichEdit1.Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    }
    std::wstring SelectedText() {
        std::wstring s(4096, L'\0');
        s.resize(static_cast<size_t>(
            SendMessageW(Controls(Form()).RichEdit1.Handle(), EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(s.data()))));
        return s;
    }
    void Find(const std::wstring& Text) {
        SetWindowTextW(Controls(Form()).Ed_ComText.Handle(), Text.c_str());
        TFormMainProbe(Form()).Command(IDC_Btn_ComText);
    }
    static std::wstring W(const std::filesystem::path& P) { return P.wstring(); }

    TempDir dir_;
    TFormHarness harness_;
};

bool SameRange(const CHARRANGE& A, const CHARRANGE& B) {
    return A.cpMin == B.cpMin && A.cpMax == B.cpMax;
}

std::wstring SystemText(DWORD Code) {
    wchar_t buffer[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0, buffer, 512, nullptr);
    std::wstring s = buffer;
    while (!s.empty() && (s.back() == L'\r' || s.back() == L'\n' || s.back() == L' '))
        s.pop_back();
    return s;
}

// --- Find -----------------------------------------------------------------------------------------

TEST_F(ResultView, FindSelectsTheFirstOccurrenceWhateverTheCase) {
    // Three occurrences of "abcdef" in two cases; the first after a line break, which the
    // view counts as one character.
    SetViewText(L"first line\r\nxx abcdef yy\r\nABCDEF abcdef\r\n");
    const CHARRANGE first{14, 20};
    for (const wchar_t* search : {L"ABCDEF", L"abcdef", L"aBcDeF"}) {
        SCOPED_TRACE(std::string(search, search + wcslen(search)));
        Select(0, 0);
        SetFocus(Controls(Form()).Ed_ComText.Handle());
        // Every click searches from the start again: always the same, first occurrence.
        for (int click = 0; click < 3; ++click) {
            Find(search);
            EXPECT_TRUE(SameRange(Selection(), first));
            EXPECT_EQ(SelectedText(), L"abcdef");
        }
        EXPECT_EQ(GetFocus(), Controls(Form()).RichEdit1.Handle());
    }
}

TEST_F(ResultView, FindWithoutAMatchShowsTheBoxAndKeepsTheSelection) {
    SetViewText(L"abcdef\r\n");
    for (const wchar_t* search : {L"abcdefg", L"zzz", L""}) {
        SCOPED_TRACE(std::string(search, search + wcslen(search)));
        Select(1, 3);
        TMessageBoxCatcher boxes;
        Find(search);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Caption, Texts::HintCaption);
        EXPECT_EQ(boxes.Boxes()[0].Text, Texts::NoMatchText);
        EXPECT_NE(boxes.Boxes()[0].Icon, nullptr);
        EXPECT_EQ(GetAncestor(boxes.Boxes()[0].Owner, GA_ROOT), Form().Handle());
        EXPECT_TRUE(SameRange(Selection(), CHARRANGE{1, 3}));
    }
}

// --- Copy all -------------------------------------------------------------------------------------

TEST_F(ResultView, CopyPutsEveryLineWithItsBreakOnTheClipboard) {
    struct TCase {
        const wchar_t* View;
        const wchar_t* Clipboard;
    } cases[] = {
        {L"a\r\nb", L"a\r\nb\r\n"},
        {L"a\r\nb\r\n", L"a\r\nb\r\n"},
        {L"a\r\n\r\nb\r\n", L"a\r\n\r\nb\r\n"},
    };
    for (const TCase& c : cases) {
        SetClipboard(L"earlier contents");
        SetViewText(c.View);
        TFormMainProbe(Form()).Command(IDC_Btn_Copy);
        EXPECT_EQ(ClipboardText(), c.Clipboard);
    }
}

// --- Save -------------------------------------------------------------------------------------------

struct TFakeSaveDialog {
    bool Confirm = true;
    std::wstring Choose;
    std::vector<std::wstring> Proposed;
    OPENFILENAMEW Seen{};
    std::wstring SeenFilter;
    DWORD FilterIndex = 0; // the filter chosen, when not the one proposed
};

bool FakeSave(TFakeSaveDialog& d, OPENFILENAMEW& Ofn, DWORD& Error) {
    d.Seen = Ofn;
    d.SeenFilter = DoubleNulListText(Ofn.lpstrFilter);
    d.Proposed.emplace_back(Ofn.lpstrFile);
    Error = 0;
    if (!d.Confirm)
        return false;
    wcscpy_s(Ofn.lpstrFile, Ofn.nMaxFile, d.Choose.c_str());
    if (d.FilterIndex)
        Ofn.nFilterIndex = d.FilterIndex;
    return true;
}

// Puts Fake in for the window's save dialog.
void UseSaveDialog(TFormMain& Form, TFakeSaveDialog& Fake) {
    TFormMainProbe(Form).Dialogs().Save = [&Fake](OPENFILENAMEW& Ofn, DWORD& Error) {
        return FakeSave(Fake, Ofn, Error);
    };
}

TEST_F(ResultView, SaveSetsTheDialogUpAndProposesTheLastFileAgain) {
    TFakeSaveDialog fake;
    UseSaveDialog(Form(), fake);
    SetViewText(L"a\r\nb");
    fake.Choose = W(dir_.Path() / L"first.txt");
    TFormMainProbe(Form()).Command(IDC_Btn_Save);
    EXPECT_EQ(fake.Seen.hwndOwner, Form().Handle());
    // The dropped file's digests add the checksum formats between the text and "all files".
    EXPECT_EQ(fake.SeenFilter,
              FilterListText({Texts::TextFilesFilterName, L"*.txt", Texts::Sha256FilterName, L"*.sha256",
                              Texts::Sha1FilterName, L"*.sha1", Texts::Md5FilterName, L"*.md5", Texts::SfvFilterName,
                              L"*.sfv", Texts::AllFilesFilterName, L"*.*"}));
    EXPECT_EQ(fake.Seen.nFilterIndex, 1u);
    EXPECT_STREQ(fake.Seen.lpstrDefExt, L"txt");
    const DWORD wanted = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    EXPECT_EQ(fake.Seen.Flags & wanted, wanted);
    EXPECT_EQ(ReadBytes(fake.Choose), "a\r\nb\r\n");

    fake.Choose = W(dir_.Path() / L"second.txt");
    TFormMainProbe(Form()).Command(IDC_Btn_Save);
    // Cancelled: nothing is written.
    fake.Confirm = false;
    TFormMainProbe(Form()).Command(IDC_Btn_Save);
    EXPECT_EQ(fake.Proposed, (std::vector<std::wstring>{Texts::SaveDefaultName, W(dir_.Path() / L"first.txt"),
                                                        W(dir_.Path() / L"second.txt")}));
}

TEST_F(ResultView, SaveWritesTheAnsiCodePageWhenEveryCharacterFitsElseUtf8WithBom) {
    // A character beyond ASCII that the active code page holds, with its bytes there.
    struct TAnsi {
        UINT CodePage;
        const wchar_t* Text;
        const char* Bytes;
    } const ansiCases[] = {
        {1252, L"caf\u00e9", "caf\xe9"},
        {936, L"\u4e2d\u6587", "\xd6\xd0\xce\xc4"},
        {932, L"\u65e5\u672c", "\x93\xfa\x96\x7b"},
    };
    const UINT acp = GetACP();
    if (acp == CP_UTF8)
        GTEST_SKIP() << "the active code page is UTF-8 itself";
    TFakeSaveDialog fake;
    UseSaveDialog(Form(), fake);
    fake.Choose = W(dir_.Path() / L"saved.txt");

    bool ansiTested = false;
    for (const TAnsi& c : ansiCases) {
        if (c.CodePage != acp)
            continue;
        SetViewText(std::wstring(L"name ") + c.Text + L"\r\nend");
        TFormMainProbe(Form()).Command(IDC_Btn_Save);
        EXPECT_EQ(ReadBytes(fake.Choose), std::string("name ") + c.Bytes + "\r\nend\r\n");
        ansiTested = true;
    }
    EXPECT_TRUE(ansiTested) << "no case for code page " << acp;

    // No ANSI code page holds the emoji; the Greek and Chinese letters are missing from most.
    SetViewText(L"\u03a9 \u4e2d \U0001F600\r\nend");
    TFormMainProbe(Form()).Command(IDC_Btn_Save);
    EXPECT_EQ(ReadBytes(fake.Choose), "\xef\xbb\xbf\xce\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\r\nend\r\n");
}

TEST_F(ResultView, AFailedSaveShowsTheSystemsTextAndChangesNothingElse) {
    // A file that another program holds open without sharing, and a folder that is gone.
    const std::wstring locked = W(dir_.WriteFile(L"locked.txt", "kept"));
    HANDLE holder =
        CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct TCase {
        std::wstring Path;
        DWORD Error;
    } const cases[] = {
        {W(dir_.Path() / L"gone" / L"x.txt"), ERROR_PATH_NOT_FOUND},
        {locked, ERROR_SHARING_VIOLATION},
    };
    TFakeSaveDialog fake;
    UseSaveDialog(Form(), fake);
    SetViewText(L"a\r\nb\r\n");
    const std::wstring before = harness_.Text();
    for (const TCase& c : cases) {
        fake.Choose = c.Path;
        TMessageBoxCatcher boxes;
        // Through the window, as a click arrives: the error ends in the window's report.
        SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(IDC_Btn_Save, BN_CLICKED), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_NE(boxes.Boxes()[0].Text.find(SystemText(c.Error)), std::wstring::npos)
            << std::string(boxes.Boxes()[0].Text.begin(), boxes.Boxes()[0].Text.end());
        EXPECT_EQ(harness_.Text(), before);
        EXPECT_TRUE(Controls(Form()).Btn_Save.Enabled());
        EXPECT_TRUE(Controls(Form()).Btn_Copy.Enabled());
        EXPECT_TRUE(Controls(Form()).Btn_Clear.Enabled());
    }
    CloseHandle(holder);
    EXPECT_EQ(ReadBytes(locked), "kept");
}

// --- Colours ----------------------------------------------------------------------------------------

// Pixels of each of the view's first rows of text, sorted by hue: reddish, greenish, and the grey
// scale of plain text on a plain window. Read back from the screen after a paint.
struct TRowHues {
    int Red = 0, Green = 0, Grey = 0;
};

std::vector<TRowHues> PaintedRowHues(HWND View, int Rows) {
    RedrawWindow(View, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client;
    GetClientRect(View, &client);
    HDC screen = GetDC(View);
    HDC memory = CreateCompatibleDC(screen);
    // The view's line height, from the font it draws with.
    HGDIOBJ oldFont = SelectObject(memory, reinterpret_cast<HGDIOBJ>(SendMessageW(View, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    GetTextMetricsW(memory, &tm);
    SelectObject(memory, oldFont);
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<TRowHues> rows(static_cast<size_t>(Rows));
    const auto* pixels = static_cast<const uint32_t*>(bits); // 0x00RRGGBB
    for (int row = 0; row < Rows; ++row) {
        for (int y = row * lineHeight; y < (row + 1) * lineHeight && y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) {
                const uint32_t p =
                    pixels[static_cast<size_t>(y) * static_cast<size_t>(client.right) + static_cast<size_t>(x)];
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (r - std::max(g, b) > 60)
                    ++rows[static_cast<size_t>(row)].Red;
                else if (g - std::max(r, b) > 40)
                    ++rows[static_cast<size_t>(row)].Green;
                else if (std::max({r, g, b}) - std::min({r, g, b}) < 16 && r < 128)
                    ++rows[static_cast<size_t>(row)].Grey;
            }
        }
    }
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(View, screen);
    return rows;
}

// The text is the job's plain text; only the painting tells the lines apart.
TEST_F(ResultView, MismatchesAndErrorReasonsPaintRedMatchesGreenAndTheRestAsBefore) {
    HIGHCONTRASTW contrast{sizeof contrast, 0, nullptr};
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0);
    if (contrast.dwFlags & HCF_HIGHCONTRASTON)
        GTEST_SKIP() << "high contrast keeps the system's colours";
    const std::wstring text = Texts::MismatchExpectedText(L"900150983cd24fb0d6963f7d28e17f72") + L"\r\n" +
                              Texts::MatchText + L"\r\n" + Texts::OpenFailedLabel + L"C:\\gone.txt\r\n" +
                              Texts::ReasonLabel + L"系统找不到指定的文件。\r\n" + Texts::ChecksumFileLabel +
                              L"C:\\sums.md5\r\n" + Texts::CountsText(3, 1, 1, 1, 0) + L"\r\n";
    SetViewText(text);
    EXPECT_EQ(harness_.Text(), text);
    const std::vector<TRowHues> rows = PaintedRowHues(Controls(Form()).RichEdit1.Handle(), 6);
    struct TRow {
        const char* Line;
        bool Red, Green;
    } const expected[] = {
        {"mismatch", true, false},   {"match", false, true},          {"open failure", false, false},
        {"its reason", true, false}, {"checksum file", false, false}, {"counts with faults", true, false},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].Line);
        EXPECT_EQ(rows[i].Red > 0, expected[i].Red) << rows[i].Red;
        EXPECT_EQ(rows[i].Green > 0, expected[i].Green) << rows[i].Green;
        if (!expected[i].Red && !expected[i].Green) {
            EXPECT_GT(rows[i].Grey, 0) << "plain text not painted";
        }
    }
}

// Where a save fails in the stand-in for the platform's file calls, and with which error.
enum class TSaveFailure { None, CreateBeside, HalfWritten, Flush, Replace };
TSaveFailure g_saveFailure = TSaveFailure::None;
int g_saveWrites = 0;

HANDLE WINAPI FailingCreate(LPCWSTR Name, DWORD Access, DWORD Share, LPSECURITY_ATTRIBUTES Security, DWORD Disposition,
                            DWORD Flags, HANDLE Template) {
    if (g_saveFailure == TSaveFailure::CreateBeside && Disposition == CREATE_NEW) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(Name, Access, Share, Security, Disposition, Flags, Template);
}

// The disk fills up half-way: the first write takes half of what it was given, the next fails.
BOOL WINAPI FailingWrite(HANDLE File, LPCVOID Data, DWORD Size, LPDWORD Written, LPOVERLAPPED Overlapped) {
    if (g_saveFailure != TSaveFailure::HalfWritten)
        return WriteFile(File, Data, Size, Written, Overlapped);
    if (g_saveWrites++ == 0)
        return WriteFile(File, Data, Size / 2, Written, Overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

BOOL WINAPI FailingFlush(HANDLE File) {
    if (g_saveFailure != TSaveFailure::Flush)
        return FlushFileBuffers(File);
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}

BOOL WINAPI FailingMove(LPCWSTR From, LPCWSTR To, DWORD Flags) {
    if (g_saveFailure != TSaveFailure::Replace)
        return MoveFileExW(From, To, Flags);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The names in Folder and each file's bytes.
std::vector<std::pair<std::wstring, std::string>> FolderContents(const std::filesystem::path& Folder) {
    std::vector<std::pair<std::wstring, std::string>> contents;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        contents.emplace_back(entry.path().filename().wstring(), ReadBytes(entry.path().wstring()));
    std::sort(contents.begin(), contents.end());
    return contents;
}

TEST_F(ResultView, ASaveThatFailsAnywhereLeavesTheFolderAsItWas) {
    TFakeSaveDialog fake;
    UseSaveDialog(Form(), fake);
    TFormMainProbe(Form()).SaveIo().CreateFileW = &FailingCreate;
    TFormMainProbe(Form()).SaveIo().WriteFile = &FailingWrite;
    TFormMainProbe(Form()).SaveIo().FlushFileBuffers = &FailingFlush;
    TFormMainProbe(Form()).SaveIo().MoveFileExW = &FailingMove;
    SetViewText(std::wstring(4000, L'n') + L"\r\nnew text");
    struct TCase {
        const char* Name;
        TSaveFailure Failure;
        DWORD Error;
        std::wstring (*What)(const std::wstring& Path);
    } const cases[] = {
        {"nothing can be created beside it", TSaveFailure::CreateBeside, ERROR_ACCESS_DENIED,
         &Texts::CreateFileFailedText},
        {"the disk fills up half-way", TSaveFailure::HalfWritten, ERROR_DISK_FULL, &Texts::WriteFileFailedText},
        {"the flush fails", TSaveFailure::Flush, ERROR_IO_DEVICE, &Texts::WriteFileFailedText},
        {"the replacing fails", TSaveFailure::Replace, ERROR_ACCESS_DENIED, &Texts::WriteFileFailedText},
    };
    for (const TCase& c : cases) {
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (existing ? ", over an existing file" : ", under a new name"));
            TempDir folder;
            folder.WriteFile(L"neighbour.txt", "next door");
            const std::wstring target = W(folder.Path() / L"saved.txt");
            if (existing)
                folder.WriteFile(L"saved.txt", "the old contents\r\n");
            const auto before = FolderContents(folder.Path());
            fake.Choose = target;
            g_saveFailure = c.Failure;
            g_saveWrites = 0;
            TMessageBoxCatcher boxes;
            SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(IDC_Btn_Save, BN_CLICKED), 0);
            EXPECT_EQ(FolderContents(folder.Path()), before);
            EXPECT_EQ(boxes.Boxes().size(), 1u);
            if (boxes.Boxes().size() != 1u)
                continue;
            const std::wstring& text = boxes.Boxes()[0].Text;
            EXPECT_EQ(text.rfind(c.What(target), 0), 0u) << std::string(text.begin(), text.end());
            EXPECT_NE(text.find(SystemText(c.Error)), std::wstring::npos);
        }
    }

    // The same calls without a failure: the file is replaced whole and nothing else is left.
    g_saveFailure = TSaveFailure::None;
    TempDir folder;
    folder.WriteFile(L"saved.txt", "the old contents\r\n");
    fake.Choose = W(folder.Path() / L"saved.txt");
    TMessageBoxCatcher boxes;
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(IDC_Btn_Save, BN_CLICKED), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    const auto after = FolderContents(folder.Path());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].second, std::string(4000, 'n') + "\r\nnew text\r\n");
}

// --- Checksum files follow the view ------------------------------------------------------------------

// The 1-based index of the save dialog's filter whose pattern is Pattern, 0 when there is none.
DWORD FilterIndexOf(const std::wstring& Filter, const std::wstring& Pattern) {
    // The filter's text as DoubleNulListText gives it: name|pattern|name|pattern|...
    DWORD index = 0;
    size_t at = 0;
    for (bool pattern = false; at < Filter.size(); pattern = !pattern) {
        const size_t end = Filter.find(L'|', at);
        if (pattern && Filter.compare(at, end - at, Pattern) == 0)
            return index;
        if (!pattern)
            ++index;
        at = end + 1;
    }
    return 0;
}

// Saves the view as a checksum file of the format whose pattern is Pattern ("*.sha256") through
// the save button, and returns the file's bytes.
std::string SaveAs(TFormMain& Form, const std::wstring& Path, const std::wstring& Pattern) {
    TFakeSaveDialog fake;
    fake.Choose = Path;
    TFormMainProbe(Form).Dialogs().Save = [&fake, &Pattern](OPENFILENAMEW& Ofn, DWORD& Error) {
        Ofn.nFilterIndex = FilterIndexOf(DoubleNulListText(Ofn.lpstrFilter), Pattern);
        return FakeSave(fake, Ofn, Error);
    };
    TFormMainProbe(Form).Command(IDC_Btn_Save);
    return ReadBytes(Path);
}

// The view's text as its positions count it: every line break one character.
std::wstring PositionText(const std::wstring& Text) {
    std::wstring out;
    for (wchar_t c : Text)
        if (c != L'\r')
            out += c;
    return out;
}

// What the view's "删除" takes from a block takes the file out of the checksum files saved
// afterwards: the whole block out of every one, a digest line out of that digest's.
TEST(ResultViewRecords, SavedChecksumFilesListTheFilesWhoseBlocksTheViewShows) {
    const std::string sha256 = Narrow(AbcDigests.Sha256), md5 = Narrow(AbcDigests.Md5);
    const struct {
        const char* What;
        std::wstring From, To; // the deletion: from the first of From to the first of To after it
        std::string Sha256File, Md5File;
    } cases[] = {
        {"b's whole block", Texts::FileNameLabel, Texts::FileNameLabel, // (b's name, and c's)
         sha256 + "  a.txt\n" + sha256 + "  c.txt\n", md5 + "  a.txt\n" + md5 + "  c.txt\n"},
        {"b's SHA256 line", L"SHA256: ", L"CRC32: ", sha256 + "  a.txt\n" + sha256 + "  c.txt\n",
         md5 + "  a.txt\n" + md5 + "  b.txt\n" + md5 + "  c.txt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        std::vector<std::wstring> paths;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            paths.push_back(dir.WriteFile(name, "abc").wstring());
        TFormHarness h;
        UseShortBlocks(h.Form());
        TFormMainProbe(h.Form()).Queue(paths);
        h.Form().Jobs().StartHash();
        ASSERT_TRUE(h.WaitForJobEnd());

        // Selected in b's block as the user would, and deleted with the view's menu.
        const std::wstring text = PositionText(h.Text());
        const size_t b = text.find(Texts::FileNameLabel + paths[1]);
        const size_t from = text.find(c.From, b), to = text.find(c.To, from + 1);
        ASSERT_NE(b, std::wstring::npos);
        ASSERT_NE(to, std::wstring::npos);
        Controls(h.Form()).RichEdit1.Select(CHARRANGE{LONG(from), LONG(to)});
        TFormMainProbe(h.Form()).Command(IDM_Pop_Clear);
        ASSERT_EQ(PositionText(h.Text()), text.substr(0, from) + text.substr(to));

        EXPECT_EQ(SaveAs(h.Form(), (dir.Path() / L"sums.sha256").wstring(), L"*.sha256"), c.Sha256File);
        EXPECT_EQ(SaveAs(h.Form(), (dir.Path() / L"sums.md5").wstring(), L"*.md5"), c.Md5File);
    }
}

// Clear and a new job keep the records in step with the view: after Clear only the new job's file
// is saved.
TEST(ResultViewRecords, ClearTakesTheRecordsWithTheView) {
    TempDir dir;
    const std::wstring a = dir.WriteFile("a.txt", "abc").wstring(), b = dir.WriteFile("b.txt", "abc").wstring();
    TFormHarness h;
    UseShortBlocks(h.Form());
    SendDrop(h.Form().Handle(), {a});
    ASSERT_TRUE(h.WaitForJobEnd());
    TFormMainProbe(h.Form()).Command(IDC_Btn_Clear);
    SendDrop(h.Form().Handle(), {b});
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(SaveAs(h.Form(), (dir.Path() / L"sums.sha256").wstring(), L"*.sha256"),
              Narrow(AbcDigests.Sha256) + "  b.txt\n");
}

// --- Clear ------------------------------------------------------------------------------------------

TEST_F(ResultView, ClearEmptiesTheViewAndTheNextBlockStartsAtTheTop) {
    ASSERT_FALSE(harness_.Text().empty());
    TFormMainProbe(Form()).Command(IDC_Btn_Clear);
    EXPECT_EQ(harness_.Text(), L"");
    EXPECT_FALSE(Controls(Form()).Btn_Clear.Enabled());
    EXPECT_FALSE(Controls(Form()).Btn_Copy.Enabled());
    EXPECT_FALSE(Controls(Form()).Btn_Save.Enabled());
    EXPECT_TRUE(Controls(Form()).Btn_ComText.Enabled());
    EXPECT_TRUE(Controls(Form()).RichEdit1.Enabled());

    const std::wstring next = W(dir_.WriteFile(L"next.txt", "n"));
    DropFile(next);
    const std::wstring text = harness_.Text();
    EXPECT_EQ(text.rfind(Texts::FileNameLabel + next + L"\r\n", 0), 0u) << std::string(text.begin(), text.end());
    EXPECT_EQ(text.find(Texts::StartupHint), std::wstring::npos);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    Select(0, 0);
    SendMessageW(Controls(Form()).RichEdit1.Handle(), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_LEFT);
}

// --- Context menu ---------------------------------------------------------------------------------

// The id of Menu's item with this caption, as the user knows the item; 0 when there is none.
UINT ItemId(HMENU Menu, const wchar_t* Caption) {
    for (int i = 0; i < GetMenuItemCount(Menu); ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(Menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        if (wcscmp(text, Caption) == 0)
            return GetMenuItemID(Menu, i);
    }
    return 0;
}

// Menu's captions in their order, "-" for a separator.
std::vector<std::wstring> Captions(HMENU Menu) {
    std::vector<std::wstring> captions;
    for (int i = 0; i < GetMenuItemCount(Menu); ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(Menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        captions.push_back((GetMenuState(Menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) ? L"-" : text);
    }
    return captions;
}

// Opens the view's context menu as a right-click does and notes, from inside the menu's own
// loop, whether it showed and how its items stood; then closes it.
struct TMenuLook {
    bool Shown = false;
    UINT Copy = 0, Clear = 0, All = 0;
};
TMenuLook* g_look = nullptr;
HMENU g_menu = nullptr;

void CALLBACK LookAtMenu(HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    g_look->Shown = menuWindow && IsWindowVisible(menuWindow);
    g_look->Copy = GetMenuState(g_menu, ItemId(g_menu, Texts::CopyItem), MF_BYCOMMAND);
    g_look->Clear = GetMenuState(g_menu, ItemId(g_menu, Texts::DeleteItem), MF_BYCOMMAND);
    g_look->All = GetMenuState(g_menu, ItemId(g_menu, Texts::SelectAllItem), MF_BYCOMMAND);
    EndMenu();
}

TMenuLook RightClick(TFormMain& Form) {
    TMenuLook look;
    g_look = &look;
    g_menu = TFormMainProbe(Form).PopupMenu1();
    UINT_PTR timer = SetTimer(nullptr, 0, 100, LookAtMenu);
    RECT rc;
    GetWindowRect(Controls(Form).RichEdit1.Handle(), &rc);
    SendMessageW(Form.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Controls(Form).RichEdit1.Handle()),
                 MAKELPARAM(rc.left + 20, rc.top + 20));
    KillTimer(nullptr, timer);
    g_look = nullptr;
    return look;
}

TEST(ResultViewMenu, BeforeTheFirstJobTheViewIgnoresRightClicks) {
    TFormHarness h;
    EXPECT_FALSE(Controls(h.Form()).Btn_ComText.Enabled());
    EXPECT_TRUE(Controls(h.Form()).Ed_ComText.Enabled());
    EXPECT_FALSE(RightClick(h.Form()).Shown);
}

TEST_F(ResultView, ContextMenuOffersCopyAndDeleteOnlyWithASelection) {
    SetViewText(L"abcdef\r\nsecond\r\n");
    struct TCase {
        LONG From, To;
        bool Enabled;
    } const cases[] = {{0, 0, false}, {3, 3, false}, {0, 3, true}};
    for (const TCase& c : cases) {
        Select(c.From, c.To);
        const TMenuLook look = RightClick(Form());
        EXPECT_TRUE(look.Shown);
        EXPECT_EQ((look.Copy & MF_GRAYED) == 0, c.Enabled);
        EXPECT_EQ((look.Clear & MF_GRAYED) == 0, c.Enabled);
        EXPECT_EQ(look.All & MF_GRAYED, 0u);
    }
}

// Each item runs its own command: the commands are chosen by the ids the menu's items carry.
TEST_F(ResultView, ContextMenuCommandsCopyDeleteAndSelectAll) {
    const HMENU menu = TFormMainProbe(Form()).PopupMenu1();
    EXPECT_EQ(Captions(menu), (std::vector<std::wstring>{Texts::CopyItem, Texts::DeleteItem, L"-", Texts::SelectAllItem,
                                                         L"-", Texts::VerifyItem}));
    auto choose = [&](const wchar_t* Caption) {
        const UINT id = ItemId(menu, Caption);
        ASSERT_NE(id, 0u) << Narrow(Caption);
        SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    };
    SetViewText(L"abcdef\r\nsecond\r\n");
    Select(1, 4);
    SetClipboard(L"earlier contents");
    choose(Texts::CopyItem);
    EXPECT_EQ(ClipboardText(), L"bcd");

    choose(Texts::DeleteItem);
    EXPECT_EQ(harness_.Text(), L"aef\r\nsecond\r\n");
    EXPECT_TRUE(GetWindowLongW(Controls(Form()).RichEdit1.Handle(), GWL_STYLE) & ES_READONLY);

    choose(Texts::SelectAllItem);
    const CHARRANGE all = Selection();
    EXPECT_EQ(all.cpMin, 0);
    EXPECT_GE(all.cpMax, static_cast<LONG>(wcslen(L"aef\rsecond\r")));
}

// The messages a view is sent while a hook is installed: changes of its style and paints of its frame.
struct TViewMessages {
    static inline HWND View = nullptr;
    static inline int StyleChanges = 0, FramePaints = 0;
    static LRESULT CALLBACK Hook(int Code, WPARAM WParam, LPARAM LParam) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
        if (Code == HC_ACTION && sent->hwnd == View) {
            StyleChanges += sent->message == WM_STYLECHANGING;
            FramePaints += sent->message == WM_NCPAINT;
        }
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
};

// "删除" in a long view draws its text again and nothing else: the view's style is left as it is
// (a change of style redraws the frame with both scroll bars, which in a long view cost many times
// the deletion), and the scroll bars, which look as before, are not drawn again. The view stays
// read-only for everyone else.
TEST_F(ResultView, DeleteInALongViewLeavesTheStyleAndTheFrameAlone) {
    std::wstring text;
    for (int i = 0; i < 20000; ++i)
        text += L"line " + std::to_wstring(i) + L"\r\n";
    SetViewText(text);
    const HWND view = Controls(Form()).RichEdit1.Handle();
    Select(0, 7); // "line 0" and its break; the view stays at its top
    RedrawWindow(view, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);

    TViewMessages::View = view;
    TViewMessages::StyleChanges = TViewMessages::FramePaints = 0;
    const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &TViewMessages::Hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    TFormMainProbe(Form()).Command(IDM_Pop_Clear);
    UpdateWindow(view);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(harness_.Text(), text.substr(wcslen(L"line 0\r\n")));
    EXPECT_EQ(TViewMessages::StyleChanges, 0);
    EXPECT_EQ(TViewMessages::FramePaints, 0);

    Select(0, 7);
    SendMessageW(view, WM_CLEAR, 0, 0);
    EXPECT_EQ(harness_.Text(), text.substr(wcslen(L"line 0\r\n")));

    // The lines above a deletion are not drawn again: "line 3" goes, "line 1" and "line 2" stay.
    Select(14, 21);
    UpdateWindow(view);
    TFormMainProbe(Form()).Command(IDM_Pop_Clear);
    RECT client{}, update{};
    GetClientRect(view, &client);
    ASSERT_TRUE(GetUpdateRect(view, &update, FALSE));
    EXPECT_GT(update.top, 0);
    EXPECT_LT(update.top, client.bottom / 2);
    EXPECT_EQ(update.bottom, client.bottom);
    UpdateWindow(view);
    EXPECT_EQ(harness_.Text().substr(0, 22), L"line 1\r\nline 2\r\nline 4");
}

// What the view shows, pixel by pixel.
std::vector<uint32_t> ViewPixels(HWND View) {
    RECT rc{};
    GetClientRect(View, &rc);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), rc.right, -rc.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const HDC dc = GetDC(View);
    const HDC copy = CreateCompatibleDC(dc);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (bitmap && bits) {
        const HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, rc.right, rc.bottom, dc, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* first = static_cast<const uint32_t*>(bits);
        pixels.assign(first, first + static_cast<size_t>(rc.right) * static_cast<size_t>(rc.bottom));
        SelectObject(copy, old);
        DeleteObject(bitmap);
    }
    DeleteDC(copy);
    ReleaseDC(View, dc);
    return pixels;
}

// After a deletion the view looks exactly as when it is drawn whole, and draws nothing when the
// deletion was out of the window. The line at the top stays at the top when it stays at all, so a
// deletion above the window leaves what the window shows alone; one that takes the top line puts
// the deletion's line there; the window shows no more than the last page.
TEST_F(ResultView, ADeletionLooksAsTheViewDrawnWholeAndKeepsTheTopLine) {
    // Lines of different lengths, so that a row drawn from the wrong line shows; enough of them
    // that ten lines less seldom move the scroll bar's thumb, which is drawn again when it moves.
    constexpr int lines = 20000;
    std::wstring text;
    std::vector<LONG> starts; // view positions: a line break counts one
    LONG at = 0;
    for (int i = 0; i < lines; ++i) {
        const std::wstring line = L"line " + std::to_wstring(i) + std::wstring(static_cast<size_t>(i % 7) * 3, L'x');
        starts.push_back(at);
        text += line + L"\r\n";
        at += static_cast<LONG>(line.size()) + 1;
    }
    starts.push_back(at);
    auto pos = [&](int Line, int Column) {
        return starts[static_cast<size_t>(Line)] + Column;
    };
    struct TCase {
        const char* Name;
        int Top; // -1: the last page
        LONG From, To;
        int TopAfter; // -1: the last page
        bool Drawn;   // anything drawn in the view, unless the bar's thumb moved
    };
    const TCase cases[] = {
        {"whole lines inside the window", 0, pos(3, 0), pos(6, 0), 0, true},
        {"whole lines that end at the top", 50, pos(40, 0), pos(50, 0), 40, false},
        {"whole lines far above", 50, pos(10, 0), pos(20, 0), 40, false},
        {"whole lines across the top", 50, pos(45, 0), pos(55, 0), 45, true},
        {"parts of lines inside", 0, pos(2, 3), pos(6, 4), 0, true},
        {"part of one line", 0, pos(4, 2), pos(4, 5), 0, true},
        {"parts of lines across the top", 50, pos(49, 2), pos(52, 3), 49, true},
        {"lines below the window", 50, pos(200, 0), pos(300, 0), 50, false},
        {"the last lines", 100, pos(112, 0), pos(120, 0), 100, true},
        {"the last lines, the window on the last page", -1, pos(lines - 10, 0), pos(lines, 0), -1, true},
    };
    const HWND view = Controls(Form()).RichEdit1.Handle();
    SetFocus(Controls(Form()).Ed_ComText.Handle()); // no caret to blink in the pictures
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetViewText(text);
        Select(c.From, c.To);
        SendMessageW(view, WM_VSCROLL, c.Top >= 0 ? SB_TOP : SB_BOTTOM, 0);
        for (int i = 0; i < c.Top; ++i)
            SendMessageW(view, WM_VSCROLL, SB_LINEDOWN, 0);
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_POS | SIF_RANGE | SIF_PAGE;
        GetScrollInfo(view, SB_VERT, &bar);
        if (c.Top >= 0) {
            ASSERT_EQ(bar.nPos, c.Top);
        }
        UpdateWindow(view);
        SCROLLBARINFO before{}, after{};
        before.cbSize = after.cbSize = sizeof(SCROLLBARINFO);
        GetScrollBarInfo(view, OBJID_VSCROLL, &before);
        TFormMainProbe(Form()).Command(IDM_Pop_Clear);
        GetScrollBarInfo(view, OBJID_VSCROLL, &after);
        if (before.xyThumbTop == after.xyThumbTop || c.Drawn) {
            EXPECT_EQ(GetUpdateRect(view, nullptr, FALSE) != FALSE, c.Drawn);
        }
        UpdateWindow(view);
        const std::vector<uint32_t> drawn = ViewPixels(view);
        GetScrollInfo(view, SB_VERT, &bar);
        EXPECT_EQ(bar.nPos, c.TopAfter >= 0 ? c.TopAfter : bar.nMax + 1 - static_cast<int>(bar.nPage));
        InvalidateRect(view, nullptr, FALSE);
        UpdateWindow(view);
        const std::vector<uint32_t> whole = ViewPixels(view);
        ASSERT_TRUE(std::any_of(whole.begin(), whole.end(), [&](uint32_t P) { return P != whole[0]; }));
        EXPECT_TRUE(drawn == whole);
    }
}

// --- Keyboard and mouse ------------------------------------------------------------------------------

// Presses Key in the view with the given modifiers held, as the keyboard state tells them.
void Press(HWND View, WPARAM Key, bool Shift = false, bool Control = false) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = Shift ? 0x80 : 0;
    state[VK_CONTROL] = Control ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(View, WM_KEYDOWN, Key, 1);
    state[VK_SHIFT] = state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

TEST_F(ResultView, KeysAndClicksSelectAsInAnEditControl) {
    SetViewText(L"abc\r\ndef\r\nghi");
    HWND view = Controls(Form()).RichEdit1.Handle();
    struct TKey {
        WPARAM Key;
        bool Shift, Control;
        LONG From, To; // the selection afterwards; a break counts one
    } const keys[] = {
        {VK_END, false, true, 11, 11},  {VK_HOME, false, true, 0, 0},   {VK_END, true, false, 0, 3},
        {VK_RIGHT, false, false, 3, 3}, {VK_RIGHT, false, false, 4, 4}, {VK_RIGHT, true, false, 4, 5},
        {VK_DOWN, true, false, 4, 9},   {VK_UP, false, false, 5, 5},    {VK_LEFT, true, false, 4, 5},
        {VK_NEXT, true, false, 5, 8},   {'A', false, true, 0, 11},      {VK_HOME, true, true, 0, 0},
    };
    for (const TKey& k : keys) {
        Press(view, k.Key, k.Shift, k.Control);
        const CHARRANGE r = Selection();
        EXPECT_TRUE(SameRange(r, CHARRANGE{k.From, k.To})) << "key " << k.Key << ": " << r.cpMin << ".." << r.cpMax;
    }
    // Ctrl+C copies the selection with CR LF breaks.
    Select(2, 5);
    SetClipboard(L"earlier contents");
    Press(view, 'C', false, true);
    EXPECT_EQ(ClipboardText(), L"c\r\nd");

    // A click at the start of the second line, a shift-click far right of the third.
    const auto lineHeight = [&] {
        HDC dc = GetDC(view);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(view, WM_GETFONT, 0, 0)));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(view, dc);
        return tm.tmHeight + tm.tmExternalLeading;
    }();
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, lineHeight + 1));
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(0, lineHeight + 1));
    EXPECT_TRUE(SameRange(Selection(), CHARRANGE{4, 4}));
    EXPECT_EQ(GetFocus(), view);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(400, 2 * lineHeight + 1));
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(400, 2 * lineHeight + 1));
    EXPECT_TRUE(SameRange(Selection(), CHARRANGE{4, 11}));
}

// --- Blocks from the job's thread ------------------------------------------------------------------

std::wstring NumberedBlock(int Index) {
    return Texts::FileNameLabel + (L"C:\\data\\folder\\file" + std::to_wstring(Index)) + L".bin\r\n" +
           Texts::FileSizeLabel + Texts::FileSizeText(L"1.00 KB", L"1,024") +
           L"\r\nMD5: 0123456789abcdef0123456789abcdef\r\n"
           L"SHA256: 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\r\n";
}

// Hands Count numbered blocks over from a thread of its own, as the job does, and waits for it
// while the window's messages are served.
void HandOver(TFormHarness& Harness, int From, int Count) {
    std::atomic<bool> done{false};
    std::thread job([&] {
        for (int i = From; i < From + Count; ++i)
            Harness.Form().Jobs().SynchronizeResult(NumberedBlock(i));
        done = true;
    });
    while (!done)
        Harness.Pump(10);
    job.join();
}

std::wstring NumberedBlocks(int From, int Count) {
    std::wstring text;
    for (int i = From; i < From + Count; ++i)
        text += NumberedBlock(i) + L"\r\n";
    return text;
}

// Thousands of blocks all arrive in order, and clearing them leaves a window that answers
// (the rich edit control used before hung for minutes here).
TEST(ResultViewLoad, ThousandsOfBlocksShowInOrderAndClearLeavesTheWindowAnswering) {
    constexpr int BlockCount = 5000;
    TFormHarness h;
    SetWindowTextW(Controls(h.Form()).RichEdit1.Handle(), L"");
    EnableWindow(Controls(h.Form()).RichEdit1.Handle(), TRUE);
    HandOver(h, 0, BlockCount);
    ASSERT_EQ(h.Text(), NumberedBlocks(0, BlockCount));

    PostMessageW(h.Form().Handle(), WM_COMMAND, MAKEWPARAM(IDC_Btn_Clear, BN_CLICKED), 0);
    std::atomic<bool> pinged{false};
    std::atomic<bool> answered{false};
    std::thread pinger([&] {
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(h.Form().Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
        pinged = true;
    });
    while (!pinged)
        h.Pump(10);
    pinger.join();
    EXPECT_TRUE(answered) << "the window did not answer within 10 s of Clear";
    EXPECT_EQ(h.Text(), L"");
}

// Blocks handed over but not shown yet come before what the main thread itself appends (the
// cancellation text of Stop), and a job's end shows everything it handed over.
TEST(ResultViewLoad, QueuedBlocksKeepTheirPlaceBeforeTheMainThreadsOwnText) {
    TFormHarness h;
    SetWindowTextW(Controls(h.Form()).RichEdit1.Handle(), L"");
    std::thread job([&] {
        for (int i = 0; i < 3; ++i)
            h.Form().Jobs().SynchronizeResult(NumberedBlock(i));
    });
    job.join(); // nothing pumped: all three are still queued
    h.Form().Jobs().SynchronizeResult(std::wstring(Texts::CancelText) + L"\r\n");
    EXPECT_EQ(ResultViewText(Controls(h.Form()).RichEdit1.Handle()),
              NumberedBlocks(0, 3) + std::wstring(Texts::CancelText) + L"\r\n\r\n");

    std::thread more([&] { h.Form().Jobs().SynchronizeResult(NumberedBlock(3)); });
    more.join();
    TFormMainProbe(h.Form()).ShowJobState(true);
    EXPECT_FALSE(h.Form().Jobs().SynchronizeJobEnd(0, false));
    EXPECT_EQ(ResultViewText(Controls(h.Form()).RichEdit1.Handle()),
              NumberedBlocks(0, 3) + std::wstring(Texts::CancelText) + L"\r\n\r\n" + NumberedBlocks(3, 1));
}

// --- Memory running out ----------------------------------------------------------------------------

// A saved text read back: UTF-8 after a byte order mark, else the ANSI code page.
std::wstring SavedText(const std::string& Bytes) {
    const bool bom = Bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    const char* from = Bytes.data() + (bom ? 3 : 0);
    const int n = static_cast<int>(Bytes.size()) - (bom ? 3 : 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(bom ? CP_UTF8 : GetACP(), 0, from, n, text.data(), n)));
    return text;
}

// Memory that runs out (here: a cap on the view's store, or on the records) stops the job: the
// view keeps whole blocks, each with its file's record, then one block says that memory ran out
// after the last file it holds; the window goes idle with the taskbar button in its error state,
// and Save (text and checksum file) and Copy work on what it holds.
TEST(ResultViewMemory, RunningOutStopsTheJobAndKeepsWhatTheViewHolds) {
    constexpr size_t FileCount = 600;
    TempDir dir;
    for (size_t i = 0; i < FileCount; ++i)
        dir.WriteFile(std::filesystem::path(L"tree") / (L"f" + std::to_wstring(1000 + i) + L".txt"), std::to_string(i));
    struct TCase {
        const char* Name;
        size_t ViewBytes, Records;
    } const cases[] = {
        {"view", 100000, SIZE_MAX}, // room for a few hundred blocks
        {"records", SIZE_MAX, 0},   // no room for the first record
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormHarness h;
        TFormMain& form = h.Form();
        TFormMainProbe probe(form);
        TFormMainControls& controls = Controls(form);
        NameAndDigestsOnly(controls);
        ResultViewLimitBytes(controls.RichEdit1.Handle(), c.ViewBytes);
        probe.LimitRecords(c.Records);
        SendDrop(form.Handle(), {(dir.Path() / L"tree").wstring()});
        ASSERT_TRUE(h.WaitForJobEnd());
        EXPECT_TRUE(controls.Btn_Save.Enabled());
        EXPECT_EQ(probe.TaskbarVerifyState(), TBPF_ERROR);

        const std::wstring text = h.Text();
        const TFileRecords& records = form.Jobs().Records();
        const size_t notice = text.find(Texts::OutOfMemoryNoFileText, 0, 4);
        ASSERT_NE(notice, std::wstring::npos) << Narrow(text.substr(text.size() > 300 ? text.size() - 300 : 0));
        EXPECT_EQ(CountOf(text, std::wstring(Texts::OutOfMemoryLabel, 4)), 1u);
        if (c.Records == 0) {
            EXPECT_TRUE(records.empty());
            EXPECT_EQ(text, Texts::OutOfMemoryNoFileText + std::wstring(L"\r\n\r\n"));
            continue;
        }
        ASSERT_GT(records.size(), 0u);
        EXPECT_LT(records.size(), FileCount);
        EXPECT_EQ(text.substr(notice), Texts::OutOfMemoryLabel + records.back().Path + L"\r\n\r\n");
        // Whole blocks before it, one for each record, in the records' order.
        EXPECT_EQ(CountOf(text.substr(0, notice), L"CRC32: "), records.size());
        EXPECT_EQ(text.substr(notice - 4, 4), L"\r\n\r\n");
        for (size_t i = 0, at = 0; i < records.size(); ++i) {
            at = text.find(records[i].Path + L"\r\n", at);
            ASSERT_LT(at, notice) << "record " << i;
        }

        TFakeSaveDialog fake;
        UseSaveDialog(form, fake);
        fake.Choose = (dir.Path() / L"saved.txt").wstring();
        probe.Command(IDC_Btn_Save);
        EXPECT_EQ(SavedText(ReadBytes(fake.Choose)), text);
        fake.Choose = (dir.Path() / L"sums.sha256").wstring();
        fake.FilterIndex = 2; // the first checksum format offered
        probe.Command(IDC_Btn_Save);
        const std::string sums = ReadBytes(fake.Choose);
        EXPECT_EQ(static_cast<size_t>(std::count(sums.begin(), sums.end(), '\n')), records.size());
        probe.Command(IDC_Btn_Copy);
        EXPECT_EQ(ClipboardText(), text);
    }
}

// A job that ends by throwing says so after the blocks the view holds, one block, and goes idle
// with the taskbar button in its error state: memory as when the view finds none, any other
// failure with its own text. The read of the file of five bytes throws here.
enum class TThrown { Memory, Platform, Standard };
std::atomic<TThrown> thrown{TThrown::Memory};
BOOL WINAPI ThrowingReadFile(HANDLE File, LPVOID Buffer, DWORD Bytes, LPDWORD Read, LPOVERLAPPED Overlapped) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(File, &size) && size.QuadPart == 5) {
        switch (thrown.load()) {
        case TThrown::Memory:
            throw std::bad_alloc();
        case TThrown::Platform:
            throw EPlatformError(L"无法分配读取缓冲区", ERROR_NOT_ENOUGH_MEMORY);
        case TThrown::Standard:
            throw std::runtime_error("read broke off");
        }
    }
    return ReadFile(File, Buffer, Bytes, Read, Overlapped);
}

TEST(ResultViewMemory, AJobThatThrowsSaysSoAfterWhatTheViewHolds) {
    TempDir dir;
    const std::wstring a = dir.WriteFile(L"a.txt", "abc").wstring();
    const std::wstring b = dir.WriteFile(L"b.txt", "abcde").wstring();
    const std::wstring c = dir.WriteFile(L"c.txt", "xyz").wstring();
    const struct {
        const char* What;
        TThrown Thrown;
        const wchar_t* Reason; // null: memory ran out
    } cases[] = {
        {"memory", TThrown::Memory, nullptr},
        {"platform", TThrown::Platform, L"无法分配读取缓冲区"},
        {"std::exception", TThrown::Standard, L"read broke off"},
    };
    for (const auto& thrownCase : cases) {
        SCOPED_TRACE(thrownCase.What);
        thrown = thrownCase.Thrown;
        const bool memory = thrownCase.Reason == nullptr;
        TFormHarness h;
        TFormMain& form = h.Form();
        TFormMainProbe probe(form);
        TFormMainControls& controls = Controls(form);
        NameAndDigestsOnly(controls);
        probe.JobIo().ReadFile = &ThrowingReadFile;
        SendDrop(form.Handle(), {a, b, c});
        ASSERT_TRUE(h.WaitForJobEnd());
        EXPECT_EQ(probe.TaskbarVerifyState(), TBPF_ERROR);
        EXPECT_TRUE(controls.Btn_Save.Enabled());

        const std::wstring text = h.Text();
        const TFileRecords& records = form.Jobs().Records();
        ASSERT_EQ(records.size(), 1u) << Narrow(text);
        EXPECT_EQ(records[0].Path, a);
        const std::wstring notice =
            memory ? Texts::OutOfMemoryLabel + a + L"\r\n\r\n"
                   : std::wstring(Texts::JobFailedText) + L"\r\n" + Texts::ReasonLabel + thrownCase.Reason + L"\r\n\r\n";
        ASSERT_GE(text.size(), notice.size());
        EXPECT_EQ(text.substr(text.size() - notice.size()), notice) << Narrow(text);
        EXPECT_EQ(text.rfind(Texts::FileNameLabel), 0u) << Narrow(text); // a's block alone before it
    }
}

// The next allocation of one thread fails (its id; 0: none does).
std::atomic<DWORD> failNextAllocationOn{0};
bool FailNextAllocationOnItsThread(std::size_t) {
    DWORD self = GetCurrentThreadId();
    return failNextAllocationOn.load(std::memory_order_relaxed) != self ||
           !failNextAllocationOn.compare_exchange_strong(self, 0);
}

// Whatever the handling of one of the view's messages throws ends at the view's window: shown with
// its own text in a box over the main window, and the view answers the next message.
TEST_F(ResultView, AFaultInAViewsMessageIsShownOverTheWindowAndTheViewGoesOn) {
    const HWND view = Controls(Form()).RichEdit1.Handle();
    SetViewText(L"alpha\r\nbeta");
    TMessageBoxCatcher boxes;
    // A text too long to be kept inside its string: finding it asks for memory first.
    const std::wstring needle(40, L'b');
    FINDTEXTW find{{0, -1}, needle.c_str()};
    SetAllocationHook(&FailNextAllocationOnItsThread);
    failNextAllocationOn = GetCurrentThreadId();
    SendMessageW(view, EM_FINDTEXTW, FR_DOWN, reinterpret_cast<LPARAM>(&find));
    failNextAllocationOn = 0;
    SetAllocationHook(nullptr);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const TCaughtBox& box = boxes.Boxes()[0];
    EXPECT_EQ(box.Owner, Form().Handle());
    EXPECT_EQ(box.Caption, Texts::AppName);
    const std::string what = std::bad_alloc().what();
    EXPECT_EQ(box.Text, std::wstring(what.begin(), what.end()));
    find.lpstrText = L"beta"; // after "alpha" and its break
    EXPECT_EQ(SendMessageW(view, EM_FINDTEXTW, FR_DOWN, reinterpret_cast<LPARAM>(&find)), 6);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// --- Exit -------------------------------------------------------------------------------------------

TEST(ResultViewExit, ExitClosesTheWindowAsItsCloseBoxDoes) {
    TFormHarness h;
    TFormMainProbe(h.Form()).Command(IDC_Btn_Exit);
    h.Pump(50);
    EXPECT_TRUE(h.Form().Closing());
    EXPECT_EQ(h.Form().Handle(), nullptr);
    EXPECT_FALSE(h.Form().Jobs().HasList());
}

} // namespace
