// The program's command line: its split into arguments, and what the arguments ask of the
// window (a hash job over paths, or the verification of one checksum file) with the error
// blocks of the arguments a verification leaves aside.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Texts.h"
#include "support/TextHelpers.h"

namespace {

using Paths = std::vector<std::wstring>;

// Double quotes only group, so a quoted folder that ends in a backslash keeps it and is not run
// together with the next argument.
TEST(CommandLineParams, SplitIntoArgumentsWithQuotesThatOnlyGroup) {
    struct TCase {
        const wchar_t* CommandLine;
        Paths Expected;
    } const cases[] = {
        {L"Veskar.exe", {}},
        {L"\"C:\\Program Files\\Veskar.exe\"  ", {}},
        {L"Veskar.exe a.txt \"C:\\x y\\b.txt\"", {L"a.txt", L"C:\\x y\\b.txt"}},
        {L"Veskar.exe \"D:\\My Files\\\" next", {L"D:\\My Files\\", L"next"}},
        {L"Veskar.exe \"D:\\\"", {L"D:\\"}},
        {L"Veskar.exe \\\\srv\\share\\\\a", {L"\\\\srv\\share\\\\a"}},
        {L"Veskar.exe\tC:\\a\t\t C:\\b ", {L"C:\\a", L"C:\\b"}},
        {L"Veskar.exe C:\\a\" b\"c d", {L"C:\\a bc", L"d"}},
        {L"Veskar.exe \"\" \"\"x", {L"x"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Narrow(c.CommandLine));
        EXPECT_EQ(CommandLineParams(c.CommandLine), c.Expected);
    }
}

// The Explorer verb on checksum files runs: "<program>" /verify "%1".
TEST(ParseCommandLine, AVerifySwitchTakesTheNextArgumentAndSetsTheOthersAside) {
    struct TCase {
        const char* What;
        Paths Params;
        bool Verify;
        std::wstring VerifyPath;
        Paths Ignored; // for a verification; else the paths to hash
    } const cases[] = {
        {"paths only", {L"a.txt", L"C:\\dir"}, false, L"", {L"a.txt", L"C:\\dir"}},
        {"the verb's command", {L"/verify", L"C:\\x y\\SHA256SUMS"}, true, L"C:\\x y\\SHA256SUMS", {}},
        {"dash and any letter case", {L"-VeRiFy", L"a.md5"}, true, L"a.md5", {}},
        {"upper case slash", {L"/VERIFY", L"a.md5"}, true, L"a.md5", {}},
        {"paths around it", {L"x.txt", L"/verify", L"a.md5", L"y.txt"}, true, L"a.md5", {L"x.txt", L"y.txt"}},
        {"no checksum file", {L"/verify"}, true, L"", {}},
        {"a second switch is an argument",
         {L"/verify", L"a.md5", L"-verify", L"b.md5"},
         true,
         L"a.md5",
         {L"-verify", L"b.md5"}},
        {"the file named like the switch", {L"/verify", L"-verify"}, true, L"-verify", {}},
        {"near misses are paths",
         {L"/verify:a.md5", L"verify", L"--verify", L"/verif", L"\\verify"},
         false,
         L"",
         {L"/verify:a.md5", L"verify", L"--verify", L"/verif", L"\\verify"}},
        // Full-width letters are not the switch, whatever case folding would say.
        {"full-width letters", {L"/ｖｅｒｉｆｙ", L"a.md5"}, false, L"", {L"/ｖｅｒｉｆｙ", L"a.md5"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TCommandLine line = ParseCommandLine(c.Params);
        EXPECT_EQ(line.Verify, c.Verify);
        EXPECT_EQ(line.VerifyPath, c.VerifyPath);
        EXPECT_EQ(c.Verify ? line.Ignored : line.Paths, c.Ignored);
        EXPECT_TRUE(c.Verify ? line.Paths.empty() : line.Ignored.empty());
    }
}

TEST(ParseCommandLine, EveryArgumentLeftAsideGetsAnErrorBlockAndAHashJobNone) {
    EXPECT_TRUE(CommandLineProblemBlocks(ParseCommandLine({L"a.txt", L"b.txt"})).empty());
    EXPECT_TRUE(CommandLineProblemBlocks(ParseCommandLine({L"/verify", L"a.md5"})).empty());

    // The switch is quoted as it was written.
    const auto leftAside = [](const std::wstring& Argument) {
        return Texts::UnhandledArgumentText(Argument) + L"\r\n" + Texts::ReasonLabel +
               Texts::OneChecksumFileReason(L"-Verify") + L"\r\n";
    };
    EXPECT_EQ(CommandLineProblemBlocks(ParseCommandLine({L"x.txt", L"-Verify", L"a.md5", L"C:\\y z"})),
              (Paths{leftAside(L"x.txt"), leftAside(L"C:\\y z")}));
    EXPECT_EQ(CommandLineProblemBlocks(ParseCommandLine({L"/VERIFY"})),
              (Paths{Texts::SwitchErrorText(L"/VERIFY") + L"\r\n" + Texts::ReasonLabel +
                     Texts::SwitchWithoutFileReason + L"\r\n"}));
}

// COM starts the verb's local server with "-Embedding" alone; anything else is an ordinary start
// whose arguments are paths.
TEST(IsComServerStart, OnlyTheSwitchAloneInAnyCase) {
    EXPECT_TRUE(IsComServerStart({L"-Embedding"}));
    EXPECT_TRUE(IsComServerStart({L"/EMBEDDING"}));
    EXPECT_FALSE(IsComServerStart({}));
    EXPECT_FALSE(IsComServerStart({L"Embedding"}));
    EXPECT_FALSE(IsComServerStart({L"-Embedding", L"C:\\a.txt"}));
    EXPECT_FALSE(IsComServerStart({L"C:\\a.txt", L"-Embedding"}));
    EXPECT_FALSE(IsComServerStart({L"-Embeddings"}));
}

} // namespace
