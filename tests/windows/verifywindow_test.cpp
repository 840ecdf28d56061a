// The two checksum-file commands of the real main window: saving the results as a checksum file
// (through a stand-in for the save dialog) and verifying files against one (through a stand-in
// for the open dialog), with the records behind them.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChecksumWriter.h"
#include "VerifyReport.h"
#include "UnitMain.h"
#include "UnitMainDesign.h"
#include "FileDialogs.h"
#include "Utils.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/DropFiles.h"
#include "support/windows/FormHarness.h"
#include "support/windows/MessageBoxCatcher.h"

namespace {

using A = TChecksumAlgorithm;

// Stands in for either dialog: notes how the window set it up and answers with Choose and,
// for the save dialog, the filter the user picked.
struct TFakeDialog {
    bool Confirm = true;
    std::wstring Choose;
    DWORD FilterIndex = 1;
    int Shown = 0;
    HWND Owner = nullptr;
    std::wstring SeenFilter;
};

bool FakeDialog(TFakeDialog& d, OPENFILENAMEW& Ofn, DWORD& Error) {
    ++d.Shown;
    d.Owner = Ofn.hwndOwner;
    d.SeenFilter = DoubleNulListText(Ofn.lpstrFilter);
    Error = 0;
    if (!d.Confirm)
        return false;
    wcscpy_s(Ofn.lpstrFile, Ofn.nMaxFile, d.Choose.c_str());
    Ofn.nFilterIndex = d.FilterIndex;
    return true;
}

const wchar_t AllFormatsFilter[] = L"文体文件|*.txt|SHA256 校验文件|*.sha256|SHA1 校验文件|*.sha1|MD5 校验文件|*.md5|"
                                   L"SFV 校验文件 (CRC32)|*.sfv|所有文件|*.*|";

// A window with the name line and the digests only, and the fake dialogs in place.
class VerifyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = [this](OPENFILENAMEW& Ofn, DWORD& Error) {
            return FakeDialog(dialog_, Ofn, Error);
        };
        Form().Dialogs.Open = fake;
        Form().Dialogs.Save = fake;
        for (HWND box : {Form().CB_Size, Form().CB_Ver, Form().CB_Time})
            SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    TFormMain& Form() { return harness_.Form(); }
    std::wstring Write(const std::filesystem::path& Relative, const std::string& Bytes) {
        return dir_.WriteFile(Relative, Bytes).wstring();
    }
    void Drop(const std::vector<std::wstring>& Paths) {
        SendDrop(Form().Handle, Paths);
        ASSERT_TRUE(harness_.WaitForJobEnd());
    }
    void Verify(const std::wstring& ChecksumPath) {
        dialog_.Choose = ChecksumPath;
        Form().VerifyChecksumFileClick();
        ASSERT_TRUE(harness_.WaitForJobEnd());
    }

    TempDir dir_;
    TFakeDialog dialog_;
    TFormHarness harness_;
};

