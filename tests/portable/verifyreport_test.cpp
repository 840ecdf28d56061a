// The texts of a verification: the result line of each file, the block of the missing files, the
// closing summary, the error block of an unusable checksum file, the tally and its verdict, and
// how names from a checksum file are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VerifyReport.h"
#include "ChecksumParser.h"
#include "VisibleName.h"

namespace {

TEST(VerifyReport, ResultLineShowsTheExpectedDigestAsWritten) {
    EXPECT_EQ(VerifyResultLine(true, L"ABCDEF01"), L"校验结果: 一致\r\n");
    EXPECT_EQ(VerifyResultLine(false, L"ABCDEF01"), L"校验结果: 不一致（校验文件中为 ABCDEF01）\r\n");
    EXPECT_EQ(VerifyResultLine(false, L"abcdef01"), L"校验结果: 不一致（校验文件中为 abcdef01）\r\n");
}

TEST(VerifyReport, SummaryBlock) {
    const std::wstring path = L"C:\\下载\\SHA256SUMS";
    const std::wstring head = L"校验文件: C:\\下载\\SHA256SUMS\r\n";
    const TVerifyTally mixed{3, 1, 1, 2};
    const std::wstring mixedCounts = L"共 7 个文件：一致 3 个，不一致 1 个，无法读取 1 个，未找到 2 个\r\n";

    struct Case {
        const char* What;
        TVerifySummary Summary;
        std::wstring Rest;
    };
    const std::vector<Case> cases = {
        {"counts only", {mixed, {}, 0, false}, mixedCounts},
        {"one bad line", {mixed, {3}, 0, false}, mixedCounts + L"无法识别的行: 1 行（第 3 行）\r\n"},
        {"two bad lines", {mixed, {3, 7}, 0, false}, mixedCounts + L"无法识别的行: 2 行（第 3、7 行）\r\n"},
        {"ten bad lines",
         {mixed, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, false},
         mixedCounts + L"无法识别的行: 10 行（第 1、2、3、4、5、6、7、8、9、10 行）\r\n"},
        {"more than ten",
         {mixed, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 40}, 0, false},
         mixedCounts + L"无法识别的行: 12 行（第 1、2、3、4、5、6、7、8、9、10 行等）\r\n"},
        {"entries outside the folder, signed",
         {mixed, {4}, 2, true},
         mixedCounts + L"2 个条目位于校验文件所在文件夹之外\r\n无法识别的行: 1 行（第 4 行）\r\n"
                       L"签名: 校验文件带有 OpenPGP 签名，未验证签名\r\n"},
        {"not one listed file exists",
         {{0, 0, 0, 3}, {}, 3, false},
         L"共 3 个文件：一致 0 个，不一致 0 个，无法读取 0 个，未找到 3 个\r\n校验文件中列出的文件都不存在\r\n"
         L"3 个条目位于校验文件所在文件夹之外\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(VerifySummaryBlock(path, c.Summary), head + c.Rest);
    }
}

TEST(VerifyReport, VerdictOfTheTally) {
    using O = TVerifyOutcome;
    using V = TVerifyVerdict;
    struct Case {
        std::vector<O> Outcomes;
        V Verdict;
    };
    const std::vector<Case> cases = {
        {{O::Equal, O::Equal}, V::Clean},       {{O::Equal, O::Different}, V::Fault},
        {{O::Unreadable, O::Equal}, V::Fault},  {{O::Equal, O::Missing, O::Missing}, V::MissingOnly},
        {{O::Missing, O::Different}, V::Fault}, {{O::Missing, O::Missing}, V::Fault}, // not one listed file exists
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Outcomes.size());
        TVerifyTally tally;
        for (auto outcome : c.Outcomes)
            tally.Add(outcome);
        EXPECT_EQ(tally.Total(), static_cast<int64_t>(c.Outcomes.size()));
        EXPECT_EQ(tally.Verdict(), c.Verdict);
    }
}

