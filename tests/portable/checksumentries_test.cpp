// The compact store of a checksum file's entries gives back every entry exactly as it was added,
// whatever its name holds, against a plain vector of the same entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChecksumEntries.h"
#include "ChecksumPath.h"
#include "TextCodec.h"

namespace {

using A = TChecksumAlgorithm;

const std::wstring Folder = L"C:\\sums\\";

TChecksumEntry Entry(int Line, std::wstring Name, std::wstring Hex, A Algorithm = A::SHA256, bool ByLength = false,
                     bool Outside = false) {
    TChecksumEntry e;
    e.Line = Line;
    e.Name = std::move(Name);
    e.Algorithm = Algorithm;
    e.ByLength = ByLength;
    e.Expected = std::move(Hex);
    e.Path = ResolveChecksumName(e.Name, Folder);
    e.OutsideFolder = Outside;
    return e;
}

void ExpectSame(const TChecksumEntry& Got, const TChecksumEntry& Want) {
    EXPECT_EQ(Got.Line, Want.Line);
    EXPECT_EQ(Got.Name, Want.Name);
    EXPECT_EQ(Got.Algorithm, Want.Algorithm);
    EXPECT_EQ(Got.ByLength, Want.ByLength);
    EXPECT_EQ(Got.Expected, Want.Expected);
    EXPECT_EQ(Got.Path, Want.Path);
    EXPECT_EQ(Got.OutsideFolder, Want.OutsideFolder);
}

void ExpectStored(const std::vector<TChecksumEntry>& Added) {
    TChecksumEntries entries(Folder);
    for (const TChecksumEntry& e : Added)
        entries.push_back(e);
    ASSERT_EQ(entries.size(), Added.size());
    for (std::size_t i = 0; i < Added.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSame(entries[i], Added[i]);
        EXPECT_EQ(entries.Path(i), Added[i].Path);
    }
    std::size_t i = 0;
    for (const TChecksumEntry& e : entries)
        ExpectSame(e, Added[i++]);
    EXPECT_EQ(i, Added.size());
}

TEST(ChecksumEntries, GiveBackEveryNameAndDigestExactly) {
    const std::wstring hex(64, L'a');
    // A character beyond the first plane: two units on Windows, one elsewhere.
    const std::wstring beyond = *FromUtf8("\xF0\x9F\x98\x80");
    std::wstring lone = L"x";
    lone.push_back(static_cast<wchar_t>(0xD800)); // a surrogate without its pair, kept as it came
    const std::vector<TChecksumEntry> added = {
        Entry(1, L"", hex),
        Entry(2, L"a.txt", L"D41D8CD98F00B204E9800998ECF8427E", A::MD5),
        Entry(3, L"目录/文件 ü é.bin", L"AbCdEf01", A::CRC32),
        Entry(4, L"目录/" + beyond + L".txt", hex, A::SHA256, true),
        Entry(5, lone + L"\\" + lone, hex, A::BLAKE3),
        Entry(7, L"..\\up.txt", hex, A::SHA256, false, true),
        Entry(8, L"/", hex),
        Entry(9, L"trailing\\", hex),
        Entry(10, L"C:\\elsewhere\\a.txt", hex, A::SHA256, false, true),
        Entry(11, L"line\nbreak\\and\rreturn", hex),
        // Digits kept two to a byte come back in their case; the others as they were written.
        Entry(12, L"every-digit", L"0123456789abcdef", A::XXH128, true),
        Entry(13, L"every-digit", L"FEDCBA9876543210", A::XXH128),
        Entry(14, L"no-letter", L"00000000", A::CRC32),
        Entry(15, L"odd", L"abc", A::CRC32),
        Entry(16, L"not-hex", L"12g4", A::CRC32),
        Entry(17, L"empty", L"", A::CRC32),
    };
    ExpectStored(added);
}

TEST(ChecksumEntries, KeepFoldersOnceForARunAndApartWhenTheyChange) {
    // Folders that repeat, come back after another, differ only in case or separator, or are a
    // prefix of the one before: each entry keeps its own exactly.
    const std::wstring hex(40, L'0');
    std::vector<TChecksumEntry> added;
    const wchar_t* names[] = {L"a/x", L"a/y", L"b/x", L"a/z", L"A/z", L"a\\z", L"a/b/c", L"a/b", L"ab", L"a/"};
    int line = 0;
    for (const wchar_t* name : names)
        added.push_back(Entry(++line, name, hex, A::SHA1));
    ExpectStored(added);
}

TEST(ChecksumEntries, LongNamesAcrossTheArenasChunks) {
    // Names of the longest line and longer than a chunk of the arena, among many short ones that
    // fill chunks to their edges.
    std::vector<TChecksumEntry> added;
    const std::wstring hex(128, L'f');
    for (int i = 0; i < 3000; ++i) {
        std::wstring name = std::wstring(1 + i % 500, L'm') + L"/f" + std::to_wstring(i);
        if (i % 1000 == 999)
            name = std::wstring(400000, L'长') + L"\\" + std::wstring(131072, L'n');
        added.push_back(Entry(i + 1, name, hex, A::SHA512));
    }
    ExpectStored(added);
}

TEST(ChecksumEntries, ClearKeepsTheFolder) {
    TChecksumEntries entries(Folder);
    entries.push_back(Entry(1, L"d/a", std::wstring(8, L'1'), A::CRC32));
    entries.clear();
    EXPECT_TRUE(entries.empty());
    const TChecksumEntry again = Entry(2, L"d/b", std::wstring(8, L'2'), A::CRC32);
    entries.push_back(again);
    ASSERT_EQ(entries.size(), 1u);
    ExpectSame(entries.back(), again);
}

} // namespace
