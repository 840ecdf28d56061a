// The texts of a verification: the result line of each file, the closing summary with the lines
// that could not be understood, the error block of an unusable checksum file, and the tally.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VerifyReport.h"

namespace {

TEST(VerifyReport, ResultLineShowsTheExpectedDigestAsWritten) {
    EXPECT_EQ(VerifyResultLine(true, L"ABCDEF01"), L"校验结果: 一致\r\n");
    EXPECT_EQ(VerifyResultLine(false, L"ABCDEF01"), L"校验结果: 不一致（校验文件中为 ABCDEF01）\r\n");
    EXPECT_EQ(VerifyResultLine(false, L"abcdef01"), L"校验结果: 不一致（校验文件中为 abcdef01）\r\n");
}

TEST(VerifyReport, SummaryBlock) {
    TVerifyTally tally;
    for (auto outcome : {TVerifyOutcome::Equal, TVerifyOutcome::Different, TVerifyOutcome::Equal,
                         TVerifyOutcome::Unreadable, TVerifyOutcome::Equal})
        tally.Add(outcome);
    const std::wstring head =
        L"校验文件: C:\\下载\\SHA256SUMS\r\n共 5 个文件：一致 3 个，不一致 1 个，无法读取 1 个\r\n";

    struct Case {
        std::vector<int> BadLines;
        std::wstring Last;
    };
    const std::vector<Case> cases = {
        {{}, L""},
        {{3}, L"无法识别的行: 1 行（第 3 行）\r\n"},
        {{3, 7}, L"无法识别的行: 2 行（第 3、7 行）\r\n"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, L"无法识别的行: 10 行（第 1、2、3、4、5、6、7、8、9、10 行）\r\n"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 40}, L"无法识别的行: 12 行（第 1、2、3、4、5、6、7、8、9、10 行等）\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BadLines.size());
        EXPECT_EQ(VerifySummaryBlock(L"C:\\下载\\SHA256SUMS", tally, c.BadLines), head + c.Last);
    }
}

TEST(VerifyReport, TallyFaultWhenAnyFileDiffersOrCannotBeRead) {
    struct Case {
        std::vector<TVerifyOutcome> Outcomes;
        bool Fault;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{TVerifyOutcome::Equal, TVerifyOutcome::Equal}, false},
        {{TVerifyOutcome::Equal, TVerifyOutcome::Different}, true},
        {{TVerifyOutcome::Unreadable, TVerifyOutcome::Equal}, true},
    };
    for (const auto& c : cases) {
        TVerifyTally tally;
        for (auto outcome : c.Outcomes)
            tally.Add(outcome);
        EXPECT_EQ(tally.Total(), static_cast<int64_t>(c.Outcomes.size()));
        EXPECT_EQ(tally.AnyFault(), c.Fault);
    }
}

TEST(VerifyReport, ProblemBlockOfAnUnusableChecksumFile) {
    EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", TChecksumFileProblem::Empty, {}),
              L"校验文件: C:\\a.md5\r\n错误原因：校验文件为空\r\n");
    EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", TChecksumFileProblem::NoUsableLine, {1, 2}),
              L"校验文件: C:\\a.md5\r\n错误原因：校验文件中没有可识别的校验行\r\n无法识别的行: 2 行（第 1、2 行）\r\n");
    EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", TChecksumFileProblem::TooLarge, {}),
              L"校验文件: C:\\a.md5\r\n错误原因：校验文件过大\r\n");
}

} // namespace
