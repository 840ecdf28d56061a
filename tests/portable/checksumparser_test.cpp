// Reading checksum files: every form other tools write, odd spacing and malformed lines, the
// encodings, and how names become the paths a verification opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChecksumParser.h"
#include "ChecksumPath.h"
#include "TextCodec.h"

namespace {

using A = TChecksumAlgorithm;

// Digests of the empty input (RFC 1321, FIPS 180-4 examples, NIST's SHA512ShortMsg Len = 0;
// CRC-32 of nothing is 0).
const std::string Md5 = "d41d8cd98f00b204e9800998ecf8427e";
// The digit counts matter here as much as the values: 40 for this one, 32 for MD5, 64 for SHA-256,
// 8 for CRC-32 and 128 for SHA-512. Several tests below leave the length as the only clue to the
// algorithm, so a replacement must keep it.
const std::string Sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
const std::string Sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string Crc = "00000000";
const std::string Sha512 = "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                           "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e";

// Widens character by character without decoding, which is right for ASCII only. Where char is
// signed, a byte above 0x7F would turn into a negative value and then into some unrelated wide
// character.
std::wstring W(const std::string& Ascii) {
    return std::wstring(Ascii.begin(), Ascii.end());
}

// A stand-in for the ANSI code page: each byte above 0x7F becomes U+0400 plus the byte, so a
// test sees whether, and on which bytes, it was used.
std::wstring FakeAnsi(std::string_view Bytes) {
    std::wstring out;
    for (char c : Bytes) {
        // The cast comes before the comparison because a signed char above 0x7F is negative: it
        // would pass as less than 0x80 and be widened as it is. With the cast, byte 0xCA gives
        // 0x400 + 0xCA = U+04CA.
        const auto b = static_cast<unsigned char>(c);
        out.push_back(static_cast<wchar_t>(b < 0x80 ? b : 0x400 + b));
    }
    return out;
}

// Holds only what the form of a line decides. The path, the outside flag and the by-length mark of
// an entry have tests of their own further down.
struct Expected {
    // Counted from 1 over all lines of the text, so blank lines, comments and bad lines move it on
    // too: after five such lines the first entry has number 6.
    int Line;
    std::wstring Name;
    A Algorithm;
    std::wstring Hex;
};

struct ParseCase {
    const char* What;
    // Given to the parser along with the bytes because its last part can settle the algorithm: the
    // same 32 digits are an entry in x.md5 and a bad line in x.sha256.
    const wchar_t* ChecksumPath;
    // A std::string and not a C string, as one case has a NUL in the middle of its content.
    std::string Bytes;
    std::vector<Expected> Entries;
    // Compared as a whole vector, so the numbers must be in the order in which the parser reports
    // them, which is ascending.
    std::vector<int> BadLines;
};

void ExpectParsed(const ParseCase& c) {
    SCOPED_TRACE(c.What);
    const TChecksumFile file = ParseChecksumFile(c.Bytes, c.ChecksumPath, FakeAnsi);
    // A failed ASSERT leaves only this helper: the caller's loop goes on with its next case, while
    // the entries and bad lines of this one stay unchecked. It has to come before the loop, which
    // indexes both lists by the same i.
    ASSERT_EQ(file.Entries.size(), c.Entries.size());
    for (std::size_t i = 0; i < c.Entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.Entries[i].Line, c.Entries[i].Line);
        EXPECT_EQ(file.Entries[i].Name, c.Entries[i].Name);
        EXPECT_EQ(file.Entries[i].Algorithm, c.Entries[i].Algorithm);
        // An exact comparison, case included: the parser hands on the digits as they were written
        // and leaves any folding of case to whoever compares digests.
        EXPECT_EQ(file.Entries[i].Expected, c.Entries[i].Hex);
    }
    EXPECT_EQ(file.BadLines, c.BadLines);
}

