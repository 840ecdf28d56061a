// A file's report block rendered from its record: which lines the options show and in what order,
// the case of the digests, the time the digests took, a verification's result and the error
// blocks; the name line cut from a path and the rate text. The expected texts are the blocks the
// hash job has always written, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileBlock.h"
#include "Texts.h"

namespace {

// Stands in for the shell's short size, so that the size line shows what was passed where.
std::wstring FakeShortSize(int64_t Size) {
    // Marks the text that came from this function: a size of 3 reads "<3>", while the exact count
    // in parentheses after it is written by FileBlock itself.
    return L"<" + std::to_wstring(Size) + L">";
}

// RFC 1321 and FIPS 180-2 digests of "abc"; CRC-32 from zlib.
constexpr wchar_t Md5[] = L"900150983cd24fb0d6963f7d28e17f72";
constexpr wchar_t Sha1[] = L"a9993e364706816aba3e25717850c26c9cd0d89d";
constexpr wchar_t Sha256[] = L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr wchar_t Crc32[] = L"352441c2";

// The record the cases start from. Version, Modified, Check and Failure stay as a new record has
// them, so a case that needs one sets it itself.
TFileRecord Abc() {
    TFileRecord r;
    r.Path = L"C:\\d\\abc.txt";
    r.ListedPath = L"C:\\d\\abc.txt";
    r.Size = 3;
    // The position in the list picks the digest, in the order MD5, SHA1, SHA256, CRC32; a digest
    // whose place holds no text gets no line in the block.
    r.Digests = {Md5, Sha1, Sha256, Crc32};
    // Zero is a known time and prints as "0.00s" when CalcTime is on. Only a reset value, as in
    // the case without digests, drops the time line.
    r.ElapsedMs = 0;
    return r;
}

// Switches off the optional lines. The digest lines still appear, because they depend on what the
// record holds and not on these options.
THashOptions NameOnly() {
    THashOptions o;
    o.Path = o.Size = o.Ver = o.Time = o.CalcTime = o.Upcase = false;
    return o;
}

// Ends with a line break, so a case can append the time or result line directly.
const std::wstring AllDigests =
    std::wstring(L"MD5: ") + Md5 + L"\r\nSHA1: " + Sha1 + L"\r\nSHA256: " + Sha256 + L"\r\nCRC32: " + Crc32 + L"\r\n";

// One rendering: the record and options that go in, and the exact whole text that must come out,
// line breaks included.
struct TCase {
    const char* What;
    TFileRecord Record;
    THashOptions Options;
    std::wstring Block;
};

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    // Each case gets a fresh Abc() and NameOnly() and then changes only what it is about, so no
    // case depends on an earlier one or on their order.
    const auto add = [&](const char* What, auto&& ChangeRecord, auto&& ChangeOptions, std::wstring Block) {
        TCase c{What, Abc(), NameOnly(), std::move(Block)};
        ChangeRecord(c.Record);
        ChangeOptions(c.Options);
        cases.push_back(std::move(c));
    };
    // Generic because it fills either place, the record's change or the options' change.
    const auto same = [](auto&) {
    };

