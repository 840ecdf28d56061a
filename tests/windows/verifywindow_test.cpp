// The two checksum-file commands of the real main window: saving the results as a checksum file
// (through a stand-in for the save dialog) and verifying files against one (through a stand-in
// for the open dialog, or from the command line as the Explorer verb on checksum files starts
// the program), with the records behind them.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UnitMain.h"
#include "UnitMainDesign.h"
#include "FileDialogs.h"
#include "PlatformError.h"
#include "FileAccess.h"
#include "ScopedHandle.h"
#include "TextCodec.h"
#include "Texts.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/DropFiles.h"
#include "support/windows/FormHarness.h"
#include "support/windows/MessageBoxCatcher.h"
#include "support/windows/UnixSide.h"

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

const std::wstring AllFormatsFilter = FilterListText(
    {Texts::TextFilesFilterName, L"*.txt", Texts::Sha256FilterName, L"*.sha256", Texts::Sha1FilterName, L"*.sha1",
     Texts::Md5FilterName, L"*.md5", Texts::SfvFilterName, L"*.sfv", Texts::AllFilesFilterName, L"*.*"});

// A window with the name line and the digests only, and the fake dialogs in place.
class VerifyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = [this](OPENFILENAMEW& Ofn, DWORD& Error) {
            return FakeDialog(dialog_, Ofn, Error);
        };
        TFormMainProbe(Form()).Dialogs().Open = fake;
        TFormMainProbe(Form()).Dialogs().Save = fake;
        TFormMainControls& c = Controls(Form());
        for (TCheckBox* box : {&c.CB_Size, &c.CB_Ver, &c.CB_Time})
            box->SetChecked(false);
    }
    TFormMain& Form() { return harness_.Form(); }
    std::wstring Write(const std::filesystem::path& Relative, const std::string& Bytes) {
        return dir_.WriteFile(Relative, Bytes).wstring();
    }
    void Drop(const std::vector<std::wstring>& Paths) {
        SendDrop(Form().Handle(), Paths);
        ASSERT_TRUE(harness_.WaitForJobEnd());
    }
    void Verify(const std::wstring& ChecksumPath) {
        dialog_.Choose = ChecksumPath;
        TFormMainProbe(Form()).Command(IDM_Pop_Verify);
        ASSERT_TRUE(harness_.WaitForJobEnd());
    }

    TempDir dir_;
    TFakeDialog dialog_;
    TFormHarness harness_;
};

