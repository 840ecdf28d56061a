// The colour of each line of the result view, told from its text: which lines are faults (red),
// which are matches (green), and that the chosen red and green read on light and dark windows.
// Where the program has a function that writes the line, the line comes from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "VerifyReport.h"
#include "CommandLine.h"
#include "ResultViewTone.h"
#include "Texts.h"
#include "support/TextHelpers.h"

namespace {

// The lines of a text with CR LF breaks, without their breaks.
std::vector<std::wstring> Lines(const std::wstring& Text) {
    std::vector<std::wstring> lines;
    size_t from = 0;
    for (size_t at; (at = Text.find(L"\r\n", from)) != std::wstring::npos; from = at + 2)
        lines.push_back(Text.substr(from, at - from));
    if (from < Text.size())
        lines.push_back(Text.substr(from));
    return lines;
}

const char* Name(TLineTone Tone) {
    return Tone == TLineTone::Fault     ? "Fault"
           : Tone == TLineTone::Match   ? "Match"
           : Tone == TLineTone::Warning ? "Warning"
                                        : "Plain";
}

TEST(LineTone, MismatchesErrorReasonsAndFaultCountsAreFaultsAndMatchesMatch) {
    // The summary's lines: the checksum file, then the counts.
    auto summaryLine = [](TVerifyTally Tally, size_t Index) {
        TVerifySummary summary;
        summary.Tally = Tally;
        return Lines(VerifySummaryBlock(L"C:\\sums\\SHA256SUMS", summary))[Index];
    };
    auto countLine = [&](TVerifyTally Tally) {
        return summaryLine(Tally, 1);
    };
    TChecksumFile badLine;
    badLine.BadLines = {1};
    const std::wstring match = Texts::MatchText;
    // A count line cut short: before its mismatches, and with their number missing.
    const std::wstring counts = Texts::CountsText(3, 3, 0, 0, 0);
    const std::wstring beforeDifferent = counts.substr(0, counts.find(Texts::CountDifferentLabel));
    struct TCase {
        std::wstring Line;
        TLineTone Tone;
    } const cases[] = {
        {Lines(VerifyResultLine(true, L"900150983cd24fb0d6963f7d28e17f72"))[0], TLineTone::Match},
        {Lines(VerifyResultLine(false, L"900150983cd24fb0d6963f7d28e17f72"))[0], TLineTone::Fault},
        // The hash job's error block: "打开失败：<path>", then the reason.
        {Texts::OpenFailedLabel + std::wstring(L"C:\\gone.txt"), TLineTone::Plain},
        {Texts::ReasonLabel + std::wstring(L"系统找不到指定的文件。"), TLineTone::Fault},
        // A checksum file with nothing to verify.
        {Lines(ChecksumFileProblemBlock(L"C:\\empty.md5", TChecksumFileProblem::Empty, {}))[0], TLineTone::Plain},
        {Lines(ChecksumFileProblemBlock(L"C:\\empty.md5", TChecksumFileProblem::Empty, {}))[1], TLineTone::Fault},
        {Lines(ChecksumFileProblemBlock(L"C:\\bad.md5", TChecksumFileProblem::NoUsableLine, badLine))[1],
         TLineTone::Fault},
        // A command line argument a verification leaves aside.
        {Lines(CommandLineProblemBlocks(ParseCommandLine({L"/verify", L"a.md5", L"x"}))[0])[0], TLineTone::Plain},
        {Lines(CommandLineProblemBlocks(ParseCommandLine({L"/verify", L"a.md5", L"x"}))[0])[1], TLineTone::Fault},
        // The summary: its count line is a fault when it counts a mismatch or an unreadable file.
        {summaryLine({0, 1, 1}, 0), TLineTone::Plain},
        {countLine({3, 0, 0}), TLineTone::Plain},
        {countLine({0, 0, 0}), TLineTone::Plain},
        {countLine({3, 1, 0}), TLineTone::Fault},
        {countLine({3, 0, 1}), TLineTone::Fault},
        {countLine({0, 10, 20}), TLineTone::Fault},
        {countLine({100, 0, 0}), TLineTone::Plain},  // zeros elsewhere in a count do not count
        {countLine({2, 0, 0, 3}), TLineTone::Plain}, // files the user does not have are no fault
        {countLine({0, 100, 0}), TLineTone::Fault},
        {Lines(BadLinesLine({3, 7}))[0], TLineTone::Plain},
        // A publisher's signature: valid green, invalid red, cannot verify yellow; the note of a
        // signature not checked stays plain.
        {Texts::SignatureValidText(L"A <a@example.org>", L"ABCD EF01", L""), TLineTone::Match},
        {Texts::SignatureInvalidText, TLineTone::Fault},
        {Texts::SignatureUnverifiedText(Texts::SignatureWeakDigest), TLineTone::Warning},
        {Texts::SignatureText, TLineTone::Plain},
        {Texts::FileNameLabel + std::wstring(Texts::SignatureInvalidText), TLineTone::Plain},
        // Everything else of a block, and look-alikes that are not the job's lines.
        {Texts::FileNameLabel + (L"C:\\" + std::wstring(Texts::MismatchText) + L".txt"), TLineTone::Plain},
        {L"MD5: 900150983cd24fb0d6963f7d28e17f72", TLineTone::Plain},
        {Texts::CancelText, TLineTone::Plain},
        {L"", TLineTone::Plain},
        {match + L"之后", TLineTone::Plain},
        {match.substr(0, match.size() - 1), TLineTone::Plain},
        {L" " + std::wstring(Texts::ReasonLabel) + L"indented", TLineTone::Plain},
        {beforeDifferent, TLineTone::Plain},
        {beforeDifferent + Texts::CountDifferentLabel + L"个", TLineTone::Plain},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << (&c - cases));
        EXPECT_STREQ(Name(LineTone(c.Line)), Name(c.Tone));
    }
}

