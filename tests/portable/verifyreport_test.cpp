// The texts of a verification: the result line of each file, the block of the missing files, the
// closing summary, the error block of an unusable checksum file, the tally and its verdict, and
// how names from a checksum file are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VerifyReport.h"
#include "ChecksumParser.h"
#include "TextCodec.h"
#include "Texts.h"
#include "VisibleName.h"

namespace {

// A line as the blocks hold it.
std::wstring Line(const std::wstring& Text) {
    // A block is such lines joined together, so its last line ends in CR LF as well.
    return Text + L"\r\n";
}

// Line numbers as the bad lines' line lists them.
std::wstring Numbers(const std::vector<int>& Lines) {
    // The separator goes in front of a number once there is text already: {3, 7} gives 3,
    // separator, 7, and a single number stands without one.
    std::wstring text;
    for (int line : Lines)
        text += (text.empty() ? L"" : Texts::BadLineSeparator) + std::to_wstring(line);
    return text;
}

TEST(VerifyReport, ResultLineShowsTheExpectedDigestAsWritten) {
    EXPECT_EQ(VerifyResultLine(true, L"ABCDEF01"), Line(Texts::MatchText));
    // This check and the next differ only in the digest's case, so changing the case on the way to
    // the line would fail one of them.
    EXPECT_EQ(VerifyResultLine(false, L"ABCDEF01"), Line(Texts::MismatchExpectedText(L"ABCDEF01")));
    EXPECT_EQ(VerifyResultLine(false, L"abcdef01"), Line(Texts::MismatchExpectedText(L"abcdef01")));
}

TEST(VerifyReport, SummaryBlock) {
    const std::wstring path = L"C:\\下载\\SHA256SUMS";
    const std::wstring head = Line(Texts::ChecksumFileLabel + path);
    // Three equal, two missing and one of each other outcome, 7 in total; CountsText below takes
    // that total as its first argument.
    const TVerifyTally mixed{3, 1, 1, 2};
    const std::wstring mixedCounts = Line(Texts::CountsText(7, 3, 1, 1, 2));
    TDigestChoice twoDigests;
    // Chosen in the opposite order to the one expected in the text, so the order of choosing
    // cannot be what decides the line.
    twoDigests[TChecksumAlgorithm::BLAKE3] = true;
    twoDigests[TChecksumAlgorithm::SHA256] = true;

    struct Case {
        const char* What;
        TVerifySummary Summary;
        std::wstring Rest;
    };
    // The summaries are filled by position: tally, bad line numbers, entries outside the folder,
    // signature present, message without signature, line of an unended signature, digests used.
    // Members left out at the end are value-initialized, and a new member in the middle would
    // shift the values after it. The combined case fixes the order of the lines: counts, entries
    // outside, bad lines, signature. Up to ten bad line numbers are listed; with twelve, the count
    // says 12, the first ten are named, and the flag for more is set.
    const std::vector<Case> cases = {
        {"counts only", {mixed, {}, 0, false, {}}, mixedCounts},
        {"one bad line", {mixed, {3}, 0, false, {}}, mixedCounts + Line(Texts::BadLinesText(1, L"3", false))},
        {"two bad lines",
         {mixed, {3, 7}, 0, false, {}},
         mixedCounts + Line(Texts::BadLinesText(2, Numbers({3, 7}), false))},
        {"ten bad lines",
         {mixed, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, false, {}},
         mixedCounts + Line(Texts::BadLinesText(10, Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), false))},
        {"more than ten",
         {mixed, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 40}, 0, false, {}},
         mixedCounts + Line(Texts::BadLinesText(12, Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), true))},
        {"entries outside the folder, signed",
         {mixed, {4}, 2, true, {}},
         mixedCounts + Line(Texts::OutsideFolderText(2)) + Line(Texts::BadLinesText(1, L"4", false)) +
             Line(Texts::SignatureText)},
        {"a signed message without its signature",
         {mixed, {}, 0, false, true, 0},
         mixedCounts + Line(Texts::MessageWithoutSignatureText)},
        {"a signature without its end", {mixed, {}, 0, false, false, 7}, mixedCounts + Line(Texts::UnendedSignatureText(7))},
        {"the digests used, in the table's order",
         {mixed, {}, 0, false, false, 0, twoDigests},
         mixedCounts + Line(Texts::DigestsUsedLabel + std::wstring(L"SHA256、BLAKE3"))},
        {"not one listed file exists",
         {{0, 0, 0, 3}, {}, 3, false, {}},
         Line(Texts::CountsText(3, 0, 0, 0, 3)) + Line(Texts::NoListedFileExists) + Line(Texts::OutsideFolderText(3))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The head with the checksum file's path is the same for the whole table, so Rest holds
        // just what the summary adds to it.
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
    // A different or unreadable file makes a Fault whatever else was found. Missing files alone
    // give MissingOnly as long as at least one file was equal; if everything is missing, nothing
    // was verified and the verdict is Fault again.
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
        // Missing files count towards the total too: one equal and two missing make 3.
        EXPECT_EQ(tally.Total(), static_cast<int64_t>(c.Outcomes.size()));
        EXPECT_EQ(tally.Verdict(), c.Verdict);
    }
}

