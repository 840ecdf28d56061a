// The digest table: what every reader of it relies on, checked over all rows, so that a row added
// for a new digest cannot clash with the others unnoticed.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "ChecksumParser.h"
#include "DigestTable.h"
#include "TextCodec.h"

namespace {

TEST(DigestTable, EachRowStandsAtItsAlgorithmsIndex) {
    // The job, the records and the window index their digests by the algorithm's value.
    for (std::size_t i = 0; i < DigestTable.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(DigestTable[i].Algorithm), i) << ToUtf8(DigestTable[i].Name);
}

TEST(DigestTable, LengthsNamesAndFilesTellTheDigestsApart) {
    std::map<std::wstring, TChecksumAlgorithm> owners; // every name in lower case, and its digest
    for (const TDigestInfo& info : DigestTable) {
        SCOPED_TRACE(ToUtf8(info.Name));
        // Its engine gives digests of its length.
        EXPECT_EQ(info.Engine->DigestBytes * 2, info.HexLength);
        // A checksum line without a tag or a telling file name is first taken for the first
        // digest of its length, one of the five the program always had, so that such files
        // read as they did.
        const std::vector<TChecksumAlgorithm> sameLength = AlgorithmsOfHexLength(info.HexLength);
        ASSERT_FALSE(sameLength.empty());
        EXPECT_LE(static_cast<int>(sameLength.front()), static_cast<int>(TChecksumAlgorithm::SHA512));
        // Check box, setting, extension, tool and tags belong to one digest only (names of files
        // and tags are compared without case).
        for (const wchar_t* name :
             {info.Name, info.BoxName, info.SettingName, info.Extension, info.SumTool, info.BsdTag, info.BsdTagAlt}) {
            if (!name)
                continue;
            std::wstring lower = name;
            for (wchar_t& c : lower)
                c = static_cast<wchar_t>(std::towlower(c));
            EXPECT_EQ(owners.emplace(lower, info.Algorithm).first->second, info.Algorithm) << ToUtf8(name);
        }
        // Its checksum files are known by their names.
        EXPECT_EQ(AlgorithmOfChecksumName(std::wstring(L"C:\\d\\x.") + info.Extension), info.Algorithm);
        if (info.SumTool) {
            EXPECT_EQ(AlgorithmOfChecksumName(std::wstring(L"C:\\d\\") + info.SumTool + L"s"), info.Algorithm);
            EXPECT_EQ(AlgorithmOfChecksumName(std::wstring(L"C:\\d\\") + info.SumTool + L"s.txt"), info.Algorithm);
        }
        // The tag reads back as this digest.
        const std::string line = ToUtf8(info.BsdTag) + " (a) = " + std::string(info.HexLength, '0') + "\n";
        const TChecksumFile file = ParseChecksumFile(line, L"C:\\d\\list.txt", nullptr);
        ASSERT_EQ(file.Entries.size(), 1u);
        EXPECT_EQ(file.Entries[0].Algorithm, info.Algorithm);
    }
}

TEST(DigestTable, DialogsListChecksumFilesLongestDigestFirst) {
    // Digests of one length in the table's order.
    using A = TChecksumAlgorithm;
    EXPECT_EQ(ChecksumFileOrder(), (std::vector<A>{A::SHA512, A::BLAKE2b, A::SHA256, A::BLAKE3, A::SHA3_256, A::SHA1,
                                                   A::MD5, A::XXH128, A::CRC32}));
    EXPECT_EQ(ChecksumFilePatterns(), L"*.sha512;*.b2;*.sha256;*.b3;*.sha3;*.sha1;*.md5;*.xxh128;*.sfv");
}

TEST(DigestTable, AWindowAsDesignedGivesTheFourDigestLinesBlocksAlwaysHad) {
    // Digests added later start unchecked, so blocks read as they always did until one is asked.
    const TDigestChoice designed = DesignedDigests();
    std::vector<TChecksumAlgorithm> on;
    for (const TDigestInfo& info : DigestTable)
        if (designed[info.Algorithm])
            on.push_back(info.Algorithm);
    EXPECT_EQ(on, (std::vector<TChecksumAlgorithm>{TChecksumAlgorithm::MD5, TChecksumAlgorithm::SHA1,
                                                   TChecksumAlgorithm::SHA256, TChecksumAlgorithm::CRC32}));
    EXPECT_FALSE(TDigestChoice().Any());
}

} // namespace
