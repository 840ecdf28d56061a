// Checksum files and the tools people check them with, run for real on this machine: what
// GNU coreutils and rhash write reads back as the right entries, and what we write passes their
// checks. Every tool is installed by the setup; a missing one fails the test.
#include <gtest/gtest.h>

#include <sys/wait.h>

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
#include "VerifyReport.h"
#include "Crc32.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"

namespace {

namespace fs = std::filesystem;
using A = TChecksumAlgorithm;

struct RunResult {
    int Status = -1;
    std::string Output;
};

// Runs a shell command in Folder, stdout and stderr together.
RunResult RunShell(const fs::path& Folder, const std::string& Command) {
    RunResult result;
    const std::string line = "cd '" + Folder.string() + "' && " + Command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::string& Name) {
    return "'" + Name + "'";
}

void RequireTool(const char* Tool) {
    const RunResult r = RunShell(fs::temp_directory_path(), std::string("command -v ") + Tool);
    ASSERT_EQ(r.Status, 0) << Tool << " is not installed (tools/install-deps.sh installs it)";
}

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

// The digest of a file as rhash computes it, and CRC32 by our own engine, so that each check
// compares the writing tool with another implementation.
std::wstring DigestOf(const fs::path& File, A Algorithm) {
    const std::string bytes = ReadBytes(File);
    if (Algorithm == A::CRC32) {
        MakeCrc32Table();
        const uint32_t crc = Crc32Update(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", crc);
        return std::wstring(hex, hex + 8);
    }
    // rhash's names, by the rows of DigestTable; CRC32 is done above.
    static const char* const names[] = {"md5", "sha1", "sha-256", nullptr, "sha-512"};
    static_assert(std::size(names) == ChecksumAlgorithmCount);
    const RunResult r =
        RunShell(File.parent_path(), std::string("rhash --printf='%{") + names[static_cast<int>(Algorithm)] + "}' " +
                                         Quoted(Utf8(File.filename())));
    EXPECT_EQ(r.Status, 0) << r.Output;
    return std::wstring(r.Output.begin(), r.Output.end());
}

// Checks every entry against the file it names, as a verification does.
TVerifyTally Verify(const TChecksumFile& File) {
    TVerifyTally tally;
    for (const auto& entry : File.Entries) {
        const fs::path path = PathOf(entry.Path);
        if (!fs::is_regular_file(path))
            tally.Add(TVerifyOutcome::Unreadable);
        else
            tally.Add(SameDigest(DigestOf(path, entry.Algorithm), entry.Expected) ? TVerifyOutcome::Equal
                                                                                  : TVerifyOutcome::Different);
    }
    return tally;
}

// Files with blanks, CJK and a line break in their names, one in a sub-folder, and names that
// a careless SFV line would turn into a comment or trim.
class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"sha512sum", "sha256sum", "sha1sum", "md5sum", "rhash"})
            RequireTool(tool);
        dir.WriteFile("a b.txt", "hello\n");
        dir.WriteFile(fs::path(u8"中文 名.txt"), "\xE4\xB8\x96\xE7\x95\x8C\n");
        dir.WriteFile(fs::path(u8"子目录/深 层.bin"), std::string("\0\x01\xFF binary", 10));
        dir.WriteFile("empty", "");
        dir.WriteFile("line\nbreak.txt", "x");
        dir.WriteFile(";semicolon.txt", "s");
        dir.WriteFile(" leading blank.txt", "b");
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command + " > " + c.ChecksumName);
        const TChecksumFile file = ParseWritten(c.Command + QuotedNames(c.WithLineBreak), c.ChecksumName);
        const auto names = Names(c.WithLineBreak);
        const std::size_t perFile = c.Command.find("--md5") != std::string::npos ? 2 : 1;
        ASSERT_EQ(file.Entries.size(), names.size() * perFile);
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
        EXPECT_FALSE(tally.AnyFault());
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
        EXPECT_EQ(tally.Unreadable, 1);
        ASSERT_EQ(file.BadLines.size(), 1u);
        EXPECT_TRUE(tally.AnyFault());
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
    failed.Failed = true;
    records.push_back(failed);
    return records;
}

TEST_F(Interop, FilesWeWritePassTheToolsChecks) {
    struct Case {
        TChecksumFormat Format;
        std::string Check;
        wchar_t Separator;
        bool WithSeparators;
        bool WithLineBreak;
    };
    // GNU tools on Linux take a backslash as part of a name, so names that need a separator go
    // to them with slashes; rhash takes either separator.
    const std::vector<Case> cases = {
        {TChecksumFormat::SHA512, "sha512sum -c --strict", L'\\', false, true},
        {TChecksumFormat::SHA512, "sha512sum -c --strict", L'/', true, true},
        {TChecksumFormat::SHA256, "sha256sum -c --strict", L'\\', false, true},
        {TChecksumFormat::SHA256, "sha256sum -c --strict", L'/', true, true},
        {TChecksumFormat::SHA1, "sha1sum -c --strict", L'\\', false, true},
        {TChecksumFormat::SHA1, "sha1sum -c --strict", L'/', true, false},
        {TChecksumFormat::MD5, "md5sum -c --strict", L'\\', false, true},
        {TChecksumFormat::MD5, "md5sum -c --strict", L'/', true, false},
        {TChecksumFormat::SHA256, "rhash -c", L'\\', true, false},
        {TChecksumFormat::SHA1, "rhash -c", L'\\', true, false},
        {TChecksumFormat::MD5, "rhash -c", L'\\', true, false},
        {TChecksumFormat::SHA512, "rhash -c", L'\\', true, false},
        {TChecksumFormat::CRC32, "rhash -c", L'\\', true, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = {"a b.txt", "中文 名.txt", "empty", ";semicolon.txt"};
        if (c.WithSeparators) {
            names.push_back("子目录/深 层.bin");
            names.push_back(" leading blank.txt"); // written after "." and a separator
        }
        if (c.WithLineBreak)
            names.push_back("line\nbreak.txt");
        const std::string checksumName = std::string("out.") + ToUtf8(AlgorithmInfo(c.Format).Extension);
        SCOPED_TRACE(c.Check + " " + checksumName + (c.Separator == L'/' ? " with /" : " with \\"));

        const TChecksumText text =
            WriteChecksumText(RecordsOf(dir.Path(), names), c.Format,
                              FromUtf8(Utf8(dir.Path() / checksumName)).value_or(L""), c.Separator);
        EXPECT_EQ(text.Files, names.size());
        dir.WriteFile(checksumName, text.Bytes);
        const RunResult r = RunShell(dir.Path(), c.Check + " " + checksumName);
        EXPECT_EQ(r.Status, 0) << text.Bytes << "\n" << r.Output;
    }
}

} // namespace
