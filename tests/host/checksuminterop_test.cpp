// Checksum files and the tools people check them with, run for real on this machine: what
// GNU coreutils and rhash write reads back as the right entries, and what we write passes their
// checks. Every tool is installed by the setup; a missing one fails the test.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "ChecksumParser.h"
#include "ChecksumWriter.h"
#include "TextCodec.h"
#include "Texts.h"
#include "VerifyReport.h"
#include "Crc32.h"
#include "support/TempDir.h"
#include "support/host/Shell.h"
#include "support/TextHelpers.h"

namespace {

namespace fs = std::filesystem;
using A = TChecksumAlgorithm;

std::string Utf8(const fs::path& Path) {
    const auto u8 = Path.u8string();
    return std::string(u8.begin(), u8.end());
}

fs::path PathOf(const std::wstring& Path) {
    std::string utf8 = ToUtf8(Path);
    for (auto& c : utf8)
        if (c == '\\')
            c = '/';
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The digest of a file as another program computes it (rhash, or the reference tool of the
// digest), and CRC32 by our own engine, so that each check compares the writing tool with another
// implementation.
std::wstring DigestOf(const fs::path& File, A Algorithm) {
    const std::string bytes = ReadBytes(File);
    if (Algorithm == A::CRC32) {
        const uint32_t crc = Crc32Update(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", crc);
        return std::wstring(hex, hex + 8);
    }
    // By the rows of DigestTable; each prints the digest as its first word (after the backslash
    // coreutils puts before the line of a name with a line break).
    static const char* const oracles[] = {"rhash --printf='%{md5}\\n'", "rhash --printf='%{sha1}\\n'",
                                          "rhash --printf='%{sha-256}\\n'", nullptr,
                                          "rhash --printf='%{sha-512}\\n'", "b3sum --no-names",
                                          "b2sum", "rhash --printf='%{sha3-256}\\n'", "xxhsum -q -H2"};
    static_assert(std::size(oracles) == ChecksumAlgorithmCount);
    const RunResult r = RunShell(File.parent_path(), std::string(oracles[static_cast<int>(Algorithm)]) + " " +
                                                         Quoted(Utf8(File.filename())));
    EXPECT_EQ(r.Status, 0) << r.Output;
    std::string hex = r.Output.substr(0, r.Output.find_first_of(" \n"));
    if (!hex.empty() && hex.front() == '\\')
        hex.erase(0, 1);
    return std::wstring(hex.begin(), hex.end());
}

// Checks every entry against the file it names, as a verification does.
TVerifyTally Verify(const TChecksumFile& File) {
    TVerifyTally tally;
    for (const auto& entry : File.Entries) {
        const fs::path path = PathOf(entry.Path);
        if (!fs::exists(path))
            tally.Add(TVerifyOutcome::Missing);
        else if (!fs::is_regular_file(path))
            tally.Add(TVerifyOutcome::Unreadable);
        else
            tally.Add(SameDigest(DigestOf(path, entry.Algorithm), entry.Expected) ? TVerifyOutcome::Equal
                                                                                  : TVerifyOutcome::Different);
    }
    return tally;
}

// Files with blanks, CJK and a line break in their names, in two levels of sub-folders, and
// names that a careless line would turn into a comment, trim or cut.
class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"sha512sum", "sha256sum", "sha1sum", "md5sum", "rhash", "b3sum", "b2sum", "xxhsum"})
            RequireTool(tool);
        dir.WriteFile("a b.txt", "hello\n");
        dir.WriteFile(fs::path(u8"中文 名.txt"), "\xE4\xB8\x96\xE7\x95\x8C\n");
        dir.WriteFile(fs::path(u8"子目录/深 层.bin"), std::string("\0\x01\xFF binary", 10));
        dir.WriteFile(fs::path(u8"子目录/第 二 层/文件 3.txt"), "three");
        dir.WriteFile("empty", "");
        dir.WriteFile("line\nbreak.txt", "x");
        dir.WriteFile(";semicolon.txt", "s");
        dir.WriteFile("#hash.txt", "h");
        dir.WriteFile(" leading blank.txt", "b");
        dir.WriteFile("trail.", "t");
    }

