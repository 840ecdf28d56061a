// The built program as a user starts it: paths on its command line, or the command of the
// Explorer verb on checksum files; the window read from outside once its job has ended, then
// closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ResultView.h"
#include "ShellIntegration.h"
#include "Texts.h"
#include "VeskarVersion.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/windows/BuiltProgram.h"
#include "support/windows/UnixSide.h"
#include "WindowFinder.h"

namespace {

std::wstring ProgramPath() {
    return BuiltProgramPath();
}

constexpr wchar_t FoxDigestLines[] = L"MD5: 9e107d9d372bb6826bd81d3542a419d6\r\n"
                                     L"SHA1: 2fd4e1c67a2d28fced849ee1bb76e7391b93eb12\r\n"
                                     L"SHA256: d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592\r\n"
                                     L"CRC32: 414fa339\r\n";
const std::wstring AbcDigestLines = AllDigestLines(AbcDigests);

std::wstring Native(const std::filesystem::path& Path) {
    return std::filesystem::path(Path).make_preferred().wstring();
}

// Starts the program with Arguments (in Folder, when given), waits until its job has ended, reads
// its caption and its view, and closes it as a user would; the program must then end with code 0.
void RunProgram(const std::wstring& Arguments, std::wstring& Caption, std::wstring& Text,
                const std::wstring& Folder = {}) {
    const std::wstring exe = ProgramPath();
    ASSERT_FALSE(exe.empty()) << "VESKAR_EXE is not set";
    TProcessGuard guard;
    DWORD processId = 0;
    ASSERT_TRUE(StartProgram(L"\"" + exe + L"\" " + Arguments, guard, processId, Folder));

    const HWND form = WaitForProgramWindow(processId, 60000);
    ASSERT_NE(form, nullptr) << "the window did not appear";
    Caption = WindowText(form);
    ASSERT_TRUE(WaitForProgramJobEnd(form, 60000)) << "the job did not end";
    Text = ProgramViewText(form);

    PostMessageW(form, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(guard.Process, 30000), WAIT_OBJECT_0) << "the program did not end";
    DWORD exitCode = 1;
    GetExitCodeProcess(guard.Process, &exitCode);
    EXPECT_EQ(exitCode, 0u);
}

TEST(EndToEnd, ProgramHashesItsCommandLineAndClosesCleanly) {
    TempDir dir;
    auto fox = Native(dir.WriteFile("tree/fox.txt", "The quick brown fox jumps over the lazy dog"));
    auto abc = Native(dir.WriteFile("tree/sub/abc.txt", "abc"));
    const std::wstring tree = Native(dir.Path() / "tree");
    const std::wstring missing = Native(dir.Path() / "missing.txt");
    // A quoted folder that ends in a backslash, as shells complete it: the quote only groups.
    dir.WriteFile("other/x.txt", "abc");
    const std::wstring other = Native(dir.Path() / "other") + L"\\";

    std::wstring caption, text;
    RunProgram(L"\"" + tree + L"\" \"" + missing + L"\" \"" + other + L"\"", caption, text);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(caption, Texts::WindowCaption(VESKAR_VERSION_SHORT_W));
    // The folder walk queues the sub-folder's files before the folder's own.
    const size_t abcAt = text.find(Texts::FileNameLabel + abc + L"\r\n");
    const size_t foxAt = text.find(Texts::FileNameLabel + fox + L"\r\n");
    const size_t missingAt = text.find(Texts::OpenFailedLabel + missing + L"\r\n" + Texts::ReasonLabel);
    ASSERT_NE(abcAt, std::wstring::npos) << text.c_str();
    ASSERT_NE(foxAt, std::wstring::npos);
    ASSERT_NE(missingAt, std::wstring::npos);
    EXPECT_LT(abcAt, foxAt);
    EXPECT_LT(foxAt, missingAt);
    // Walked: the entry's path is the folder as received, a backslash and the name.
    const size_t otherAt = text.find(Texts::FileNameLabel + other + L"\\x.txt\r\n");
    ASSERT_NE(otherAt, std::wstring::npos) << text.c_str();
    EXPECT_LT(missingAt, otherAt);
    EXPECT_NE(text.find(AbcDigestLines, abcAt), std::wstring::npos);
    EXPECT_NE(text.find(FoxDigestLines, foxAt), std::wstring::npos);
}

// A file of "abc" made through the extended-length form, so that a name that ends in a dot or a
// blank keeps it; removed the same way when the scope ends.
struct TFileKeepingItsName {
    std::wstring Extended;
    explicit TFileKeepingItsName(const std::wstring& Path) : Extended(L"\\\\?\\" + Path) {
        HANDLE file = CreateFileW(Extended.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD written = 0;
        WriteFile(file, "abc", 3, &written, nullptr);
        CloseHandle(file);
    }
    ~TFileKeepingItsName() { DeleteFileW(Extended.c_str()); }
};

// Relative paths on the command line are reported with their full path, as a dropped or chosen
// file is, against the folder the program started in; a name keeps its trailing dot or blank.
TEST(EndToEnd, RelativePathsAreReportedFullWithEveryNameAsGiven) {
    TempDir dir;
    const std::wstring folder = Native(dir.MakeDir("work"));
    dir.WriteFile("work/README.md", "abc");
    dir.MakeDir("work/sub");
    TFileKeepingItsName dot(folder + L"\\name.");
    TFileKeepingItsName blank(folder + L"\\sub\\name ");

    std::wstring caption, text;
    RunProgram(L"README.md name. \"sub\\name \"", caption, text, folder);
    if (HasFatalFailure())
        return;
    for (const wchar_t* name : {L"README.md", L"name.", L"sub\\name "}) {
        const std::wstring line = Texts::FileNameLabel + folder + L"\\" + name + L"\r\n";
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        const size_t at = text.find(line);
        ASSERT_NE(at, std::wstring::npos) << text.c_str();
        EXPECT_EQ(text.find(AbcDigestLines, at), text.find(L"MD5: ", at)) << "not hashed";
    }
}

// Explorer runs the verb's command with the checksum file for %1: the program verifies it.
TEST(EndToEnd, TheVerifyVerbsCommandVerifiesTheChecksumFile) {
    TempDir dir;
    const std::wstring fox = Native(dir.WriteFile("fox.txt", "The quick brown fox jumps over the lazy dog"));
    dir.WriteFile("abc.txt", "abd"); // one byte changed since the sums were taken
    const std::wstring sums = Native(
        dir.WriteFile("my sums.sha256", "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592  fox.txt\n"
                                        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  abc.txt\n"));
    std::wstring command = VerifyVerbCommandLine(ProgramPath());
    command.replace(command.find(L"%1"), 2, sums);
    const std::wstring program = L"\"" + ProgramPath() + L"\" ";
    ASSERT_EQ(command.rfind(program, 0), 0u);

    std::wstring caption, text;
    RunProgram(command.substr(program.size()), caption, text);
    if (HasFatalFailure())
        return;
    const size_t foxAt = text.find(Texts::FileNameLabel + fox + L"\r\n");
    ASSERT_NE(foxAt, std::wstring::npos) << text.c_str();
    EXPECT_NE(text.find(L"SHA256: d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592\r\n" +
                            std::wstring(Texts::MatchText) + L"\r\n",
                        foxAt),
              std::wstring::npos);
    EXPECT_NE(
        text.find(Texts::MismatchExpectedText(L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")),
        std::wstring::npos);
    const std::wstring summary = Texts::ChecksumFileLabel + sums + L"\r\n" + Texts::CountsText(2, 1, 1, 0, 0) + L"\r\n" +
                                std::wstring(Texts::DigestsUsedLabel) + L"SHA256\r\n";
    ASSERT_GE(text.size(), summary.size() + 2);
    EXPECT_EQ(text.substr(text.size() - summary.size() - 2), summary + L"\r\n") << text.c_str();
}

// A tree as a Unix side can hold it: names that Windows would cut, a folder link back into the
// tree, a FIFO and a link to an endless device. Every file is reported once, the odd names with
// their digests, the FIFO and the device with an error block, and the job ends.
TEST(EndToEnd, ATreeOfOddEntriesIsReportedOnceEachAndTheJobEnds) {
    if (!UnderWine())
        GTEST_SKIP() << "the tree is made on the Unix side of Wine";
    TempDir dir;
    TUnixTreeRemoval removal(dir.Path().wstring());
    const std::wstring tree = Native(dir.MakeDir("tree"));
    dir.WriteFile("tree/sub/abc.txt", "abc");
    const std::string unix = UnixPath(tree);
    ASSERT_TRUE(RunUnixScript("cd '" + unix + "' && printf abc > 'trailingdot.txt.' && printf abc > 'dots...' && " +
                              "printf abc > 'endspace.txt ' && ln -s .. sub/loop && mkfifo fifo && " +
                              "ln -s /dev/zero zero"));

    std::wstring caption, text;
    RunProgram(L"\"" + tree + L"\"", caption, text);
    if (HasFatalFailure())
        return;
    for (const wchar_t* name : {L"sub\\abc.txt", L"dots...", L"endspace.txt ", L"trailingdot.txt."}) {
        const std::wstring line = Texts::FileNameLabel + tree + L"\\" + name + L"\r\n";
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        const size_t at = text.find(line);
        EXPECT_NE(at, std::wstring::npos) << "not reported";
        if (at == std::wstring::npos)
            continue;
        EXPECT_EQ(text.find(line, at + 1), std::wstring::npos) << "reported more than once";
        EXPECT_EQ(text.find(AbcDigestLines, at), text.find(L"MD5: ", at)) << "not hashed";
    }
    for (const wchar_t* name : {L"fifo", L"zero"})
        EXPECT_NE(text.find(Texts::OpenFailedLabel + tree + L"\\" + name + L"\r\n" + Texts::ReasonLabel),
                  std::wstring::npos)
            << name;
    EXPECT_EQ(text.find(L"loop"), std::wstring::npos) << "walked into the link back into the tree";
}

} // namespace