TEST_F(VerifyWindow, RecordsFollowTheViewAndDecideTheSaveFilters) {
    const std::wstring a = Write("a.txt", "abc");
    Drop({a});
    ASSERT_EQ(Form().FileRecords.size(), 1u);
    EXPECT_EQ(Form().FileRecords[0].Path, a);
    Form().Btn_StopClick(); // the start button: a rerun appends like the view
    ASSERT_TRUE(harness_.WaitForJobEnd());
    EXPECT_EQ(Form().FileRecords.size(), 2u);

    struct TCase {
        const char* What;
        std::vector<HWND> Off;
        const wchar_t* Filter;
        std::vector<HWND> On = {};
    } const cases[] = {
        {"the four designed", {}, AllFormatsFilter},
        {"CRC32 only",
         {Form().DigestBox(A::MD5), Form().DigestBox(A::SHA1), Form().DigestBox(A::SHA256)},
         L"文体文件|*.txt|SFV 校验文件 (CRC32)|*.sfv|所有文件|*.*|"},
        {"no digest", {Form().DigestBox(A::CRC32)}, L"文体文件|*.txt|所有文件|*.*|"},
        {"SHA512 only", {}, L"文体文件|*.txt|SHA512 校验文件|*.sha512|所有文件|*.*|", {Form().DigestBox(A::SHA512)}},
        {"all five",
         {},
         L"文体文件|*.txt|SHA512 校验文件|*.sha512|SHA256 校验文件|*.sha256|SHA1 校验文件|*.sha1|MD5 校验文件|*.md5|"
         L"SFV 校验文件 (CRC32)|*.sfv|所有文件|*.*|",
         {Form().DigestBox(A::MD5), Form().DigestBox(A::SHA1), Form().DigestBox(A::SHA256),
          Form().DigestBox(A::CRC32)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Form().Btn_ClearClick();
        EXPECT_TRUE(Form().FileRecords.empty());
        for (HWND box : c.Off)
            SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
        for (HWND box : c.On)
            SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
        Drop({a});
        dialog_.Confirm = false;
        Form().Btn_SaveClick();
        EXPECT_EQ(dialog_.SeenFilter, c.Filter);
    }
}

TEST_F(VerifyWindow, SaveWritesEachFormatAndTheTextFiltersStillSaveTheView) {
    const std::wstring a = Write("a.txt", "abc");
    const std::wstring b = Write("sub/b.txt", "");
    Drop({a, b});
    const std::string sfvComment = Narrow(SfvCommentLine());
    struct TCase {
        DWORD FilterIndex;
        const wchar_t* Chosen;
        const wchar_t* Written;
        std::string Bytes;
    } const cases[] = {
        // A name typed without extension gets the format's.
        {2, L"sums", L"sums.sha256",
         Narrow(AbcDigests.Sha256) + "  a.txt\n" + Narrow(EmptyDigests.Sha256) + "  sub\\b.txt\n"},
        {4, L"out.md5", L"out.md5",
         "900150983cd24fb0d6963f7d28e17f72  a.txt\nd41d8cd98f00b204e9800998ecf8427e  sub\\b.txt\n"},
        {5, L"out.sfv", L"out.sfv", sfvComment + "\na.txt 352441C2\nsub\\b.txt 00000000\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FilterIndex);
        dialog_.Choose = (dir_.Path() / c.Chosen).wstring();
        dialog_.FilterIndex = c.FilterIndex;
        Form().Btn_SaveClick();
        EXPECT_EQ(dialog_.SeenFilter, AllFormatsFilter);
        EXPECT_EQ(ReadBytes(dir_.Path() / c.Written), c.Bytes);
        EXPECT_EQ(Form().SaveFileName, (dir_.Path() / c.Written).wstring());
    }
    // The first filter and the last still save the view's text.
    for (DWORD index : {1u, 6u}) {
        dialog_.Choose = (dir_.Path() / (L"view" + std::to_wstring(index) + L".txt")).wstring();
        dialog_.FilterIndex = index;
        Form().Btn_SaveClick();
        const std::string text = ReadBytes(dialog_.Choose);
        EXPECT_NE(text.find("SHA1: a9993e364706816aba3e25717850c26c9cd0d89d\r\n"), std::string::npos);
    }

    // What the window wrote verifies all equal in the window.
    Verify((dir_.Path() / L"sums.sha256").wstring());
    const std::wstring text = harness_.Text();
    EXPECT_NE(text.find(L"共 2 个文件：一致 2 个，不一致 0 个，无法读取 0 个"), std::wstring::npos) << Narrow(text);
    EXPECT_FALSE(Form().TaskbarErrorState);
}

// With SHA512 checked, Save offers its checksum file first; what it writes is what sha512sum
// writes, and it verifies all equal in the window.
TEST_F(VerifyWindow, SHA512ChecksumFileSavedAndVerified) {
    SendMessageW(Form().DigestBox(A::SHA512), BM_SETCHECK, BST_CHECKED, 0);
    Drop({Write("a.txt", "abc"), Write("sub/b.txt", "")});
    dialog_.Choose = (dir_.Path() / L"sums").wstring();
    dialog_.FilterIndex = 2;
    Form().Btn_SaveClick();
    EXPECT_EQ(ReadBytes(dir_.Path() / L"sums.sha512"),
              Narrow(AbcDigests.Sha512) + "  a.txt\n" + Narrow(EmptyDigests.Sha512) + "  sub\\b.txt\n");

    Form().Btn_ClearClick();
    Verify((dir_.Path() / L"sums.sha512").wstring());
    const std::wstring text = harness_.Text();
    EXPECT_NE(text.find(L"\r\nSHA512: " + std::wstring(AbcDigests.Sha512) + L"\r\n校验结果: 一致\r\n"),
              std::wstring::npos)
        << Narrow(text);
    EXPECT_NE(text.find(L"共 2 个文件：一致 2 个，不一致 0 个，无法读取 0 个"), std::wstring::npos) << Narrow(text);
    EXPECT_FALSE(Form().TaskbarErrorState);
}

TEST_F(VerifyWindow, AChangedByteAMissingFileAndAMalformedLineShowInTheBlocksAndCounts) {
    Write("a.txt", "abc");
    Write("b.txt", "abd"); // one byte changed since the sums were taken
    const std::wstring sums = Write("files.md5", "900150983cd24fb0d6963f7d28e17f72  a.txt\r\n"
                                                 "900150983cd24fb0d6963f7d28e17f72  b.txt\r\n"
                                                 "this line means nothing\r\n"
                                                 "900150983cd24fb0d6963f7d28e17f72  gone.txt\r\n");
    // From the system menu, over the start-up hint.
    dialog_.Choose = sums;
    SendMessageW(Form().Handle, WM_SYSCOMMAND, IDM_VERIFY, 0);
    ASSERT_TRUE(harness_.WaitForJobEnd());
    EXPECT_EQ(dialog_.Shown, 1);
    EXPECT_EQ(dialog_.Owner, Form().Handle);
    EXPECT_EQ(dialog_.SeenFilter,
              L"校验文件 (*.sha512;*.sha256;*.sha1;*.md5;*.sfv)|*.sha512;*.sha256;*.sha1;*.md5;*.sfv|"
              L"SUMS 文件 (*SUMS)|*SUMS|所有文件|*.*|");
    const std::wstring gone = (dir_.Path() / L"gone.txt").wstring();
    const std::wstring expected = L"文件名称: " + (dir_.Path() / L"a.txt").wstring() +
                                  L"\r\nMD5: 900150983cd24fb0d6963f7d28e17f72\r\n校验结果: 一致\r\n\r\n"
                                  L"文件名称: " +
                                  (dir_.Path() / L"b.txt").wstring() +
                                  L"\r\nMD5: 4911e516e5aa21d327512e0c8b197616\r\n"
                                  L"校验结果: 不一致（校验文件中为 900150983cd24fb0d6963f7d28e17f72）\r\n\r\n"
                                  L"打开失败：" +
                                  gone + L"\r\n错误原因：" + SysErrorMessage(ERROR_FILE_NOT_FOUND) + L"\r\n\r\n" +
                                  VerifySummaryBlock(sums, TVerifyTally{1, 1, 1}, {3}) + L"\r\n";
    EXPECT_EQ(harness_.Text(), expected) << Narrow(harness_.Text());
    EXPECT_NE(expected.find(L"共 3 个文件：一致 1 个，不一致 1 个，无法读取 1 个"), std::wstring::npos);
    EXPECT_TRUE(Form().TaskbarErrorState);
    EXPECT_EQ(GetMenuState(Form().PopupMenu1, IDM_Pop_Verify, MF_BYCOMMAND) & MF_GRAYED, 0u);

    // Start runs the same verification again, below the first.
    Form().Btn_StopClick();
    ASSERT_TRUE(harness_.WaitForJobEnd());
    EXPECT_EQ(harness_.Text(), expected + expected);
    EXPECT_EQ(dialog_.Shown, 1);

    // A hash job ends the error state and Start's verification.
    Drop({(dir_.Path() / L"a.txt").wstring()});
    EXPECT_FALSE(Form().TaskbarErrorState);
    EXPECT_TRUE(Form().VerifyPath.empty());
}

TEST_F(VerifyWindow, AChecksumFileWithNothingToVerifyGivesOneBlockAndAnOpenCancelledNothing) {
    dialog_.Confirm = false;
    Form().VerifyChecksumFileClick();
    EXPECT_FALSE(Form().JobRunning());
    EXPECT_FALSE(IsWindowEnabled(Form().RichEdit1)); // still the start-up hint

    dialog_.Confirm = true;
    const std::wstring empty = Write("empty.sha256", "");
    Verify(empty);
    EXPECT_EQ(harness_.Text(), ChecksumFileProblemBlock(empty, TChecksumFileProblem::Empty, {}) + L"\r\n");
    EXPECT_TRUE(Form().TaskbarErrorState);
}

} // namespace