    std::vector<std::string> Names(bool WithLineBreak) const {
        std::vector<std::string> names = {"a b.txt", "中文 名.txt", "子目录/深 层.bin", "empty"};
        if (WithLineBreak)
            names.push_back("line\nbreak.txt");
        return names;
    }

    std::string QuotedNames(bool WithLineBreak) const {
        std::string all;
        for (const auto& n : Names(WithLineBreak))
            all += " " + Quoted(n);
        return all;
    }

    TChecksumFile ParseWritten(const std::string& Command, const std::string& ChecksumName) {
        const RunResult r = RunShell(dir.Path(), Command + " > " + Quoted(ChecksumName));
        EXPECT_EQ(r.Status, 0) << Command << "\n" << r.Output;
        const fs::path checksumPath = dir.Path() / fs::path(std::u8string(ChecksumName.begin(), ChecksumName.end()));
        const auto wide = FromUtf8(Utf8(checksumPath));
        return ParseChecksumFile(ReadBytes(checksumPath), wide.value_or(L""), nullptr);
    }

    TempDir dir;
};

TEST_F(Interop, FilesTheToolsWriteVerifyAsAllEqual) {
    struct Case {
        std::string Command;
        std::string ChecksumName;
        A Algorithm;
        bool WithLineBreak;
    };
    const std::vector<Case> cases = {
        {"sha512sum", "SHA512SUMS", A::SHA512, true},
        {"sha512sum --tag", "tagged512.txt", A::SHA512, true},
        {"sha512sum", "told-by-length.txt", A::SHA512, true},
        {"sha256sum", "SHA256SUMS", A::SHA256, true},
        {"sha256sum --tag", "tagged.txt", A::SHA256, true},
        {"sha1sum", "x.sha1", A::SHA1, true},
        {"sha1sum --tag", "tagged.sha1", A::SHA1, true},
        {"md5sum", "MD5SUMS", A::MD5, true},
        {"md5sum -b", "binary.md5", A::MD5, true},
        {"md5sum --tag", "tagged.md5", A::MD5, true},
        {"rhash --sfv", "x.sfv", A::CRC32, false},
        {"rhash --sfv", "no-extension", A::CRC32, false},
        {"rhash --bsd --sha256 --md5", "bsd.txt", A::SHA256, false},
        // The later four, in the lists their tools write and the names people give those lists.
        {"b3sum", "B3SUMS", A::BLAKE3, true},
        {"b3sum", "release.b3", A::BLAKE3, true},
        {"b2sum", "b2sums.txt", A::BLAKE2b, true},
        {"b2sum", "B2SUMS", A::BLAKE2b, true},
        {"b2sum --tag", "tagged-b2.txt", A::BLAKE2b, true},
        {"rhash --sha3-256", "x.sha3", A::SHA3_256, false},
        {"rhash --sha3-256 --bsd", "bsd-sha3.txt", A::SHA3_256, false},
        {"xxhsum -q -H2", "x.xxh128", A::XXH128, false}, // -q: no progress on stderr, which goes to the file
        {"xxhsum -q -H2 --tag", "tagged-xxh.txt", A::XXH128, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command + " > " + c.ChecksumName);
        const TChecksumFile file = ParseWritten(c.Command + QuotedNames(c.WithLineBreak), c.ChecksumName);
        const auto names = Names(c.WithLineBreak);
        const std::size_t perFile = c.Command.find("--md5") != std::string::npos ? 2 : 1;
        ASSERT_EQ(file.Entries.size(), names.size() * perFile) << ReadBytes(dir.Path() / c.ChecksumName);
        EXPECT_TRUE(file.BadLines.empty());
        for (std::size_t i = 0; i < file.Entries.size(); ++i) {
            const auto& entry = file.Entries[i];
            EXPECT_EQ(ToUtf8(entry.Name), names[i / perFile]);
            if (perFile == 1) {
                EXPECT_EQ(entry.Algorithm, c.Algorithm);
            }
        }
        const TVerifyTally tally = Verify(file);
        EXPECT_EQ(tally.Equal, static_cast<int64_t>(file.Entries.size()));
        EXPECT_EQ(tally.Verdict(), TVerifyVerdict::Clean);
    }
}