TEST(ParseChecksumFile, LineForms) {
    // The same digest as Sha256 but in capitals, so that a parser that lowered the digits would
    // fail the case that uses it.
    const std::string upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
    // The separator after a digest is one blank or tab, plus one more blank or a star if there is
    // one; what follows belongs to the name. So three blanks before "d" give the name " d". A
    // backslash before the digest or the tag switches escapes on for that line alone; without it
    // "sub\a.txt" keeps its backslash. The case with a NUL passes the length 6 explicitly, since
    // the literal would otherwise end at the NUL and the line would look like a good entry named
    // "a".
    const std::vector<ParseCase> cases = {
        {"GNU text and binary marks",
         L"C:\\d\\x.sha256",
         Sha256 + "  a.txt\n" + Sha256 + " *b.bin\n",
         {{1, L"a.txt", A::SHA256, W(Sha256)}, {2, L"b.bin", A::SHA256, W(Sha256)}},
         {}},
        {"CR LF line ends, last line without one",
         L"C:\\d\\x.md5",
         Md5 + "  a.txt\r\n" + Md5 + "  b.txt",
         {{1, L"a.txt", A::MD5, W(Md5)}, {2, L"b.txt", A::MD5, W(Md5)}},
         {}},
        {"upper-case digest kept as written",
         L"C:\\d\\x.sha256",
         upper + "  a.txt\n",
         {{1, L"a.txt", A::SHA256, W(upper)}},
         {}},
        {"escaped GNU name: backslash, line feed, carriage return",
         L"C:\\d\\x.sha1",
         "\\" + Sha1 + "  a\\\\b\\nc\\rd\n",
         {{1, L"a\\b\nc\rd", A::SHA1, W(Sha1)}},
         {}},
        {"an unknown escape makes the line bad", L"C:\\d\\x.sha1", "\\" + Sha1 + "  a\\qb\n", {}, {1}},
        {"a backslash in an unescaped line is part of the name",
         L"C:\\d\\x.sha1",
         Sha1 + "  sub\\a.txt\n",
         {{1, L"sub\\a.txt", A::SHA1, W(Sha1)}},
         {}},
        {"BSD tags of all five algorithms, any file name",
         L"C:\\d\\list.txt",
         "MD5 (a) = " + Md5 + "\nSHA1 (b) = " + Sha1 + "\nSHA256 (c) = " + Sha256 + "\nCRC32 (d) = " + Crc +
             "\nSHA512 (e) = " + Sha512 + "\n",
         {{1, L"a", A::MD5, W(Md5)},
          {2, L"b", A::SHA1, W(Sha1)},
          {3, L"c", A::SHA256, W(Sha256)},
          {4, L"d", A::CRC32, W(Crc)},
          {5, L"e", A::SHA512, W(Sha512)}},
         {}},
        {"BSD tags of the later four, as b3sum's and b2sum's users, rhash --bsd and xxhsum --tag write them",
         L"C:\\d\\list.txt",
         "BLAKE3 (a) = " + Sha256 + "\nBLAKE2b (b) = " + Sha512 + "\nSHA3-256 (c) = " + Sha256 + "\nXXH128 (d) = " + Md5 +
             "\nBLAKE2B (e) = " + Sha512 + "\n",
         {{1, L"a", A::BLAKE3, W(Sha256)},
          {2, L"b", A::BLAKE2b, W(Sha512)},
          {3, L"c", A::SHA3_256, W(Sha256)},
          {4, L"d", A::XXH128, W(Md5)},
          {5, L"e", A::BLAKE2b, W(Sha512)}},
         {}},
        {"a name such as B3SUMS tells a digest that shares its length with others",
         L"C:\\d\\B3SUMS",
         Sha256 + "  a\n" + Md5 + "  b\n",
         {{1, L"a", A::BLAKE3, W(Sha256)}},
         {2}},
        {"BSD tag wins over the file's extension; hyphenated tags",
         L"C:\\d\\x.md5",
         "SHA-256 (a) = " + Sha256 + "\nSHA-512 (b) = " + Sha512 + "\n",
         {{1, L"a", A::SHA256, W(Sha256)}, {2, L"b", A::SHA512, W(Sha512)}},
         {}},
        {"GNU lines of sha512sum; a shorter digest does not fit the extension",
         L"C:\\d\\x.sha512",
         Sha512 + "  a.txt\n" + Sha512 + " *b.bin\n" + Sha256 + "  c\n",
         {{1, L"a.txt", A::SHA512, W(Sha512)}, {2, L"b.bin", A::SHA512, W(Sha512)}},
         {3}},
        {"BSD name with parentheses and blanks, escaped form",
         L"C:\\d\\x.sha256",
         "SHA256 (x (1) y.txt) = " + Sha256 + "\n\\SHA256 (p\\\\q) = " + Sha256 + "\n",
         {{1, L"x (1) y.txt", A::SHA256, W(Sha256)}, {2, L"p\\q", A::SHA256, W(Sha256)}},
         {}},
        {"BSD tag whose digest has the wrong length", L"C:\\d\\x.txt", "SHA1 (a) = " + Md5 + "\n", {}, {1}},
        {"SFV with comments and a name with blanks",
         L"C:\\d\\x.sfv",
         "; made by hand\n;\nname with blanks.txt DEADBEEF\nb.txt\tdeadbeef\n",
         {{3, L"name with blanks.txt", A::CRC32, L"DEADBEEF"}, {4, L"b.txt", A::CRC32, L"deadbeef"}},
         {}},
        {"SFV in a .sfv file even when the name is hex",
         L"C:\\d\\x.sfv",
         "abcdef01 12345678\n",
         {{1, L"abcdef01", A::CRC32, L"12345678"}},
         {}},
        {"SFV line in a file without a telling name",
         L"C:\\d\\list.txt",
         "abc DEADBEEF\n",
         {{1, L"abc", A::CRC32, L"DEADBEEF"}},
         {}},
        {"digest length decides without tag or telling name",
         L"C:\\d\\list.txt",
         Md5 + "  m\n" + Sha1 + "  s1\n" + Sha256 + "  s2\n" + Crc + "  c\n" + Sha512 + "  s5\n",
         {{1, L"m", A::MD5, W(Md5)},
          {2, L"s1", A::SHA1, W(Sha1)},
          {3, L"s2", A::SHA256, W(Sha256)},
          {4, L"c", A::CRC32, W(Crc)},
          {5, L"s5", A::SHA512, W(Sha512)}},
         {}},
        {"names such as SHA256SUMS and md5sums.txt tell the algorithm",
         L"C:\\d\\SHA256SUMS",
         Sha256 + "  a\n" + Md5 + "  b\n",
         {{1, L"a", A::SHA256, W(Sha256)}},
         {2}},
        {"a digest that does not fit the extension", L"C:\\d\\x.sha256", Md5 + "  a\n" + Sha1 + "  b\n", {}, {1, 2}},
        {"bad hex lengths and non-hex digits",
         L"C:\\d\\list.txt",
         Sha256.substr(1) + "  short\n" + Sha256 + "0  long\n" + "g" + Sha256.substr(1) + "  letter\n" +
             "1234567  seven\n",
         {},
         {1, 2, 3, 4}},
        {"blank lines, blank-only lines and comments keep the numbering",
         L"C:\\d\\x.md5",
         "\n   \n\t\n# note\n; note\n" + Md5 + "  a\n\r\n",
         {{6, L"a", A::MD5, W(Md5)}},
         {}},
        {"odd spacing: blanks before the digest, a tab, one blank, a name starting with a blank",
         L"C:\\d\\x.md5",
         "   " + Md5 + "  a\n" + Md5 + "\tb\n" + Md5 + " c\n" + Md5 + "   d\n",
         {{1, L"a", A::MD5, W(Md5)}, {2, L"b", A::MD5, W(Md5)}, {3, L"c", A::MD5, W(Md5)}, {4, L" d", A::MD5, W(Md5)}},
         {}},
        {"digest without a name, text that is no entry",
         L"C:\\d\\x.md5",
         Md5 + "\n" + Md5 + "  \nhello world\n" + Md5 + " *\n",
         {},
         {1, 2, 3, 4}},
        {"a NUL inside a name never reaches the opener", L"C:\\d\\x.md5", Md5 + std::string("  a\0b\n", 6), {}, {1}},
        {"names ending in a dot keep it in every form",
         L"C:\\d\\list.txt",
         Sha256 + "  trail.\n" + "MD5 (b.) = " + Md5 + "\n" + "c. DEADBEEF\n",
         {{1, L"trail.", A::SHA256, W(Sha256)}, {2, L"b.", A::MD5, W(Md5)}, {3, L"c.", A::CRC32, L"DEADBEEF"}},
         {}},
        {"comments only: no entry and no bad line", L"C:\\d\\x.sha256", "# made by hand\n; another\n", {}, {}},
    };
    for (const auto& c : cases)
        ExpectParsed(c);
}