TEST_F(VerifyWindow, RecordsFollowTheViewAndDecideTheSaveFilters) {
    const std::wstring a = Write("a.txt", "abc");
    Drop({a});
    ASSERT_EQ(Form().Jobs().Records().size(), 1u);
    EXPECT_EQ(Form().Jobs().Records()[0].Path, a);
    TFormMainProbe(Form()).Command(IDC_Btn_Stop); // the start button: a rerun appends like the view
    ASSERT_TRUE(harness_.WaitForJobEnd());
    EXPECT_EQ(Form().Jobs().Records().size(), 2u);

    TFormMainControls& controls = Controls(Form());
    struct TCase {
        const char* What;
        std::vector<TCheckBox*> Off;
        std::wstring Filter;
        std::vector<TCheckBox*> On = {};
    } const cases[] = {
        {"the four designed", {}, AllFormatsFilter},
        {"CRC32 only",
         {&controls.DigestBox(A::MD5), &controls.DigestBox(A::SHA1), &controls.DigestBox(A::SHA256)},
         FilterListText({Texts::TextFilesFilterName, L"*.txt", Texts::SfvFilterName, L"*.sfv",
                         Texts::AllFilesFilterName, L"*.*"})},
        {"no digest",
         {&controls.DigestBox(A::CRC32)},
         FilterListText({Texts::TextFilesFilterName, L"*.txt", Texts::AllFilesFilterName, L"*.*"})},
        {"SHA512 only",
         {},
         FilterListText({Texts::TextFilesFilterName, L"*.txt", Texts::Sha512FilterName, L"*.sha512",
                         Texts::AllFilesFilterName, L"*.*"}),
         {&controls.DigestBox(A::SHA512)}},
        {"all five",
         {},
         FilterListText({Texts::TextFilesFilterName, L"*.txt", Texts::Sha512FilterName, L"*.sha512",
                         Texts::Sha256FilterName, L"*.sha256", Texts::Sha1FilterName, L"*.sha1", Texts::Md5FilterName,
                         L"*.md5", Texts::SfvFilterName, L"*.sfv", Texts::AllFilesFilterName, L"*.*"}),
         {&controls.DigestBox(A::MD5), &controls.DigestBox(A::SHA1), &controls.DigestBox(A::SHA256),
          &controls.DigestBox(A::CRC32)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TFormMainProbe(Form()).Command(IDC_Btn_Clear);
        EXPECT_TRUE(Form().Jobs().Records().empty());
        for (TCheckBox* box : c.Off)
            box->SetChecked(false);
        for (TCheckBox* box : c.On)
            box->SetChecked(true);
        Drop({a});
        dialog_.Confirm = false;
        TFormMainProbe(Form()).Command(IDC_Btn_Save);
        EXPECT_EQ(dialog_.SeenFilter, c.Filter);
    }
}

TEST_F(VerifyWindow, SaveWritesEachFormatAndTheTextFiltersStillSaveTheView) {
    const std::wstring a = Write("a.txt", "abc");
    const std::wstring b = Write("sub/b.txt", "");
    Drop({a, b});
    struct TCase {
        DWORD FilterIndex;
        const wchar_t* Chosen;
        const wchar_t* Written;
        std::string Bytes;
    } const cases[] = {
        // A name typed without extension gets the format's.
        {2, L"sums", L"sums.sha256",
         Narrow(AbcDigests.Sha256) + "  a.txt\n" + Narrow(EmptyDigests.Sha256) + "  sub/b.txt\n"},
        {4, L"out.md5", L"out.md5",
         "900150983cd24fb0d6963f7d28e17f72  a.txt\nd41d8cd98f00b204e9800998ecf8427e  sub/b.txt\n"},
        {5, L"out.sfv", L"out.sfv", "; Generated by Veskar 1.4.2\na.txt 352441C2\nsub/b.txt 00000000\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FilterIndex);
        dialog_.Choose = (dir_.Path() / c.Chosen).wstring();
        dialog_.FilterIndex = c.FilterIndex;
        TFormMainProbe(Form()).Command(IDC_Btn_Save);
        EXPECT_EQ(dialog_.SeenFilter, AllFormatsFilter);
        EXPECT_EQ(ReadBytes(dir_.Path() / c.Written), c.Bytes);
        EXPECT_EQ(TFormMainProbe(Form()).SaveFileName(), (dir_.Path() / c.Written).wstring());
    }
    // The first filter and the last still save the view's text.
    for (DWORD index : {1u, 6u}) {
        dialog_.Choose = (dir_.Path() / (L"view" + std::to_wstring(index) + L".txt")).wstring();
        dialog_.FilterIndex = index;
        TFormMainProbe(Form()).Command(IDC_Btn_Save);
        const std::string text = ReadBytes(dialog_.Choose);
        EXPECT_NE(text.find("SHA1: a9993e364706816aba3e25717850c26c9cd0d89d\r\n"), std::string::npos);
    }

    // What the window wrote verifies all equal in the window.
    Verify((dir_.Path() / L"sums.sha256").wstring());
    const std::wstring text = harness_.Text();
    EXPECT_NE(text.find(Texts::CountsText(2, 2, 0, 0, 0)), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(TFormMainProbe(Form()).TaskbarVerifyState(), TBPF_NORMAL);
}

// With SHA512 checked, Save offers its checksum file first; what it writes is what sha512sum
// writes, and it verifies all equal in the window.
TEST_F(VerifyWindow, SHA512ChecksumFileSavedAndVerified) {
    Controls(Form()).DigestBox(A::SHA512).SetChecked(true);
    Drop({Write("a.txt", "abc"), Write("sub/b.txt", "")});
    dialog_.Choose = (dir_.Path() / L"sums").wstring();
    dialog_.FilterIndex = 2;
    TFormMainProbe(Form()).Command(IDC_Btn_Save);
    EXPECT_EQ(ReadBytes(dir_.Path() / L"sums.sha512"),
              Narrow(AbcDigests.Sha512) + "  a.txt\n" + Narrow(EmptyDigests.Sha512) + "  sub/b.txt\n");

    TFormMainProbe(Form()).Command(IDC_Btn_Clear);
    Verify((dir_.Path() / L"sums.sha512").wstring());
    const std::wstring text = harness_.Text();
    EXPECT_NE(text.find(L"\r\nSHA512: " + std::wstring(AbcDigests.Sha512) + L"\r\n" + Texts::MatchText + L"\r\n"),
              std::wstring::npos)
        << Narrow(text);
    EXPECT_NE(text.find(Texts::CountsText(2, 2, 0, 0, 0)), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(TFormMainProbe(Form()).TaskbarVerifyState(), TBPF_NORMAL);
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
    SendMessageW(Form().Handle(), WM_SYSCOMMAND, IDM_VERIFY, 0);
    ASSERT_TRUE(harness_.WaitForJobEnd());
    EXPECT_EQ(dialog_.Shown, 1);
    EXPECT_EQ(dialog_.Owner, Form().Handle());
    EXPECT_EQ(dialog_.SeenFilter,
              FilterListText({Texts::ChecksumFilesFilterName(ChecksumFilePatterns()), ChecksumFilePatterns(),
                              Texts::SumsFilterName, L"*SUMS;*CHECKSUM",
                              Texts::SignatureFilesFilterName(L"*.sig;*.asc;*.gpg;*.sign;*.minisig"),
                              L"*.sig;*.asc;*.gpg;*.sign;*.minisig", Texts::AllFilesFilterName, L"*.*"}));
    const std::wstring gone = (dir_.Path() / L"gone.txt").wstring();
    const std::wstring expected =
        Texts::FileNameLabel + (dir_.Path() / L"a.txt").wstring() + L"\r\nMD5: 900150983cd24fb0d6963f7d28e17f72\r\n" +
        Texts::MatchText + L"\r\n\r\n" + Texts::FileNameLabel + (dir_.Path() / L"b.txt").wstring() +
        L"\r\nMD5: 4911e516e5aa21d327512e0c8b197616\r\n" +
        Texts::MismatchExpectedText(L"900150983cd24fb0d6963f7d28e17f72") + L"\r\n\r\n" + Texts::MissingFilesText(1) +
        L"\r\n" + gone + L"\r\n\r\n" + Texts::ChecksumFileLabel + sums + L"\r\n" + Texts::CountsText(3, 1, 1, 0, 1) +
        L"\r\n" + Texts::DigestsUsedLabel + L"MD5\r\n" + Texts::BadLinesText(1, L"3", false) + L"\r\n\r\n";
    EXPECT_EQ(harness_.Text(), expected) << Narrow(harness_.Text());
    EXPECT_EQ(TFormMainProbe(Form()).TaskbarVerifyState(), TBPF_ERROR);
    EXPECT_EQ(GetMenuState(TFormMainProbe(Form()).PopupMenu1(), IDM_Pop_Verify, MF_BYCOMMAND) & MF_GRAYED, 0u);

    // Start runs the same verification again, below the first.
    TFormMainProbe(Form()).Command(IDC_Btn_Stop);
    ASSERT_TRUE(harness_.WaitForJobEnd());
    EXPECT_EQ(harness_.Text(), expected + expected);
    EXPECT_EQ(dialog_.Shown, 1);

    // A hash job ends the error state and Start's verification.
    Drop({(dir_.Path() / L"a.txt").wstring()});
    EXPECT_EQ(TFormMainProbe(Form()).TaskbarVerifyState(), TBPF_NORMAL);
    EXPECT_TRUE(Form().Jobs().VerifyPath().empty());
}

// A list whose name and lines do not tell the digest, of 64-digit BLAKE3 digests (b3sum's lines):
// the first listed file that is there and matches a candidate decides, a later changed file is
// shown with that digest, and the summary names it.
TEST_F(VerifyWindow, DigestsThatShareALengthAreToldApartByTheFirstFileThatIsThere) {
    Write("a.txt", "abc");
    Write("b.txt", "abd"); // changed since the list was made
    Write("c.txt", "");
    const std::wstring sums = Write("checksums.txt", Narrow(EmptyDigests.Blake3) + "  gone.txt\n" +
                                                         Narrow(AbcDigests.Blake3) + "  a.txt\n" +
                                                         Narrow(AbcDigests.Blake3) + "  b.txt\n" +
                                                         Narrow(EmptyDigests.Blake3) + "  c.txt\n");
    Verify(sums);
    const std::wstring text = harness_.Text();
    EXPECT_NE(text.find(L"\r\nBLAKE3: " + std::wstring(AbcDigests.Blake3) + L"\r\n" + Texts::MatchText), std::wstring::npos)
        << Narrow(text);
    EXPECT_NE(text.find(L"\r\nBLAKE3: " + std::wstring(EmptyDigests.Blake3) + L"\r\n" + Texts::MatchText),
              std::wstring::npos)
        << Narrow(text);
    EXPECT_NE(text.find(L"\r\nBLAKE3: " + OwnDigestOf(Blake3Engine, "abd") + L"\r\n" +
                        Texts::MismatchExpectedText(AbcDigests.Blake3)),
              std::wstring::npos)
        << Narrow(text);
    EXPECT_EQ(text.find(L"SHA256: "), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(text.find(L"SHA3-256: "), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(Texts::CountsText(4, 2, 1, 0, 1) + L"\r\n" + Texts::DigestsUsedLabel + L"BLAKE3\r\n"),
              std::wstring::npos)
        << Narrow(text);
}

TEST_F(VerifyWindow, AChecksumFileWithNothingToVerifyGivesOneBlockAndAnOpenCancelledNothing) {
    dialog_.Confirm = false;
    TFormMainProbe(Form()).Command(IDM_Pop_Verify);
    EXPECT_FALSE(Form().JobRunning());
    EXPECT_FALSE(Controls(Form()).RichEdit1.Enabled()); // still the start-up hint

    dialog_.Confirm = true;
    const std::wstring empty = Write("empty.sha256", "");
    Verify(empty);
    EXPECT_EQ(harness_.Text(),
              Texts::ChecksumFileLabel + empty + L"\r\n" + Texts::ReasonLabel + Texts::EmptyChecksumFile + L"\r\n\r\n");
    EXPECT_EQ(TFormMainProbe(Form()).TaskbarVerifyState(), TBPF_ERROR);
}

// A package's md5sums as Debian ships them, checked where only part of the package is installed:
// the files that are there verify, the others are listed once as missing, and the taskbar asks
// for a look without showing an error. When none is there at all, that is an error.
TEST_F(VerifyWindow, MissingFilesAreListedTogetherAndPauseTheTaskbarButton) {
    const char* const names[] = {"usr/bin/tool", "usr/lib/tool/plugin.so", "usr/share/doc/tool/copyright",
                                 "usr/share/doc/tool/changelog.Debian.gz", "usr/share/man/man1/tool.1.gz"};
    std::string list;
    for (const char* name : names)
        list += "900150983cd24fb0d6963f7d28e17f72  " + std::string(name) + "\n";
    const std::wstring sums = Write("md5sums", list);
    const std::wstring none = Write("elsewhere/md5sums", list);
    Write("usr/bin/tool", "abc");
    Write("usr/share/doc/tool/copyright", "abc");

    Verify(sums);
    const std::wstring text = harness_.Text();
    auto path = [&](const char* Name) {
        std::wstring p = (dir_.Path() / Name).wstring();
        for (wchar_t& c : p)
            c = c == L'/' ? L'\\' : c;
        return p;
    };
    const std::wstring missingBlock = Texts::MissingFilesText(3) + L"\r\n" + path(names[1]) + L"\r\n" + path(names[3]) +
                                      L"\r\n" + path(names[4]) + L"\r\n";
    EXPECT_NE(text.find(L"\r\n\r\n" + missingBlock + L"\r\n" + Texts::ChecksumFileLabel), std::wstring::npos)
        << Narrow(text);
    EXPECT_NE(text.find(Texts::CountsText(5, 2, 0, 0, 3) + L"\r\n"), std::wstring::npos);
    EXPECT_EQ(text.find(Texts::OpenFailedLabel), std::wstring::npos);
    EXPECT_EQ(text.find(Texts::NoListedFileExists), std::wstring::npos);
    EXPECT_EQ(TFormMainProbe(Form()).TaskbarVerifyState(), TBPF_PAUSED);

    Verify(none);
    EXPECT_NE(harness_.Text().find(Texts::CountsText(5, 0, 0, 0, 5) + L"\r\n" + Texts::NoListedFileExists + L"\r\n"),
              std::wstring::npos);
    EXPECT_EQ(TFormMainProbe(Form()).TaskbarVerifyState(), TBPF_ERROR);
}

// A checksum file whose listed files are all missing, each looked up on its own (their folder is
// there): Stop and the window's close both end the verification where it is. After Stop's text
// nothing more comes; after the close's cancel neither the list of missing files nor the summary
// comes. Either way the bar never reaches its end.
TEST_F(VerifyWindow, StopAndCloseEndAVerificationOfMissingFiles) {
    std::string list;
    const int entries = 100000;
    for (int i = 0; i < entries; ++i)
        list += "900150983cd24fb0d6963f7d28e17f72  f" + std::to_string(i) + ".txt\n";
    const std::wstring sums = Write("sums.md5", list);
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Stop");
        dialog_.Choose = sums;
        TFormMainProbe(Form()).Command(IDM_Pop_Verify);
        ASSERT_TRUE(harness_.WaitUntil([&] { return Controls(Form()).ProgressBar.Position() >= 1; }));
        ASSERT_TRUE(Form().JobRunning());
        // The job has taken the start-up hint away; missing files show nothing until the list.
        const std::wstring before = harness_.Text();
        if (close)
            Form().Jobs().CancelAndWait(); // what the window's close does before it goes
        else
            TFormMainProbe(Form()).Command(IDC_Btn_Stop);
        ASSERT_TRUE(harness_.WaitForJobEnd());
        const std::wstring text = harness_.Text().substr(before.size());
        EXPECT_LT(Controls(Form()).ProgressBar.Position(), 100);
        EXPECT_EQ(text.find(Texts::MissingFilesText(entries)), std::wstring::npos) << Narrow(text.substr(0, 300));
        EXPECT_EQ(text.find(Texts::ChecksumFileLabel), std::wstring::npos);
        if (!close) {
            EXPECT_EQ(text, Texts::CancelText + std::wstring(L"\r\n\r\n")) << Narrow(text.substr(0, 300));
        }
    }
}

// Names that sha256sum escaped come back with real control characters, and a name may hold marks
// that turn text around; the view shows them written out, so a name cannot add a line that looks
// like a verdict, in the error blocks (no Windows name holds a control character) or in the list
// of missing files.
TEST_F(VerifyWindow, NamesFromTheChecksumFileCannotForgeLines) {
    const std::wstring sums =
        Write("forged.md5", "\\900150983cd24fb0d6963f7d28e17f72  x\\n" + ToUtf8(Texts::MatchText) +
                                "\n"
                                "900150983cd24fb0d6963f7d28e17f72  \x1b[2Ky\n"
                                "900150983cd24fb0d6963f7d28e17f72  evil\u202Etxt.exe\n");
    Verify(sums);
    const std::wstring folder = dir_.Path().wstring();
    const std::wstring invalid =
        L"\r\n" + std::wstring(Texts::ReasonLabel) + SysErrorMessage(ERROR_INVALID_NAME) + L"\r\n\r\n";
    EXPECT_EQ(harness_.Text(), Texts::OpenFailedLabel + folder + L"\\x\\n" + Texts::MatchText + invalid +
                                   Texts::OpenFailedLabel + folder + L"\\\\x1b[2Ky" + invalid +
                                   Texts::MissingFilesText(1) + L"\r\n" + folder + L"\\evil\\u202etxt.exe\r\n\r\n" +
                                   Texts::ChecksumFileLabel + sums + L"\r\n" + Texts::CountsText(3, 0, 0, 2, 1) +
                                   L"\r\n\r\n")
        << Narrow(harness_.Text());
}

// A name that ends in a dot names another file without it: the checksum files keep the dot.
TEST_F(VerifyWindow, ANameEndingInADotKeepsItInEveryChecksumFile) {
    TUnixTreeRemoval removal(dir_.Path().wstring());
    const std::wstring trail = (dir_.Path() / L"trail.").wstring();
    HANDLE file = CreateFileW(ExtendedLengthPath(trail).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "abc", 3, &written, nullptr);
    CloseHandle(file);
    Drop({trail});
    ASSERT_EQ(Form().Jobs().Records().size(), 1u);
    EXPECT_EQ(Form().Jobs().Records()[0].Path, trail);
    for (const auto& [index, name] : {std::pair{2u, L"t.sha256"}, {3u, L"t.sha1"}, {4u, L"t.md5"}, {5u, L"t.sfv"}}) {
        SCOPED_TRACE(index);
        dialog_.Choose = (dir_.Path() / name).wstring();
        dialog_.FilterIndex = index;
        TFormMainProbe(Form()).Command(IDC_Btn_Save);
        const std::string bytes = ReadBytes(dialog_.Choose);
        EXPECT_TRUE(bytes.find("  trail.\n") != std::string::npos ||
                    bytes.find("\ntrail. 352441C2\n") != std::string::npos)
            << bytes;
    }
    // And the file written verifies as the file with the dot.
    Verify((dir_.Path() / L"t.md5").wstring());
    EXPECT_NE(harness_.Text().find(Texts::FileNameLabel + trail + L"\r\n"), std::wstring::npos)
        << Narrow(harness_.Text());
    EXPECT_EQ(TFormMainProbe(Form()).TaskbarVerifyState(), TBPF_NORMAL);
}

// --- the command line ----------------------------------------------------------------------------

// "<program>" /verify "<checksum file>": the window's first job is that verification, and
// paths beside it are reported, not hashed and not dropped in silence.
TEST(VerifyCommandLine, TheFirstJobVerifiesTheChecksumFileAndTheOtherArgumentsGetErrorBlocks) {
    TempDir dir;
    const std::wstring a = dir.WriteFile("a.txt", "abc").wstring();
    dir.WriteFile("b.txt", "abd"); // one byte changed since the sums were taken
    const std::wstring sums = dir.WriteFile("files.md5", "900150983cd24fb0d6963f7d28e17f72  a.txt\n"
                                                         "900150983cd24fb0d6963f7d28e17f72  b.txt\n")
                                  .wstring();
    const std::wstring extra = dir.WriteFile("extra.txt", "abc").wstring(); // would hash fine
    const std::vector<std::wstring> params = {extra, L"-VERIFY", sums, L"C:\\no such folder"};
    TMessageBoxCatcher boxes;
    TFormHarness h(params);
    EXPECT_TRUE(h.Form().JobRunning()) << "started by the window's creation";
    ASSERT_TRUE(h.WaitForJobEnd());

    const std::wstring text = h.Text();
    const std::wstring reason = Texts::ReasonLabel + Texts::OneChecksumFileReason(L"-VERIFY") + L"\r\n\r\n";
    const std::wstring head = Texts::UnhandledArgumentText(extra) + L"\r\n" + reason +
                              Texts::UnhandledArgumentText(L"C:\\no such folder") + L"\r\n" + reason;
    EXPECT_EQ(text.substr(0, head.size()), head) << Narrow(text);
    const std::wstring summary =
        Texts::ChecksumFileLabel + sums + L"\r\n" + Texts::CountsText(2, 1, 1, 0, 0) + L"\r\n" +
        Texts::DigestsUsedLabel + L"MD5\r\n\r\n";
    ASSERT_GE(text.size(), summary.size());
    EXPECT_EQ(text.substr(text.size() - summary.size()), summary) << Narrow(text);
    EXPECT_NE(text.find(Texts::FileNameLabel + a), std::wstring::npos);
    EXPECT_NE(text.find(Texts::MatchText + std::wstring(L"\r\n")), std::wstring::npos);
    EXPECT_NE(text.find(Texts::MismatchExpectedText(L"900150983cd24fb0d6963f7d28e17f72") + L"\r\n"),
              std::wstring::npos);
    EXPECT_EQ(text.find(Texts::FileNameLabel + extra), std::wstring::npos) << "a path beside the switch was hashed";
    EXPECT_EQ(TFormMainProbe(h.Form()).TaskbarVerifyState(), TBPF_ERROR);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Start runs the same verification again, as after the verify command.
    EXPECT_EQ(h.Form().Jobs().VerifyPath(), sums);
    TFormMainProbe(h.Form()).Command(IDC_Btn_Stop);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), text + text.substr(head.size())) << "not the same blocks below the first";
}

// A checksum file that cannot be read gets the problem block a verification always gives it; a
// switch without its file gets an error block of its own, and the window waits.
TEST(VerifyCommandLine, AMissingOrUnreadableChecksumFileGivesItsProblemBlock) {
    TempDir dir;
    const std::wstring missing = (dir.Path() / L"missing.sha256").wstring();
    const std::wstring locked = dir.WriteFile("locked.sha256", "").wstring();
    // Another program holds the file open without sharing it.
    const TFileHandle hold(CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(hold.Valid());
    struct TCase {
        const char* What;
        std::vector<std::wstring> Params;
        std::wstring Text;
        bool Fault; // the taskbar button's error state
    } const cases[] = {
        {"missing",
         {L"/verify", missing},
         Texts::OpenFailedLabel + missing + L"\r\n" + Texts::ReasonLabel + SysErrorMessage(ERROR_FILE_NOT_FOUND) +
             L"\r\n\r\n",
         true},
        {"held open",
         {L"/verify", locked},
         Texts::OpenFailedLabel + locked + L"\r\n" + Texts::ReasonLabel + SysErrorMessage(ERROR_SHARING_VIOLATION) +
             L"\r\n\r\n",
         true},
        {"no checksum file",
         {L"/Verify"},
         Texts::SwitchErrorText(L"/Verify") + L"\r\n" + Texts::ReasonLabel + Texts::SwitchWithoutFileReason +
             L"\r\n\r\n",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMessageBoxCatcher boxes;
        TFormHarness h(c.Params);
        ASSERT_TRUE(h.WaitForJobEnd());
        EXPECT_EQ(h.Text(), c.Text) << Narrow(h.Text());
        EXPECT_EQ(TFormMainProbe(h.Form()).TaskbarVerifyState() == TBPF_ERROR, c.Fault);
        EXPECT_TRUE(boxes.Boxes().empty());
        // Idle as after a job: the view's commands are offered.
        EXPECT_TRUE(Controls(h.Form()).RichEdit1.Enabled());
        EXPECT_TRUE(Controls(h.Form()).Btn_Copy.Enabled());
        EXPECT_EQ(Controls(h.Form()).Btn_Stop.Text(), Texts::StartCaption);
    }
}

} // namespace