TEST_F(Interop, ChangedByteMissingFileAndMalformedLineShowInTheCounts) {
    for (const char* tool : {"sha256sum", "md5sum --tag", "rhash --sfv"}) {
        SCOPED_TRACE(tool);
        const RunResult r = RunShell(dir.Path(), std::string(tool) + QuotedNames(false) + " > sums.txt");
        ASSERT_EQ(r.Status, 0) << r.Output;
        { std::ofstream(dir.Path() / "sums.txt", std::ios::app) << "this is no checksum line\n"; }
        const std::string checksumText = ReadBytes(dir.Path() / "sums.txt");
        dir.WriteFile("a b.txt", "hellO\n");
        fs::rename(dir.Path() / "empty", dir.Path() / "moved");
        const auto wide = FromUtf8(Utf8(dir.Path() / "sums.txt"));
        const TChecksumFile file = ParseChecksumFile(checksumText, wide.value_or(L""), nullptr);
        const TVerifyTally tally = Verify(file);
        EXPECT_EQ(tally.Equal, 2);
        EXPECT_EQ(tally.Different, 1);
        EXPECT_EQ(tally.Missing, 1);
        ASSERT_EQ(file.BadLines.size(), 1u);
        EXPECT_EQ(tally.Verdict(), TVerifyVerdict::Fault);
        dir.WriteFile("a b.txt", "hello\n");
        fs::rename(dir.Path() / "moved", dir.Path() / "empty");
    }
}

// Records of the files as the job leaves them: full paths and every digest.
TFileRecords RecordsOf(const fs::path& Folder, const std::vector<std::string>& Names) {
    TFileRecords records;
    for (const auto& name : Names) {
        TFileRecord record;
        const fs::path file = Folder / fs::path(std::u8string(name.begin(), name.end()));
        record.Path = FromUtf8(Utf8(file)).value_or(L"");
        for (const auto& info : DigestTable)
            record.Digests[static_cast<std::size_t>(info.Algorithm)] = DigestOf(file, info.Algorithm);
        records.push_back(std::move(record));
    }
    TFileRecord failed;
    failed.Path = FromUtf8(Utf8(Folder / "gone.txt")).value_or(L"");
    failed.Failure = TFileFailure::Open;
    records.push_back(failed);
    return records;
}

// Lines of a check's output that report a file as OK ("name: OK" from coreutils, "name  OK"
// from rhash, which closes with "Everything OK").
std::size_t OkLines(const std::string& Output) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < Output.size()) {
        std::size_t end = Output.find('\n', start);
        if (end == std::string::npos)
            end = Output.size();
        std::string line = Output.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (line.size() > 2 && line.compare(line.size() - 2, 2, "OK") == 0 && line != "Everything OK")
            ++count;
    }
    return count;
}