TEST(ParseChecksumFile, AlgorithmOfChecksumName) {
    // Only the last part of the path counts, so the folder in C:\sha256\list tells nothing, and
    // case does not matter, as a.SHA1 shows. Where two names of digests occur, the longer digest
    // wins wherever it stands: SHA256SUMS.md5 and md5sums.sha512 give 256 and 512 bits.
    const std::vector<std::pair<const wchar_t*, std::optional<A>>> cases = {
        {L"C:\\x\\a.sha256", A::SHA256},
        {L"C:\\x\\a.SHA1", A::SHA1},
        {L"a.md5", A::MD5},
        {L"C:/x/release.sfv", A::CRC32},
        {L"SHA256SUMS", A::SHA256},
        {L"C:\\x\\MD5SUMS", A::MD5},
        {L"sha1sums.txt", A::SHA1},
        {L"C:\\x\\a.sha256sum", A::SHA256},
        {L"C:\\x\\a.sha512", A::SHA512},
        {L"SHA512SUMS", A::SHA512},
        {L"sha512sum.txt", A::SHA512},
        // A name that tells two digests: the longer one.
        {L"SHA256SUMS.md5", A::SHA256},
        {L"md5sums.sha512", A::SHA512},
        // The later four: their extensions, and the lists their tools' users name.
        {L"C:\\x\\a.b3", A::BLAKE3},
        {L"B3SUMS", A::BLAKE3},
        {L"C:\\x\\a.b2", A::BLAKE2b},
        {L"B2SUMS", A::BLAKE2b},
        {L"C:\\iso\\b2sums.txt", A::BLAKE2b},
        {L"a.sha3", A::SHA3_256},
        {L"SHA3-256SUMS", A::SHA3_256},
        {L"a.xxh128", A::XXH128},
        {L"XXH128SUMS", A::XXH128},
        {L"C:\\x\\a.txt", std::nullopt},
        {L"C:\\sha256\\list", std::nullopt},
        {L"sums", std::nullopt},
    };
    for (const auto& [path, algorithm] : cases) {
        // Narrows each wide character to a char for the trace. That loses nothing because every
        // path in the table is ASCII; one with other characters would need ToUtf8, as the tests of
        // paths below use it.
        SCOPED_TRACE(std::string(path, path + std::wcslen(path)));
        EXPECT_EQ(AlgorithmOfChecksumName(path), algorithm);
    }
}