// The problem that the job finds in a parsed file, and the block it shows for it.
TEST(VerifyReport, ProblemOfAnUnusableChecksumFile) {
    const std::string md5 = "d41d8cd98f00b204e9800998ecf8427e";
    const std::string signedFrame = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n"
                                    "-----BEGIN PGP SIGNATURE-----\nabc\n-----END PGP SIGNATURE-----\n";
    const std::wstring head = L"校验文件: C:\\a.md5\r\n错误原因：";
    struct Case {
        const char* What;
        std::string Bytes;
        TChecksumFileProblem Problem;
        std::wstring Rest;
    };
    const std::vector<Case> cases = {
        {"nothing at all", "", TChecksumFileProblem::Empty, L"校验文件为空\r\n"},
        {"blank lines", " \r\n\t\n\n", TChecksumFileProblem::Empty, L"校验文件为空\r\n"},
        {"comments only", "# made by hand\n; and this\n", TChecksumFileProblem::NoChecksumLine,
         L"校验文件中没有校验行\r\n"},
        {"a signature and nothing signed", signedFrame, TChecksumFileProblem::NoChecksumLine,
         L"校验文件中没有校验行\r\n签名: 校验文件带有 OpenPGP 签名，未验证签名\r\n"},
        {"lines not understood", "zz\n\nyy\n", TChecksumFileProblem::NoUsableLine,
         L"校验文件中没有可识别的校验行\r\n无法识别的行: 2 行（第 1、3 行）\r\n"},
        {"an entry", md5 + "  a\n", TChecksumFileProblem::None, L""},
        {"a line beyond the limit", "# c\n" + md5 + "  " + std::string(MaxChecksumLineLength, 'n') + "\n",
         TChecksumFileProblem::LineTooLong, L"校验文件第 2 行过长（超过 131072 个字符）\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TChecksumFile file = ParseChecksumFile(c.Bytes, L"C:\\a.md5", nullptr);
        EXPECT_EQ(ProblemOf(file), c.Problem);
        if (c.Problem != TChecksumFileProblem::None) {
            EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", c.Problem, file), head + c.Rest);
        }
    }
    // Refused by their size before they are read, or by their count of entries.
    EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", TChecksumFileProblem::TooLarge),
              head + L"校验文件过大（超过 256 MB）\r\n");
    EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", TChecksumFileProblem::TooManyEntries),
              head + L"校验文件的校验行过多（超过 1000000 行）\r\n");
}

TEST(VisibleName, ControlCharactersAreWrittenOut) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"C:\\数据\\a b.txt", L"C:\\数据\\a b.txt"},  {L"a\nb\rc\td", L"a\\nb\\rc\\td"},
        {std::wstring(L"nul\0x", 5), L"nul\\x00x"},    {L"esc\x1b[31mred", L"esc\\x1b[31mred"},
        {L"del\x7f c1\x85", L"del\\x7f c1\\x85"},      {L"line\u2028para\u2029", L"line\\u2028para\\u2029"},
        {L"evil\u202Etxt.exe", L"evil\\u202etxt.exe"}, {L"\u00FC\u6570", L"\u00FC\u6570"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(VisibleName(name), shown);
}

// A name that sha256sum escaped ("\n" in the file) comes back with a real line break; wherever a
// verification shows it, it stays on its own line.
TEST(VisibleName, AnEscapedNameCannotAddLinesToTheBlocks) {
    const std::string forged = "\\d41d8cd98f00b204e9800998ecf8427e  x\\n校验结果: 一致\\r\n";
    const TChecksumFile file = ParseChecksumFile(forged, L"C:\\s\\x.md5", nullptr);
    ASSERT_EQ(file.Entries.size(), 1u);
    ASSERT_EQ(file.Entries[0].Path, L"C:\\s\\x\n校验结果: 一致\r");
    const std::wstring block = MissingFilesBlock({file.Entries[0].Path});
    EXPECT_EQ(block, L"未找到的文件 (1 个):\r\nC:\\s\\x\\n校验结果: 一致\\r\r\n");
    EXPECT_EQ(MissingFilesBlock({}), L"");
    EXPECT_EQ(VerifySummaryBlock(L"C:\\s\\x\n.md5", {}).find(L"\n."), std::wstring::npos);
}

} // namespace
