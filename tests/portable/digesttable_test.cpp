// The digest table: what every reader of it relies on, checked over all rows, so that a row added
// for a new digest cannot clash with the others unnoticed.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <set>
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
    std::set<std::size_t> lengths;
    std::map<std::wstring, TChecksumAlgorithm> owners; // every name in lower case, and its digest
    for (const TDigestInfo& info : DigestTable) {
        SCOPED_TRACE(ToUtf8(info.Name));
        // A checksum line without a tag or a telling file name is known by its digest's length.
        EXPECT_TRUE(lengths.insert(info.HexLength).second);
        EXPECT_EQ(AlgorithmOfHexLength(info.HexLength), info.Algorithm);
        // Check box, setting, extension, tool and tags belong to one digest only (names of files
        // and tags are compared without case).
        for (const wchar_t* name :
             {info.Name, info.BoxName, info.SettingName, info.Extension, info.GnuTool, info.BsdTag, info.BsdTagAlt}) {
            if (!name)
                continue;
            std::wstring lower = name;
            for (wchar_t& c : lower)
                c = static_cast<wchar_t>(std::towlower(c));
            EXPECT_EQ(owners.emplace(lower, info.Algorithm).first->second, info.Algorithm) << ToUtf8(name);
        }
        // Its checksum files are known by their names.
        EXPECT_EQ(AlgorithmOfChecksumName(std::wstring(L"C:\\d\\x.") + info.Extension), info.Algorithm);
        if (info.GnuTool) {
            EXPECT_EQ(AlgorithmOfChecksumName(std::wstring(L"C:\\d\\") + info.GnuTool + L"s"), info.Algorithm);
        }
        // The tag reads back as this digest.
        const std::string line = ToUtf8(info.BsdTag) + " (a) = " + std::string(info.HexLength, '0') + "\n";
        const TChecksumFile file = ParseChecksumFile(line, L"C:\\d\\list.txt", nullptr);
        ASSERT_EQ(file.Entries.size(), 1u);
        EXPECT_EQ(file.Entries[0].Algorithm, info.Algorithm);
    }
}

TEST(DigestTable, DialogsListChecksumFilesLongestDigestFirst) {
    EXPECT_EQ(ChecksumFileOrder(), (std::vector<TChecksumAlgorithm>{
                                       TChecksumAlgorithm::SHA512, TChecksumAlgorithm::SHA256, TChecksumAlgorithm::SHA1,
                                       TChecksumAlgorithm::MD5, TChecksumAlgorithm::CRC32}));
    EXPECT_EQ(ChecksumFilePatterns(), L"*.sha512;*.sha256;*.sha1;*.md5;*.sfv");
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