// Without a tag or a telling name, a digest whose length others share is marked for the
// verification to decide; lengths that only one digest has, tags and names decide at once.
TEST(ParseChecksumFile, SharedLengthsAreLeftToTheVerification) {
    // One line for each digest length the parser knows, under a file name that tells nothing, so
    // that the length is all it has to go by.
    const std::string untold = Md5 + "  m\n" + Sha1 + "  s1\n" + Sha256 + "  s2\n" + Crc + "  c\n" + Sha512 + "  s5\n";
    const TChecksumFile file = ParseChecksumFile(untold, L"C:\\d\\list.txt", FakeAnsi);
    ASSERT_EQ(file.Entries.size(), 5u);
    // In the order of the lines above: 32 digits may be MD5 or XXH128, 64 may be SHA-256, BLAKE3
    // or SHA3-256, and 128 may be SHA-512 or BLAKE2b. Only SHA-1 with 40 and CRC-32 with 8 have
    // their length to themselves. A new algorithm that shares one of those two lengths changes
    // this table.
    const bool shared[] = {true, false, true, false, true};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(file.Entries[i].ByLength, shared[i]) << ToUtf8(file.Entries[i].Name);
    // The three ways to settle a shared length of 64: a tag, the name of a list, an extension. The
    // first element spells out its pair type because the list's type is deduced from it; bare
    // braces in all three would not compile.
    for (const auto& [bytes, path] : {std::pair<std::string, const wchar_t*>{"SHA256 (a) = " + Sha256 + "\n", L"C:\\d\\l.txt"},
                                      {Sha256 + "  a\n", L"C:\\d\\SHA256SUMS"},
                                      {Sha256 + "  a\n", L"C:\\d\\x.b3"}}) {
        const TChecksumFile told = ParseChecksumFile(bytes, path, FakeAnsi);
        ASSERT_EQ(told.Entries.size(), 1u);
        // The mark must be off even though 64 digits fit three algorithms, otherwise the
        // verification would go on choosing among them after the file has told which one it is.
        EXPECT_FALSE(told.Entries[0].ByLength) << bytes;
    }
}