// The problem that the job finds in a parsed file, and the block it shows for it.
TEST(VerifyReport, ProblemOfAnUnusableChecksumFile) {
    const std::string md5 = "d41d8cd98f00b204e9800998ecf8427e";
    const std::string signedFrame = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n"
                                    "-----BEGIN PGP SIGNATURE-----\nabc\n-----END PGP SIGNATURE-----\n";
    // ReasonLabel has no line break after it, so the first text of Rest continues the same line.
    const std::wstring head = Line(Texts::ChecksumFileLabel + std::wstring(L"C:\\a.md5")) + Texts::ReasonLabel;
    struct Case {
        const char* What;
        std::string Bytes;
        TChecksumFileProblem Problem;
        std::wstring Rest;
    };
    const std::vector<Case> cases = {
        {"nothing at all", "", TChecksumFileProblem::Empty, Line(Texts::EmptyChecksumFile)},
        {"blank lines", " \r\n\t\n\n", TChecksumFileProblem::Empty, Line(Texts::EmptyChecksumFile)},
        {"comments only", "# made by hand\n; and this\n", TChecksumFileProblem::NoChecksumLine,
         Line(Texts::NoChecksumLine)},
        {"a signature and nothing signed", signedFrame, TChecksumFileProblem::NoChecksumLine,
         Line(Texts::NoChecksumLine) + Line(Texts::SignatureText)},
        {"a signed message and no signature", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# c\n",
         TChecksumFileProblem::NoChecksumLine, Line(Texts::NoChecksumLine) + Line(Texts::MessageWithoutSignatureText)},
        {"lines not understood", "zz\n\nyy\n", TChecksumFileProblem::NoUsableLine,
         Line(Texts::NoUsableChecksumLine) + Line(Texts::BadLinesText(2, Numbers({1, 3}), false))},
        {"an entry", md5 + "  a\n", TChecksumFileProblem::None, L""},
        {"a line beyond the limit", "# c\n" + md5 + "  " + std::string(MaxChecksumLineLength, 'n') + "\n",
         TChecksumFileProblem::LineTooLong, Line(Texts::ChecksumLineTooLongText(2, 131072))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TChecksumFile file = ParseChecksumFile(c.Bytes, L"C:\\a.md5", nullptr);
        EXPECT_EQ(ProblemOf(file), c.Problem);
        // A usable file has no problem block, so for the plain entry only ProblemOf is checked.
        if (c.Problem != TChecksumFileProblem::None) {
            EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", c.Problem, file), head + c.Rest);
        }
    }
    // Refused by their size before they are read, or by their count of entries.
    EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", TChecksumFileProblem::TooLarge),
              head + Line(Texts::ChecksumFileTooLargeText(256)));
    // No parsed file is passed here, so the block consists of the head and the reason alone. The
    // limits are spelled out as numbers, which makes a changed limit fail the test.
    EXPECT_EQ(ChecksumFileProblemBlock(L"C:\\a.md5", TChecksumFileProblem::TooManyEntries),
              head + Line(Texts::TooManyChecksumLinesText(1000000)));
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
    // The leading backslash marks the name as escaped. "\\n" and "\\r" are two characters each in
    // the file, and only the final "\n" ends the line, so the parser sees a single entry.
    const std::string forged = "\\d41d8cd98f00b204e9800998ecf8427e  x\\n" + ToUtf8(Texts::MatchText) + "\\r\n";
    const TChecksumFile file = ParseChecksumFile(forged, L"C:\\s\\x.md5", nullptr);
    ASSERT_EQ(file.Entries.size(), 1u);
    // Makes sure the path really holds raw breaks before the block is tested; otherwise the check
    // below would prove nothing.
    ASSERT_EQ(file.Entries[0].Path, L"C:\\s\\x\n" + std::wstring(Texts::MatchText) + L"\r");
    const std::wstring block = MissingFilesBlock({file.Entries[0].Path});
    // Two lines in all, the heading and the name: the match text stays inside the name's line and
    // cannot pass for a result of its own.
    EXPECT_EQ(block, Line(Texts::MissingFilesText(1)) + L"C:\\s\\x\\n" + Texts::MatchText + L"\\r\r\n");
    // With nothing missing there is no heading either.
    EXPECT_EQ(MissingFilesBlock({}), L"");
    // The checksum file's own path is shown the same way; a raw break in it would leave a line
    // feed directly before ".md5".
    EXPECT_EQ(VerifySummaryBlock(L"C:\\s\\x\n.md5", {}).find(L"\n."), std::wstring::npos);
}

} // namespace