    add("the name and the digests in the table's order", same, same, L"文件名称: abc.txt\r\n" + AllDigests);
    add(
        "the whole path", same, [](THashOptions& o) { o.Path = true; }, L"文件名称: C:\\d\\abc.txt\r\n" + AllDigests);
    add(
        "a drive-relative name is cut at the colon", [](TFileRecord& r) { r.ListedPath = L"C:abc.txt"; }, same,
        L"文件名称: abc.txt\r\n" + AllDigests);
    add(
        "control characters in the name are written out", [](TFileRecord& r) { r.ListedPath = L"C:\\d\\a\nb"; }, same,
        L"文件名称: a\\nb\r\n" + AllDigests);
    add(
        "upper case for every digest", same, [](THashOptions& o) { o.Upcase = true; },
        L"文件名称: abc.txt\r\nMD5: 900150983CD24FB0D6963F7D28E17F72\r\n"
        L"SHA1: A9993E364706816ABA3E25717850C26C9CD0D89D\r\n"
        L"SHA256: BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\r\nCRC32: 352441C2\r\n");
    // An empty text in the MD5 and SHA256 places leaves those lines out altogether, with no bare
    // label behind.
    add(
        "only the digests the record holds",
        [](TFileRecord& r) {
            r.Digests = {L"", Sha1, L"", Crc32};
        },
        same, std::wstring(L"文件名称: abc.txt\r\nSHA1: ") + Sha1 + L"\r\nCRC32: " + Crc32 + L"\r\n");
    // Both numbers come from Record.Size: 1234567 goes unchanged to the short size function and is
    // grouped as 1,234,567 for the byte count.
    add(
        "the size the record holds, grouped", [](TFileRecord& r) { r.Size = 1234567; },
        [](THashOptions& o) { o.Size = true; },
        L"文件名称: abc.txt\r\n文件大小: <1234567> (1,234,567 字节)\r\n" + AllDigests);
    // The version parts are printed without grouping, even 65535 and 40000, while month, day and
    // clock fields are padded to two digits: 2 becomes 02.
    add(
        "version and time, asked for and known, after the size",
        [](TFileRecord& r) {
            r.Version = TFileVersion{65535, 1, 300, 40000};
            r.Modified = TLocalTime{2024, 2, 9, 7, 5, 3};
        },
        [](THashOptions& o) { o.Size = o.Ver = o.Time = true; },
        L"文件名称: abc.txt\r\n文件大小: <3> (3 字节)\r\n文件版本: 65535.1.300.40000\r\n"
        L"修改时间: 2024年02月09日，07:05:03\r\n" +
            AllDigests);
    add(
        "version and time known but not asked for",
        [](TFileRecord& r) {
            r.Version = TFileVersion{1, 2, 3, 4};
            r.Modified = TLocalTime{2024, 2, 9, 7, 5, 3};
        },
        same, L"文件名称: abc.txt\r\n" + AllDigests);
    add(
        "version and time asked for, none known", same, [](THashOptions& o) { o.Ver = o.Time = true; },
        L"文件名称: abc.txt\r\n" + AllDigests);
    // 0.999 s rounds to 1.00 in the text, yet no rate follows, because the limit is tested on the
    // milliseconds and 999 is not above 1000.
    add(
        "the digests' time within a second", [](TFileRecord& r) { r.ElapsedMs = 999; },
        [](THashOptions& o) { o.CalcTime = true; }, L"文件名称: abc.txt\r\n" + AllDigests + L"计算时间: 1.00s\r\n");
    // 10,000,000 bytes in 2.5 s are 4,000,000 bytes a second, shown as 4.00, so a MB here is
    // 1,000,000 bytes.
    add(
        "the digests' time with the rate beyond a second",
        [](TFileRecord& r) {
            r.Size = 10000000;
            r.ElapsedMs = 2500;
        },
        [](THashOptions& o) { o.CalcTime = true; },
        L"文件名称: abc.txt\r\n" + AllDigests + L"计算时间: 2.50s (4.00 MB/s)\r\n");
    // CalcTime is on here, so the time line is missing because the record has no time. The size
    // line does not depend on digests and stays.
    add(
        "no digest asked for: no digest lines and no time line",
        [](TFileRecord& r) {
            r.Digests = {};
            r.ElapsedMs.reset();
        },
        [](THashOptions& o) { o.Size = o.CalcTime = true; }, L"文件名称: abc.txt\r\n文件大小: <3> (3 字节)\r\n");
    // The entry text "X" must not show up in the block: only a mismatch quotes it.
    add(
        "a match closes the block, after the time",
        [](TFileRecord& r) {
            r.Check = TDigestCheck{L"X", true};
        },
        [](THashOptions& o) { o.CalcTime = true; },
        L"文件名称: abc.txt\r\n" + AllDigests + L"计算时间: 0.00s\r\n校验结果: 一致\r\n");
    // The entry differs from the real MD5 in its last digit, 3 instead of 2. With CalcTime off,
    // the result line follows the digests directly.
    add(
        "a mismatch quotes the entry as written, whatever case the lines use",
        [](TFileRecord& r) {
            r.Check = TDigestCheck{L"900150983CD24FB0D6963F7D28E17F73", false};
        },
        [](THashOptions& o) { o.Upcase = true; },
        L"文件名称: abc.txt\r\nMD5: 900150983CD24FB0D6963F7D28E17F72\r\n"
        L"SHA1: A9993E364706816ABA3E25717850C26C9CD0D89D\r\n"
        L"SHA256: BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\r\nCRC32: 352441C2\r\n"
        L"校验结果: 不一致（校验文件中为 900150983CD24FB0D6963F7D28E17F73）\r\n");