TEST(ParseChecksumFile, Encodings) {
    // "数据 ü.txt" in each encoding; the ANSI bytes are those of the stand-in decoder.
    const std::wstring name = L"数据 \u00FC.txt";
    const std::string line = Sha256 + "  ";
    const std::string utf8Name = ToUtf8(name);
    // Encodes the same line by hand, byte order mark first, so that the decoder is not tested
    // against an encoder of its own.
    auto utf16 = [&](bool BigEndian) {
        std::string bytes = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
        // Takes each wide character as one 16-bit unit, so the name must stay within the first
        // plane. A character beyond it would lose its upper bits where wchar_t has 32 bits.
        for (wchar_t c : W(line) + name + L"\r\n") {
            // For U+6570 low is 0x70 and high is 0x65: little endian writes 70 65, big endian 65
            // 70.
            const char low = static_cast<char>(c & 0xFF), high = static_cast<char>((c >> 8) & 0xFF);
            bytes.push_back(BigEndian ? high : low);
            bytes.push_back(BigEndian ? low : high);
        }
        return bytes;
    };
    // Not UTF-8, because 0xCA opens a sequence of two bytes and 0xFD cannot continue it. The line
    // is therefore handed to FakeAnsi.
    const std::string ansiLine = line + "\xCA\xFD.txt\n";
    // 0x400 + 0xCA and 0x400 + 0xFD, the mark FakeAnsi leaves. Reading these bytes in any other
    // way gives another name and fails the test.
    const std::wstring ansiName = L"\u04CA\u04FD.txt";
    struct Case {
        const char* What;
        std::string Bytes;
        TChecksumEncoding Encoding;
        std::vector<std::wstring> Names;
    };
    // The encoding is reported for the file while the decoding is chosen for each line. Without a
    // byte order mark, one line that is not UTF-8 makes the file Ansi although its neighbours are
    // still read as UTF-8; with the mark the file stays Utf8Bom although one of its lines went
    // through the ANSI decoder.
    const std::vector<Case> cases = {
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF" + line + utf8Name + "\n", TChecksumEncoding::Utf8Bom, {name}},
        {"UTF-8 without", line + utf8Name + "\r\n", TChecksumEncoding::Utf8, {name}},
        {"UTF-16 LE with byte order mark", utf16(false), TChecksumEncoding::Utf16LeBom, {name}},
        {"UTF-16 BE with byte order mark", utf16(true), TChecksumEncoding::Utf16BeBom, {name}},
        {"not UTF-8: the ANSI code page", ansiLine, TChecksumEncoding::Ansi, {ansiName}},
        // One stray byte costs only its own line: the lines around it stay UTF-8.
        {"one line not UTF-8 among UTF-8 lines",
         line + utf8Name + "\n" + ansiLine + line + utf8Name + "\r\n",
         TChecksumEncoding::Ansi,
         {name, ansiName, name}},
        {"the same after a UTF-8 byte order mark",
         "\xEF\xBB\xBF" + ansiLine + line + utf8Name,
         TChecksumEncoding::Utf8Bom,
         {ansiName, name}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TChecksumFile file = ParseChecksumFile(c.Bytes, L"C:\\d\\x.sha256", FakeAnsi);
        EXPECT_EQ(file.Encoding, c.Encoding);
        ASSERT_EQ(file.Entries.size(), c.Names.size());
        for (std::size_t i = 0; i < c.Names.size(); ++i)
            EXPECT_EQ(file.Entries[i].Name, c.Names[i]) << i;
        // Falling back to the ANSI code page is no error: such a line is a normal entry and must
        // not show up among the bad ones.
        EXPECT_TRUE(file.BadLines.empty());
    }
}

TEST(TextCodec, Utf8BothWaysAndRejectsWhatIsNotUtf8) {
    // A character beyond the BMP: a surrogate pair in UTF-16 wide strings.
    const std::wstring text = L"a\u00FC\u6570\U0001F600";
    // One character for each length of sequence: 61 is one byte, C3 BC two, E6 95 B0 three and F0
    // 9F 98 80 four.
    const std::string bytes = "a\xC3\xBC\xE6\x95\xB0\xF0\x9F\x98\x80";
    EXPECT_EQ(ToUtf8(text), bytes);
    EXPECT_EQ(FromUtf8(bytes), text);
    // In turn: an overlong form of U+0000, the surrogate U+D800, U+110000 just past the last code
    // point, a three-byte sequence cut after two, a continuation byte without a lead, and a byte
    // that UTF-8 never uses.
    for (const std::string bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x95", "\x80", "\xFF"}) {
        SCOPED_TRACE(bad.size());
        // The good "ok" in front shows that a bad tail makes the whole result empty, and that the
        // text decoded so far is not returned.
        EXPECT_FALSE(FromUtf8("ok" + bad).has_value());
    }
    // The length 9 is explicit because of the NULs inside. Little endian, the bytes form the units
    // 0061, D83D, DE00 and D800 and leave a single "x" over. The middle pair joins to U+1F600; the
    // lone D800 and the odd byte at the end yield one U+FFFD between them, not two.
    EXPECT_EQ(FromUtf16(std::string("a\0\x3D\xD8\x00\xDE\x00\xD8x", 9), false), L"a\U0001F600\uFFFD");
    // The same units with their bytes swapped, so the result must be the same.
    EXPECT_EQ(FromUtf16(std::string("\0a\xD8\x3D\xDE\x00\xD8\x00x", 9), true), L"a\U0001F600\uFFFD");
}

// A clear-signed checksum file as Fedora publishes them (RFC 4880 and RFC 9580, section 7): the
// frame's lines are neither entries nor bad lines, dash-escaped lines are read without the "- ".
// The armor headers ("Hash: ...") end at the first empty line, and a header line that is none
// ends them too, so that a header without its empty line takes no checksum line with it. A frame
// that breaks off says so: a signed message without its signature, a signature block without
// its end (the lines after its start are then read as the file's own lines, as sha256sum reads
// them: none of them goes unseen).
TEST(ParseChecksumFile, ClearSignedFiles) {
    const std::string head = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n";
    const std::string begin = "-----BEGIN PGP SIGNATURE-----\n";
    // A complete block: start line, empty line, data, check line and end line. Only with its end
    // line are the data lines left out of the bad ones; the cases that leave it off see them
    // reported.
    const std::string signature = begin + "\niQIzBAEBCAAdFiEE+ab/\n=Xy12\n-----END PGP SIGNATURE-----\n";
    const std::string tagLine = "SHA256 (Fedora-38.iso) = " + Sha256 + "\n";
    const std::string gnuLine = Sha256 + "  b.iso\n";
    // What the parser says about the frame. A sound one sets Signed alone, a broken one sets one
    // of the other two and not Signed, and plain text sets none of them.
    struct TFrame {
        bool Signed;
        bool MessageWithoutSignature;
        // The line, counted from 1, where a signature block starts that has no end; 0 when there
        // is no such block.
        int UnendedSignatureLine;
    };
    const TFrame none{false, false, 0}, signedFrame{true, false, 0};
    struct Case {
        const char* What;
        std::string Bytes;
        std::vector<std::wstring> Names;
        std::vector<int> BadLines;
        TFrame Frame;
    };
    const std::vector<Case> cases = {
        {"signed BSD tags with a comment",
         head + "# Fedora-38.iso: 2098200576 bytes\n" + tagLine + signature,
         {L"Fedora-38.iso"},
         {},
         signedFrame},
        {"CR LF line ends and a dash-escaped line",
         "-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA512\r\n\r\n- " + Md5 + "  -dash.txt\r\n" + signature,
         {L"-dash.txt"},
         {},
         signedFrame},
        {"a bad line inside the signed text keeps its number",
         head + "zz\n" + tagLine + signature,
         {L"Fedora-38.iso"},
         {4},
         signedFrame},
        {"a detached signature appended to plain lines", tagLine + signature, {L"Fedora-38.iso"}, {}, signedFrame},
        {"no frame: a dash escape is no escape", "- " + tagLine, {}, {1}, none},
        {"a signed frame with nothing in it", head + signature, {}, {}, signedFrame},
        {"no header lines at all",
         "-----BEGIN PGP SIGNED MESSAGE-----\n\n" + tagLine + signature,
         {L"Fedora-38.iso"},
         {},
         signedFrame},
        {"a header without its empty line takes no checksum line",
         "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\nHash: SHA512\n" + tagLine + gnuLine + signature,
         {L"Fedora-38.iso", L"b.iso"},
         {},
         signedFrame},
        {"a signed message whose signature never comes",
         head + tagLine + gnuLine,
         {L"Fedora-38.iso", L"b.iso"},
         {},
         {false, true, 0}},
        {"a header that runs to the end", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n", {}, {}, {false, true, 0}},
        {"a signature without its end: every line after its start is read",
         tagLine + begin + "\niQIzBAEBCAAdFiEE+ab/\n" + gnuLine + Md5 + "  c.iso\n",
         {L"Fedora-38.iso", L"b.iso", L"c.iso"},
         {4},
         {false, false, 2}},
        {"a clear-signed message whose signature has no end",
         head + tagLine + begin + "abc\n" + gnuLine,
         {L"Fedora-38.iso", L"b.iso"},
         {6},
         {false, false, 5}},
        {"after a signature without its end, another start is an ordinary line",
         tagLine + begin + begin + gnuLine + begin,
         {L"Fedora-38.iso", L"b.iso"},
         {3, 5},
         {false, false, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The name CHECKSUM tells no algorithm, so tags or digest lengths decide and lines of
        // different digests can stand in one file.
        const TChecksumFile file = ParseChecksumFile(c.Bytes, L"C:\\d\\CHECKSUM", FakeAnsi);
        ASSERT_EQ(file.Entries.size(), c.Names.size());
        for (std::size_t i = 0; i < c.Names.size(); ++i)
            EXPECT_EQ(file.Entries[i].Name, c.Names[i]);
        EXPECT_EQ(file.BadLines, c.BadLines);
        EXPECT_EQ(file.Signed, c.Frame.Signed);
        EXPECT_EQ(file.MessageWithoutSignature, c.Frame.MessageWithoutSignature);
        EXPECT_EQ(file.UnendedSignatureLine, c.Frame.UnendedSignatureLine);
        // Checked for the cases without entries and bad lines as well: a file that holds nothing
        // but a frame is not the same as a blank one.
        EXPECT_FALSE(file.OnlyBlankLines);
    }
}

// Limits lowered for the test: the line at the limit is read, the one beyond it refuses the file,
// and so does the entry beyond the limit; nothing of a refused file is kept.
TEST(ParseChecksumFile, LimitsRefuseTheWholeFile) {
    // 32 digits, 2 blanks and 14 letters make 48. The line end is CR LF, which shows that neither
    // of its two characters counts towards the limit.
    const std::string at = Md5 + "  " + std::string(48 - Md5.size() - 2, 'n') + "\r\n"; // 48 before the line end
    // One letter more, 32 + 2 + 15 = 49, the shortest line that must be refused.
    const std::string beyond = Md5 + "  " + std::string(48 - Md5.size() - 1, 'n') + "\n";
    TChecksumLimits limits;
    limits.LineLength = 48;
    limits.Entries = 2;
    struct Case {
        const char* What;
        std::string Bytes;
        TChecksumLimit Exceeded;
        // The line at which the file was refused, counted from 1, or 0 when it was read in full.
        int Line;
        std::size_t Entries;
    };
    const std::vector<Case> cases = {
        {"lines at the limit", "zz\n" + at + at, TChecksumLimit::None, 0, 2},
        {"a line beyond it", at + "zz\n" + beyond + at, TChecksumLimit::LineLength, 3, 0},
        {"a last line beyond it, without line end", at + beyond.substr(0, beyond.size() - 1) + "n",
         TChecksumLimit::LineLength, 2, 0},
        {"an entry beyond the count; bad lines and comments do not count", "# c\nzz\n" + at + at + "zz\n" + at,
         TChecksumLimit::Entries, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TChecksumFile file = ParseChecksumFile(c.Bytes, L"C:\\d\\x.md5", FakeAnsi, limits);
        EXPECT_EQ(file.Exceeded, c.Exceeded);
        EXPECT_EQ(file.ExceededLine, c.Line);
        EXPECT_EQ(file.Entries.size(), c.Entries);
        // Only a refused file must have no bad lines left. The first case is accepted and its "zz"
        // is rightly one, so the check cannot apply to all cases.
        if (c.Exceeded != TChecksumLimit::None) {
            EXPECT_TRUE(file.BadLines.empty());
        }
    }
}

// The reading stops once the watch has seen a line too long to be decoded: the parse of the bytes
// read up to then must refuse the file at the same line as the parse of all of them. Fed in steps
// of every size from one byte, so that line ends, byte order marks and UTF-16's units fall on the
// steps' edges.
TEST(TLongLineWatch, StopsOnlyWhereTheParseRefusesTheSameLine) {
    constexpr std::size_t limit = 16; // characters; a line of 72 bytes or more is never decoded
    TChecksumLimits limits;
    limits.LineLength = limit;
    const auto utf16 = [](const std::string& Ascii, bool BigEndian) {
        std::string out = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : Ascii)
            out += BigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    // Two good SFV lines of 10 characters, within the limit of 16, that put a long line further
    // down the file. With their line ends they are 23 characters, the 23 in the UTF-16 BE case: 2
    // bytes of mark, 2 * 23 of these lines and 71 of the long one.
    const std::string lines = "a 00000000\nb 00000000\r\n";
    struct Case {
        const char* What;
        std::string Bytes;
        // Whether the watch ends the reading, which is not the same as whether the parse refuses:
        // a line of 71 bytes is over the limit of 16 characters too, but the parse finds that out
        // by itself.
        bool Stops;
    };
    // The cases sit on both sides of the edge between 71 and 72 bytes, counted in bytes in UTF-16
    // too, so that 36 units stop the reading. A byte order mark is not part of the line. Line ends
    // in UTF-16 are whole units: the 80 line feed bytes pair up as U+0A0A, so they end no line and
    // the text is one long line.
    const std::vector<Case> cases = {
        {"zero bytes", std::string(200, '\0'), true},
        {"a line of 71 bytes is decoded (and refused)", lines + std::string(71, 'x') + "\n" + lines, false},
        {"a last line of 71 bytes without its end", lines + std::string(71, 'x'), false},
        {"a line of 72 bytes", lines + std::string(72, 'x') + "\n" + lines, true},
        {"71 bytes after a byte order mark", "\xEF\xBB\xBF" + std::string(71, 'x'), false},
        {"inside a signature without its end", "-----BEGIN PGP SIGNATURE-----\n" + std::string(72, 'z') + "\n" + lines,
         true},
        {"UTF-16 LE, 36 units", utf16(lines + std::string(36, 'y') + "\n", false), true},
        {"UTF-16 BE, 35 units and a byte", utf16(lines + std::string(36, 'y'), true).substr(0, 2 + 2 * 23 + 71), false},
        {"UTF-16 line feed bytes off their units", utf16("x", false) + std::string(80, '\n'), true},
        {"short", "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Parsed once for each case as the yardstick for every step size.
        const TChecksumFile whole = ParseChecksumFile(c.Bytes, L"C:\\d\\x.sfv", FakeAnsi, limits);
        for (std::size_t step = 1; step <= c.Bytes.size(); ++step) {
            // A new watch for each step size, as it is asked again and again about one growing
            // text and must not carry anything over from another run.
            TLongLineWatch watch(limit);
            std::size_t read = 0;
            bool seen = false;
            while (read < c.Bytes.size() && !seen) {
                read = std::min(c.Bytes.size(), read + step);
                // The watch gets everything read so far, from the first byte on, and not just the
                // newly read piece.
                seen = watch.Seen(std::string_view(c.Bytes).substr(0, read));
            }
            // These assertions stand in the test itself, so the first failure ends it with all
            // remaining steps and cases. The step size in the message tells which edge between two
            // reads was the trouble.
            ASSERT_EQ(seen, c.Stops) << "step " << step;
            if (!seen)
                continue;
            // Parses only what had been read when the watch stopped, possibly with the long line
            // cut short. That piece must already be long enough for the parser to refuse it at the
            // same line.
            const TChecksumFile part = ParseChecksumFile(c.Bytes.substr(0, read), L"C:\\d\\x.sfv", FakeAnsi, limits);
            ASSERT_EQ(whole.Exceeded, TChecksumLimit::LineLength);
            ASSERT_EQ(part.Exceeded, TChecksumLimit::LineLength) << "step " << step;
            ASSERT_EQ(part.ExceededLine, whole.ExceededLine) << "step " << step;
        }
    }
}

struct ResolveCase {
    const wchar_t* Name;
    const wchar_t* Folder;
    const wchar_t* Path;
};

TEST(ResolveChecksumName, RelativeNamesBelowTheFolderAbsoluteOnesKept) {
    const std::vector<ResolveCase> cases = {
        {L"a.txt", L"C:\\sums", L"C:\\sums\\a.txt"},
        {L"sub/a.txt", L"C:\\sums", L"C:\\sums\\sub\\a.txt"},
        {L"sub\\a.txt", L"C:/sums/", L"C:\\sums\\sub\\a.txt"},
        {L"./sub//a.txt", L"C:\\sums", L"C:\\sums\\sub\\a.txt"},
        {L"../x/a.txt", L"C:\\sums\\in", L"C:\\sums\\x\\a.txt"},
        {L"../../../a.txt", L"C:\\sums", L"C:\\a.txt"},
        {L"D:\\data\\a.txt", L"C:\\sums", L"D:\\data\\a.txt"},
        {L"d:/data/a.txt", L"C:\\sums", L"d:\\data\\a.txt"},
        {L"\\data\\a.txt", L"C:\\sums", L"C:\\data\\a.txt"},
        {L"\\\\server\\share\\a.txt", L"C:\\sums", L"\\\\server\\share\\a.txt"},
        {L"//server/share/dir/../a.txt", L"C:\\sums", L"\\\\server\\share\\a.txt"},
        {L"a.txt", L"\\\\srv\\sh\\sums", L"\\\\srv\\sh\\sums\\a.txt"},
        {L"..\\..\\..\\a.txt", L"\\\\srv\\sh\\x", L"\\\\srv\\sh\\a.txt"},
        {L"\\data\\a.txt", L"\\\\srv\\sh\\sums", L"\\\\srv\\sh\\data\\a.txt"},
        {L"a.txt", L"\\\\?\\C:\\long\\sums", L"C:\\long\\sums\\a.txt"},
        {L"a.txt", L"\\\\?\\UNC\\srv\\sh\\x", L"\\\\srv\\sh\\x\\a.txt"},
        {L"\\\\?\\C:\\x\\a.txt", L"C:\\sums", L"C:\\x\\a.txt"},
        {L"C:a.txt", L"D:\\sums", L"C:a.txt"},
        {L"数据 1\\文件.txt", L"C:\\校验", L"C:\\校验\\数据 1\\文件.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.Name) + " in " + ToUtf8(c.Folder));
        EXPECT_EQ(ResolveChecksumName(c.Name, c.Folder), c.Path);
    }
}

// Where each entry's file is, and whether it leaves the checksum file's folder.
TEST(ParseChecksumFile, EntriesCarryThePathToOpen) {
    struct Case {
        // Narrow, because it is pasted into the bytes of a checksum file and passes through the
        // parser, unlike the wide names given to ResolveChecksumName directly.
        const char* Name;
        const wchar_t* Path;
        bool Outside;
    };
    // The resolved path decides, not the look of the name: sub/../b.txt has a step up and still
    // ends inside, while sub/../../up.txt does not. Folders are compared without regard to case,
    // so c:\SUMS is C:\sums, but the path keeps the name's own spelling. C:rel.txt counts as
    // outside although the drive is the same, as nothing in it tells the folder it leads to.
    const std::vector<Case> cases = {
        {"sub/a.txt", L"C:\\sums\\sub\\a.txt", false},
        {"trail.", L"C:\\sums\\trail.", false},
        {"sub/../b.txt", L"C:\\sums\\b.txt", false},
        {"c:/SUMS/in.txt", L"c:\\SUMS\\in.txt", false},
        {"E:\\b.txt", L"E:\\b.txt", true},
        {"../up.txt", L"C:\\up.txt", true},
        {"sub/../../up.txt", L"C:\\up.txt", true},
        {"\\root.txt", L"C:\\root.txt", true},
        {"//srv/sh/x.txt", L"\\\\srv\\sh\\x.txt", true},
        {"C:rel.txt", L"C:rel.txt", true},
    };
    std::string bytes;
    for (const auto& c : cases)
        bytes += Md5 + "  " + c.Name + "\n";
    const TChecksumFile file = ParseChecksumFile(bytes, L"C:\\sums\\x.md5", FakeAnsi);
    // Every name must have become an entry, or the index i would pair the later cases with the
    // wrong lines.
    ASSERT_EQ(file.Entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(file.Entries[i].Path, cases[i].Path);
        EXPECT_EQ(file.Entries[i].OutsideFolder, cases[i].Outside);
    }
}

// A checksum file in the root of a drive, of the current drive or of a share: its names are
// below that root, never in a drive's current folder, and none of them leaves it.
TEST(ParseChecksumFile, EntriesOfAChecksumFileInARoot) {
    // The checksum file and the folder where "a.txt" and "sub/b.txt" are.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"C:\\x.md5", L"C:\\"},
        {L"d:/x.md5", L"d:\\"},
        {L"\\\\?\\C:\\x.md5", L"C:\\"},
        {L"\\x.md5", L"\\"},
        {L"\\\\srv\\sh\\x.md5", L"\\\\srv\\sh\\"},
    };
    for (const auto& [sums, folder] : cases) {
        SCOPED_TRACE(ToUtf8(sums));
        const TChecksumFile file = ParseChecksumFile(Md5 + "  a.txt\n" + Md5 + "  sub/b.txt\n", sums, FakeAnsi);
        ASSERT_EQ(file.Entries.size(), 2u);
        // Works by plain joining because each folder in the table ends in its separator.
        EXPECT_EQ(file.Entries[0].Path, folder + L"a.txt");
        EXPECT_EQ(file.Entries[1].Path, folder + L"sub\\b.txt");
        // For \x.md5 the folder is the root of the current drive, so \a.txt is inside it, whereas
        // \root.txt in the test above leaves C:\sums.
        EXPECT_FALSE(file.Entries[0].OutsideFolder);
        EXPECT_FALSE(file.Entries[1].OutsideFolder);
    }
}

} // namespace
