// Writing checksum files: which records go in, how paths are written relative to the file's
// folder, the exact bytes of each format, and the save dialog's filters.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ChecksumParser.h"
#include "ChecksumPath.h"
#include "ChecksumWriter.h"
#include "TextCodec.h"
#include "Texts.h"
#include "VeskarVersion.h"

namespace {

using F = TChecksumFormat;

// Every argument but the path is plain text, and the brace list fills Digests by position: MD5,
// SHA1, SHA256, CRC, SHA512. Swapped arguments would still compile, so keep this order in step
// with the Digests members. An empty string stands for a digest the job did not compute. Sha512
// comes last with an empty default because few records here carry one.
TFileRecord Record(std::wstring Path, std::wstring Md5, std::wstring Sha1, std::wstring Sha256, std::wstring Crc,
                   std::wstring Sha512 = L"") {
    TFileRecord r;
    r.Path = std::move(Path);
    r.Digests = {std::move(Md5), std::move(Sha1), std::move(Sha256), std::move(Crc), std::move(Sha512)};
    return r;
}

// A failed file has a path and a reason but no digests, so the writer has to pass over it in each
// format. The message text is not compared by the tests below.
TFileRecord ErrorRecord(std::wstring Path) {
    TFileRecord r;
    r.Path = std::move(Path);
    r.Failure = TFileFailure::Open;
    r.Error = L"系统找不到指定的文件。";
    return r;
}

struct RelativeCase {
    const wchar_t* File;
    const wchar_t* Folder;
    // Applies to the whole written path, absolute ones included: D:\Data\a.txt with '/' becomes
    // D:/Data/a.txt.
    wchar_t Separator;
    const wchar_t* Written;
};

TEST(PathForChecksumFile, RelativeBelowTheFolderElseAbsolute) {
    const std::vector<RelativeCase> cases = {
        {L"C:\\Data\\a.txt", L"C:\\Data", L'\\', L"a.txt"},
        {L"C:\\Data\\sub\\a.txt", L"C:\\Data", L'\\', L"sub\\a.txt"},
        {L"C:\\Data\\sub\\a.txt", L"C:\\Data", L'/', L"sub/a.txt"},
        // Case does not matter, the file's own spelling is written; both separators, a trailing one.
        {L"c:\\data\\SUB\\a.txt", L"C:\\DATA", L'\\', L"SUB\\a.txt"},
        {L"C:/Data/sub/a.txt", L"C:\\Data\\", L'\\', L"sub\\a.txt"},
        {L"C:\\Данные\\Ä\\a.txt", L"c:\\данные\\ä", L'\\', L"a.txt"},
        {L"C:\\ＤＡＴＡ\\a.txt", L"C:\\ｄａｔａ", L'\\', L"a.txt"},
        {L"\\\\srv\\sh\\d\\a.txt", L"\\\\SRV\\sh\\d", L'\\', L"a.txt"},
        {L"\\\\?\\C:\\Data\\long\\a.txt", L"C:\\Data", L'\\', L"long\\a.txt"},
        {L"C:\\Data\\a.txt", L"\\\\?\\C:\\Data", L'\\', L"a.txt"},
        {L"\\Data\\sub\\a.txt", L"\\Data", L'\\', L"sub\\a.txt"},
        // Not below: a name that merely starts like the folder, above it, another drive or share.
        {L"C:\\Database\\a.txt", L"C:\\Data", L'\\', L"C:\\Database\\a.txt"},
        {L"C:\\a.txt", L"C:\\Data", L'\\', L"C:\\a.txt"},
        {L"D:\\Data\\a.txt", L"C:\\Data", L'\\', L"D:\\Data\\a.txt"},
        {L"D:/Data/a.txt", L"C:\\Data", L'\\', L"D:\\Data\\a.txt"},
        {L"D:\\Data\\a.txt", L"C:\\Data", L'/', L"D:/Data/a.txt"},
        {L"\\\\?\\UNC\\srv\\sh\\a.txt", L"C:\\x", L'\\', L"\\\\srv\\sh\\a.txt"},
        {L"\\\\srv\\sh\\a.txt", L"C:\\x", L'/', L"//srv/sh/a.txt"},
        {L"\\\\srv\\other\\a.txt", L"\\\\srv\\sh", L'\\', L"\\\\srv\\other\\a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.File) + " in " + ToUtf8(c.Folder));
        EXPECT_EQ(PathForChecksumFile(c.File, c.Folder, c.Separator), c.Written);
    }
}

// Records further down copies these strings while globals are being initialized, which runs in
// order of definition within one source file. They have to stay above it, or it would copy strings
// not yet constructed. The tests treat digests as text and hash nothing.
const std::wstring Md5A = L"0cc175b9c0f1b6a831c399e269772661"; // "a", RFC 1321
const std::wstring Sha1A = L"86f7e437faa5a7fce15d1ddcb9eaeaea377667b8";
const std::wstring Sha256A = L"ca978112ca1bbdcafac231b39a23dc4da786eff8d5fc6b4e6e0e6e9c6b8d9cf6";
// Lower case here, while the SFV lines are expected with E8B7BE43, so the expected bytes also pin
// the change to upper case. The other formats go the opposite way and write lower case.
const std::wstring CrcA = L"e8b7be43";
// The comment line that opens every SFV file.
const std::string SfvHead = ToUtf8(std::wstring(Texts::SfvGeneratedBy) + VESKAR_VERSION_SHORT_W) + "\n";
const std::wstring Sha512A = L"1f40fc92da241694750979ee6cf582f2d5d7d28e18335de05abc54d0560e0f53"
                             L"02860c652bf08d560252aa5e74210546f369fbbbce8c12cfc7957b2652fe9a75";

// Files below the checksum file's folder, one elsewhere, one without SHA256 and SHA1, one that
// failed, one whose name ends in a dot; only the first has SHA512; the job may hand over
// upper-case digests.
const TFileRecords Records = {
    Record(L"C:\\Work\\a b.txt", Md5A, Sha1A, Sha256A, CrcA, Sha512A),
    Record(L"C:\\Work\\子目录\\数据.bin", L"", L"", L"", L"E8B7BE43"),
    ErrorRecord(L"C:\\Work\\gone.txt"),
    Record(L"D:\\Other\\x.txt", L"0CC175B9C0F1B6A831C399E269772661", L"", Sha256A, L""),
    Record(L"C:\\Work\\sub\\trail.", Md5A, Sha1A, Sha256A, CrcA),
};

TEST(WriteChecksumText, ExactBytesOfEachFormat) {
    struct Case {
        F Format;
        std::string Bytes;
        // Counts the files listed, not the lines: the CRC32 text has four lines with its opening
        // comment but reports 3.
        std::size_t Files;
    };
    const std::string sha256 = ToUtf8(Sha256A), md5 = ToUtf8(Md5A);
    // Lines follow the order of the records. For SHA256, the first, fourth and fifth records hold
    // that digest, which gives three lines, with D:/Other/x.txt absolute because it lies outside
    // C:\Work. The MD5 of that file is handed over in upper case and expected in lower case. The
    // \x escapes spell 子目录/数据 in UTF-8, so that expectation does not lean on ToUtf8.
    const std::vector<Case> cases = {
        {F::SHA512, ToUtf8(Sha512A) + "  a b.txt\n", 1},
        {F::SHA256, sha256 + "  a b.txt\n" + sha256 + "  D:/Other/x.txt\n" + sha256 + "  sub/trail.\n", 3},
        {F::SHA1, ToUtf8(Sha1A) + "  a b.txt\n" + ToUtf8(Sha1A) + "  sub/trail.\n", 2},
        {F::MD5, md5 + "  a b.txt\n" + md5 + "  D:/Other/x.txt\n" + md5 + "  sub/trail.\n", 3},
        {F::CRC32,
         SfvHead + "a b.txt E8B7BE43\n\xE5\xAD\x90\xE7\x9B\xAE\xE5\xBD\x95/"
                   "\xE6\x95\xB0\xE6\x8D\xAE.bin E8B7BE43\nsub/trail. E8B7BE43\n",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(AlgorithmInfo(c.Format).Extension));
        // The folder is spelled in another case than in the records, and .x belongs to none of the
        // formats, so the format argument alone has to decide what is written.
        const TChecksumText text = WriteChecksumText(Records, c.Format, L"c:\\work\\sums.x");
        EXPECT_EQ(text.Bytes, c.Bytes);
        EXPECT_EQ(text.Files, c.Files);
    }
}

// In the root of a drive the files below it are written relative to it, as below any folder.
TEST(WriteChecksumText, ChecksumFileInADrivesRoot) {
    const TFileRecords records = {Record(L"C:\\a b.txt", Md5A, L"", L"", L""),
                                  Record(L"C:\\sub\\c.txt", Md5A, L"", L"", L"")};
    for (const wchar_t* sums : {L"C:\\s.md5", L"c:/s.md5", L"\\\\?\\C:\\s.md5"}) {
        SCOPED_TRACE(ToUtf8(sums));
        EXPECT_EQ(WriteChecksumText(records, F::MD5, sums).Bytes,
                  ToUtf8(Md5A) + "  a b.txt\n" + ToUtf8(Md5A) + "  sub/c.txt\n");
    }
}

TEST(WriteChecksumText, NothingToWrite) {
    const TFileRecords onlyErrors = {ErrorRecord(L"C:\\a"), ErrorRecord(L"C:\\b")};
    const TFileRecords noSha1 = {Record(L"C:\\a", Md5A, L"", L"", CrcA)};
    // Three ways to end up with nothing: no records, failed ones only, and a record that lacks the
    // requested digest although it has others. For CRC32 the bytes must be empty too, so the SFV
    // comment line may not be written on its own.
    for (const auto& [records, format] : std::vector<std::pair<TFileRecords, F>>{
             {{}, F::SHA256}, {onlyErrors, F::MD5}, {onlyErrors, F::CRC32}, {noSha1, F::SHA1}}) {
        const TChecksumText text = WriteChecksumText(records, format, L"C:\\sums.x");
        EXPECT_EQ(text.Files, 0u);
        EXPECT_TRUE(text.Bytes.empty());
    }
}

TEST(WriteChecksumText, NamesWithLineBreaksAreEscapedOrLeftOut) {
    const TFileRecords records = {Record(L"C:\\w\\a\nb", Md5A, L"", L"", CrcA),
                                  Record(L"C:\\w\\c", Md5A, L"", L"", CrcA)};
    // The backslash before the digest marks a line whose name is escaped, and the line feed in the
    // name becomes a backslash and an n. The mark is per line: the plain name c stays without it.
    EXPECT_EQ(WriteChecksumText(records, F::MD5, L"C:\\w\\s.md5").Bytes,
              "\\" + ToUtf8(Md5A) + "  a\\nb\n" + ToUtf8(Md5A) + "  c\n");
    // SFV has no such escape, and a raw line feed would split the entry in two, so that file is
    // dropped and 1 of 2 remains.
    const TChecksumText sfv = WriteChecksumText(records, F::CRC32, L"C:\\w\\s.sfv");
    EXPECT_EQ(sfv.Files, 1u);
    EXPECT_EQ(sfv.Bytes.find("a\nb"), std::string::npos);
}

// Names that a reader would take for a comment or whose blank it would trim are written after
// "./"; names that no plain line holds take the escaped GNU form. Each reads back as the file.
TEST(WriteChecksumText, NamesThatReadersWouldMisread) {
    struct Case {
        const wchar_t* Path;
        const char* Md5Name; // after "<hex>  "
        const char* SfvName; // before " <CRC32>"
    };
    // In an SFV line the name comes first, so a leading ; or # would turn the line into a comment;
    // after a digest the same name is harmless and stays bare. A leading blank or tab is at risk
    // in both formats. In sub/ z and D:/ y the blank is not at the start of the written name, so
    // no "./" is needed.
    const std::vector<Case> cases = {
        {L"C:\\w\\;x", ";x", "./;x"},
        {L"C:\\w\\#x", "#x", "./#x"},
        {L"C:\\w\\ y", "./ y", "./ y"},
        {L"C:\\w\\\ty", "./\ty", "./\ty"},
        {L"C:\\w\\sub\\ z", "sub/ z", "sub/ z"},
        {L"D:\\ y", "D:/ y", "D:/ y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.Path));
        const TFileRecords records = {Record(c.Path, Md5A, L"", L"", CrcA)};
        const std::string md5 = WriteChecksumText(records, F::MD5, L"C:\\w\\s.md5").Bytes;
        EXPECT_EQ(md5, ToUtf8(Md5A) + "  " + c.Md5Name + "\n");
        const std::string sfv = WriteChecksumText(records, F::CRC32, L"C:\\w\\s.sfv").Bytes;
        EXPECT_EQ(sfv, SfvHead + c.SfvName + " E8B7BE43\n");
        // The prefix must vanish on reading: ./;x in C:\w\s.sfv has to come back as C:\w\;x.
        for (const auto& [bytes, name] : {std::pair{md5, L"C:\\w\\s.md5"}, std::pair{sfv, L"C:\\w\\s.sfv"}}) {
            const TChecksumFile file = ParseChecksumFile(bytes, name, nullptr);
            ASSERT_EQ(file.Entries.size(), 1u);
            EXPECT_EQ(file.Entries[0].Path, c.Path);
        }
    }
}

// What is written reads back as the same files with the same digests.
TEST(WriteChecksumText, ReadsBackAsWritten) {
    TFileRecords records = Records;
    // A carriage return in the name forces the escaped form in the digest-first formats and leaves
    // the file out of the SFV.
    records.push_back(Record(L"C:\\Work\\sub\\odd\\name\r.txt", Md5A, Sha1A, Sha256A, CrcA, Sha512A));
    for (const auto& info : DigestTable) {
        SCOPED_TRACE(ToUtf8(info.Extension));
        const std::wstring checksumPath = std::wstring(L"C:\\Work\\sums.") + info.Extension;
        const TChecksumText text = WriteChecksumText(records, info.Algorithm, checksumPath);
        const TChecksumFile file = ParseChecksumFile(text.Bytes, checksumPath, nullptr);
        EXPECT_TRUE(file.BadLines.empty());
        std::vector<std::wstring> written, read;
        // Rebuilds the writer's selection independently, in record order. For SHA1 that gives a
        // b.txt, trail. and the name with the carriage return; for CRC32 the last is replaced by
        // 数据.bin.
        for (const auto& r : records)
            if (!r.Failed() && !r.Digest(info.Algorithm).empty() &&
                (info.Style != TChecksumStyle::Sfv || r.Path.find(L'\r') == std::wstring::npos))
                written.push_back(r.Path + L"=" + r.Digest(info.Algorithm));
        for (const auto& e : file.Entries) {
            EXPECT_EQ(e.Algorithm, info.Algorithm);
            read.push_back(e.Path + L"=" + e.Expected);
        }
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(read.size(), written.size());
        // The records mix 0CC175B9 and 0cc175b9 while the file uses one case, so the comparison
        // may not depend on the case of the hex digits.
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_TRUE(SameName(read[i], written[i])) << ToUtf8(read[i]) << " vs " << ToUtf8(written[i]);
    }
}

// A dialog's filter list: each text followed by a NUL, the list closed by one more.
std::wstring Filter(std::initializer_list<std::wstring> Parts) {
    std::wstring filter;
    // The NUL is appended as a character; inside a string literal it would end the text and be
    // lost. Filter({A, *.a}) gives A, NUL, *.a, NUL, NUL.
    for (const std::wstring& text : Parts)
        filter += text + L'\0';
    return filter + L'\0';
}

TEST(SaveDialogFilter, OneFilterPerFormatTheRecordsHold) {
    // Longest digest first, SFV last.
    EXPECT_EQ(AvailableChecksumFormats(Records), (std::vector<F>{F::SHA512, F::SHA256, F::SHA1, F::MD5, F::CRC32}));
    EXPECT_EQ(AvailableChecksumFormats({Records[3]}), (std::vector<F>{F::SHA256, F::MD5}));
    // The failed record adds no format, and it does not hide the CRC32 of the record next to it.
    EXPECT_EQ(AvailableChecksumFormats({Records[1], Records[2]}), (std::vector<F>{F::CRC32}));
    EXPECT_TRUE(AvailableChecksumFormats({Records[2]}).empty());
    EXPECT_TRUE(AvailableChecksumFormats({}).empty());

    const std::vector<F> formats = {F::SHA512, F::SHA256, F::CRC32};
    const std::wstring filter = SaveDialogFilter(formats);
    EXPECT_EQ(filter, Filter({Texts::TextFilesFilterName, L"*.txt", Texts::Sha512FilterName, L"*.sha512",
                              Texts::Sha256FilterName, L"*.sha256", Texts::SfvFilterName, L"*.sfv",
                              Texts::AllFilesFilterName, L"*.*"}));
    EXPECT_EQ(SaveDialogFilter({}), Filter({Texts::TextFilesFilterName, L"*.txt", Texts::AllFilesFilterName, L"*.*"}));

    // Indexes count from 1, as in the Windows file dialogs. Text files take 1, so formats[i] sits
    // at i + 2, here 2 to 4, and all files follow at 5. Index 0 and 6 match no filter. As the
    // index is unsigned, taking 2 from 0 or 1 would wrap to a huge number, which these rows guard
    // against.
    const std::vector<std::pair<unsigned long, std::optional<F>>> choices = {
        {0, std::nullopt}, {1, std::nullopt}, {2, F::SHA512},   {3, F::SHA256},
        {4, F::CRC32},     {5, std::nullopt}, {6, std::nullopt}};
    for (const auto& [index, format] : choices) {
        SCOPED_TRACE(index);
        EXPECT_EQ(FormatOfFilterIndex(formats, index), format);
    }
}

} // namespace