    // Error blocks: the whole path as listed, whatever the line options, and no other line.
    const auto failed = [](TFileFailure Failure, const wchar_t* Error) {
        // Captures by copy, since the returned lambda runs after this call has ended and its
        // parameters are gone.
        return [=](TFileRecord& r) {
            // Starts from an empty record, so the size, digests and time of Abc() are not there to
            // be printed.
            r = TFileRecord{};
            r.Path = r.ListedPath = L"C:\\d\\a\tb.txt";
            r.Failure = Failure;
            r.Error = Error;
        };
    };
    // Upcase is on to show that it leaves error blocks alone: the path and the reason keep their
    // letter case.
    const auto everyLine = [](THashOptions& o) {
        o = THashOptions{}, o.CalcTime = o.Upcase = true;
    };
    add("open failed", failed(TFileFailure::Open, L"File not found"), everyLine,
        L"打开失败：C:\\d\\a\\tb.txt\r\n错误原因：File not found\r\n");
    add("size failed", failed(TFileFailure::Size, L"Access denied"), everyLine,
        L"获取文件大小失败：C:\\d\\a\\tb.txt\r\n错误原因：Access denied\r\n");
    add("read failed", failed(TFileFailure::Read, L"Data error (cyclic redundancy check)"), everyLine,
        L"读取失败：C:\\d\\a\\tb.txt\r\n错误原因：Data error (cyclic redundancy check)\r\n");
    // The digest's name is already part of Error, so the block prints the reason as it stands, as
    // for the other failures.
    add(
        "a digest failed: its name before the reason",
        [](TFileRecord& r) {
            r = TFileRecord{};
            r.Path = r.ListedPath = L"C:\\d\\big.bin";
            r.Failure = TFileFailure::Digest;
            r.Error = L"SHA256: 0x80090008";
        },
        everyLine, L"计算校验值失败：C:\\d\\big.bin\r\n错误原因：SHA256: 0x80090008\r\n");
    return cases;
}

TEST(FileBlock, RendersTheRecordAsTheOptionsAsk) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(FileBlock(c.Record, c.Options, &FakeShortSize), c.Block);
    }
}

TEST(FileBlock, FollowsTheLocaleSeparators) {
    // FormatSettings() hands out shared settings by reference. This copy is put back after
    // rendering, or later tests would run with these separators.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().ThousandSeparator = L".";
    FormatSettings().DecimalSeparator = L",";
    FormatSettings().TimeSeparator = L".";
    TFileRecord r = Abc();
    r.Size = 10000000;
    r.ElapsedMs = 2500;
    // Only the clock part follows TimeSeparator, giving 23.59.58; the date's characters are fixed
    // text.
    r.Modified = TLocalTime{2024, 12, 31, 23, 59, 58};
    THashOptions o = NameOnly();
    o.Size = o.Time = o.CalcTime = true;
    const std::wstring block = FileBlock(r, o, &FakeShortSize);
    FormatSettings() = saved;
    EXPECT_EQ(block, L"文件名称: abc.txt\r\n文件大小: <10000000> (10.000.000 字节)\r\n"
                     L"修改时间: 2024年12月31日，23.59.58\r\n" +
                         AllDigests + L"计算时间: 2,50s (4,00 MB/s)\r\n");
}

// ---- name line -------------------------------------------------------------------------------

struct NameCase {
    const wchar_t* Path;
    // The expected name after the cut. It is empty for a path that ends in a backslash, and the
    // label is then still written, with nothing after it.
    const wchar_t* NameOnly;
};