constexpr uint32_t Rgb(unsigned R, unsigned G, unsigned B) {
    return R | (G << 8) | (B << 16);
}

// WCAG's contrast ratio (https://www.w3.org/TR/WCAG21/#dfn-contrast-ratio).
double Contrast(uint32_t A, uint32_t B) {
    auto luminance = [](uint32_t C) {
        auto channel = [](uint32_t V) {
            const double c = (V & 0xFF) / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(C) + 0.7152 * channel(C >> 8) + 0.0722 * channel(C >> 16);
    };
    const double a = luminance(A), b = luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(ToneColour, RedGreenAndYellowReadOnLightAndDarkWindowsAndPlainLinesKeepTheText) {
    const uint32_t text = Rgb(1, 2, 3);
    const uint32_t backgrounds[] = {
        Rgb(255, 255, 255),                  // the default window
        Rgb(255, 255, 225),                  // a tinted light theme
        Rgb(240, 240, 240),                  // button face
        Rgb(0, 0, 0),       Rgb(30, 30, 30), // dark themes
        Rgb(0, 0, 96),                       // a dark blue
    };
    for (uint32_t back : backgrounds) {
        SCOPED_TRACE(testing::Message() << std::hex << back);
        EXPECT_EQ(ToneColour(TLineTone::Plain, back, text), text);
        const uint32_t red = ToneColour(TLineTone::Fault, back, text);
        const uint32_t green = ToneColour(TLineTone::Match, back, text);
        const uint32_t yellow = ToneColour(TLineTone::Warning, back, text);
        // AA contrast for normal text, and the hue plain to see.
        EXPECT_GE(Contrast(red, back), 4.5);
        EXPECT_GE(Contrast(green, back), 4.5);
        EXPECT_GE(Contrast(yellow, back), 4.5);
        EXPECT_GT(yellow & 0xFF, 2 * ((yellow >> 16) & 0xFF)) << "not yellow";
        EXPECT_GT((yellow >> 8) & 0xFF, 2 * ((yellow >> 16) & 0xFF)) << "not yellow";
        EXPECT_GT(red & 0xFF, 2 * ((red >> 8) & 0xFF)) << "not red";
        EXPECT_GT((green >> 8) & 0xFF, 2 * (green & 0xFF)) << "not green";
        EXPECT_GT((green >> 8) & 0xFF, 2 * ((green >> 16) & 0xFF)) << "not green";
    }
}

} // namespace