TEST_F(Interop, FilesWeWritePassTheToolsChecks) {
    struct Case {
        TChecksumFormat Format;
        std::string Check;
        bool WithLineBreak; // the escaped GNU line
    };
    const std::vector<Case> cases = {
        {TChecksumFormat::SHA512, "sha512sum -c --strict", true},
        {TChecksumFormat::SHA256, "sha256sum -c --strict", true},
        {TChecksumFormat::SHA1, "sha1sum -c --strict", true},
        {TChecksumFormat::MD5, "md5sum -c --strict", true},
        {TChecksumFormat::SHA256, "rhash -c", true},
        {TChecksumFormat::SHA1, "rhash -c", true},
        {TChecksumFormat::MD5, "rhash -c", true},
        {TChecksumFormat::SHA512, "rhash -c", true},
        {TChecksumFormat::CRC32, "rhash -c", false},
        {TChecksumFormat::BLAKE3, "b3sum -c", true},
        {TChecksumFormat::BLAKE2b, "b2sum -c --strict", true},
        {TChecksumFormat::SHA3_256, "rhash --sha3-256 -c", true},
        {TChecksumFormat::XXH128, "xxhsum -c", false}, // xxhsum has no escaped line: such names are left out
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = {"a b.txt",        "中文 名.txt",      "empty",
                                          ";semicolon.txt", "#hash.txt",        " leading blank.txt",
                                          "trail.",         "子目录/深 层.bin", "子目录/第 二 层/文件 3.txt"};
        if (c.WithLineBreak)
            names.push_back("line\nbreak.txt");
        const std::string checksumName = std::string("out.") + ToUtf8(AlgorithmInfo(c.Format).Extension);
        SCOPED_TRACE(c.Check + " " + checksumName);

        const TChecksumText text = WriteChecksumText(RecordsOf(dir.Path(), names), c.Format,
                                                     FromUtf8(Utf8(dir.Path() / checksumName)).value_or(L""));
        EXPECT_EQ(text.Files, names.size());
        dir.WriteFile(checksumName, text.Bytes);
        const RunResult r = RunShell(dir.Path(), c.Check + " " + checksumName);
        EXPECT_EQ(r.Status, 0) << text.Bytes << "\n" << r.Output;
        // Every file checked: a line a reader skipped as a comment would not fail the check.
        EXPECT_EQ(OkLines(r.Output), names.size()) << r.Output;
    }
}

// A checksum file clear-signed by gpg (a throwaway key in a scratch GNUPGHOME) reads as the file
// it signs: the frame's lines are neither entries nor bad lines, and the summary says plainly
// that the signature was not checked.
TEST_F(Interop, ClearSignedChecksumFileReadsAsTheFileItSigns) {
    RequireTool("gpg");
    const std::string home = Utf8(dir.MakeDir("gnupg"));
    const std::string gpg = "GNUPGHOME='" + home + "' gpg --batch --quiet --pinentry-mode loopback --passphrase ''";
    RunResult r =
        RunShell(dir.Path(), gpg + " --quick-generate-key 'Veskar Test <test@example.invalid>' ed25519 sign never");
    ASSERT_EQ(r.Status, 0) << r.Output;
    r = RunShell(dir.Path(), "sha256sum --tag" + QuotedNames(false) + " > CHECKSUM.plain && " + gpg +
                                 " --clearsign --output CHECKSUM CHECKSUM.plain && " + gpg + " --verify CHECKSUM");
    RunShell(dir.Path(), "GNUPGHOME='" + home + "' gpgconf --kill gpg-agent");
    ASSERT_EQ(r.Status, 0) << r.Output;

    const std::string bytes = ReadBytes(dir.Path() / "CHECKSUM");
    ASSERT_EQ(bytes.rfind("-----BEGIN PGP SIGNED MESSAGE-----\n", 0), 0u) << bytes;
    const TChecksumFile file = ParseChecksumFile(bytes, FromUtf8(Utf8(dir.Path() / "CHECKSUM")).value_or(L""), nullptr);
    EXPECT_TRUE(file.Signed);
    EXPECT_TRUE(file.BadLines.empty());
    const auto names = Names(false);
    ASSERT_EQ(file.Entries.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ToUtf8(file.Entries[i].Name), names[i]);

    TVerifySummary summary;
    summary.Tally = Verify(file);
    summary.Signed = file.Signed;
    EXPECT_EQ(summary.Tally.Equal, static_cast<int64_t>(names.size()));
    const std::wstring block = VerifySummaryBlock(L"CHECKSUM", summary);
    EXPECT_NE(block.find(Texts::SignatureText + std::wstring(L"\r\n")), std::wstring::npos);
}

} // namespace