TEST(FileBlock, NameLineCutsAtTheLastBackslashOrColonUnlessThePathIsShown) {
    const std::vector<NameCase> cases = {
        {L"C:\\dir\\a.txt", L"a.txt"},
        {L"C:a.txt", L"a.txt"},
        {L"a.txt", L"a.txt"},
        {L"C:\\a\\b\\c\\深层 文件.tar.gz", L"深层 文件.tar.gz"},
        {L"\\\\server\\share\\report.doc", L"report.doc"},
        // The last separator wins, whichever of the two it is.
        {L"C:\\dir\\file.txt:stream", L"stream"},
        {L"C:\\dir\\", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << testing::PrintToString(std::wstring(c.Path)));
        EXPECT_EQ(GetFileNameLine(c.Path, false), std::wstring(Texts::FileNameLabel) + c.NameOnly + L"\r\n");
        EXPECT_EQ(GetFileNameLine(c.Path, true), std::wstring(Texts::FileNameLabel) + c.Path + L"\r\n");
    }
}

// A name from a checksum file cannot start a line of its own in the view.
TEST(FileBlock, NameLineWritesOutControlCharacters) {
    // Written raw, the line break would put the words after it on a line of their own, where they
    // would look like a verification result. The name must instead show a backslash and n, and the
    // escape character as \x1b.
    const std::wstring path = L"C:\\d\\x\n校验结果 一致\x1b[0m";
    EXPECT_EQ(GetFileNameLine(path, true),
              Texts::FileNameLabel + std::wstring(L"C:\\d\\x\\n校验结果 一致\\x1b[0m\r\n"));
    // The cut still finds the last backslash of the path itself; the backslashes added by the
    // escaping do not shorten the name further.
    EXPECT_EQ(GetFileNameLine(path, false), Texts::FileNameLabel + std::wstring(L"x\\n校验结果 一致\\x1b[0m\r\n"));
}

// ---- rate text ------------------------------------------------------------------------------

struct SpeedCase {
    int64_t Size;
    int64_t ElapsedMs;
    // The expected text with a point as decimal separator; Comma holds the same rate with a comma.
    // Both are empty when no rate is due.
    const wchar_t* Point;
    const wchar_t* Comma;
};

TEST(FileBlock, SpeedTextOnlyForFilesThatTookLongerThanASecond) {
    // The limit is strict: 1000 ms gives no text and 1001 ms does. Beyond it a rate is shown even
    // when it rounds to 0.00. In the halfway case, 250,000 bytes in 2 s are 0.125 MB/s, which
    // becomes 0.13.
    const std::vector<SpeedCase> cases = {
        {10000000, 1000, L"", L""},
        {10000000, 999, L"", L""},
        {10000000, 0, L"", L""},
        {10000000, -5, L"", L""},
        {10000000, 1001, L" (9.99 MB/s)", L" (9,99 MB/s)"},
        {10000000, 2000, L" (5.00 MB/s)", L" (5,00 MB/s)"},
        {0, 2000, L" (0.00 MB/s)", L" (0,00 MB/s)"},
        {1, 1001, L" (0.00 MB/s)", L" (0,00 MB/s)"},
        // Exactly halfway between two hundredths: rounded up.
        {250000, 2000, L" (0.13 MB/s)", L" (0,13 MB/s)"},
        // No thousands separator in the rate.
        {1001000000, 1001, L" (1000.00 MB/s)", L" (1000,00 MB/s)"},
        {8000000000, 1600, L" (5000.00 MB/s)", L" (5000,00 MB/s)"},
    };
    const TFormatSettings saved = FormatSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size << " bytes in " << c.ElapsedMs << " ms");
        // The thousands separator is set as well, so a rate such as 1000.00 would show it if the
        // number were grouped.
        FormatSettings().ThousandSeparator = L",";
        FormatSettings().DecimalSeparator = L".";
        EXPECT_EQ(GetSpeedText(c.Size, c.ElapsedMs), c.Point);
        FormatSettings().ThousandSeparator = L".";
        FormatSettings().DecimalSeparator = L",";
        EXPECT_EQ(GetSpeedText(c.Size, c.ElapsedMs), c.Comma);
    }
    FormatSettings() = saved;
}

} // namespace
