// The compact records give back every record exactly as it was added: each optional part there
// or not, digests in either case or in no form the binary one fits, paths in and beyond one byte
// a character, long paths and records larger than the store's chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "FileRecords.h"

namespace {

using A = TChecksumAlgorithm;

TFileRecord Plain(const std::wstring& Path) {
    TFileRecord r;
    r.Path = Path;
    r.ListedPath = Path;
    r.Size = 1024;
    r.Digests[size_t(A::MD5)] = L"900150983cd24fb0d6963f7d28e17f72";
    r.Digests[size_t(A::CRC32)] = L"352441c2";
    return r;
}

std::vector<TFileRecord> Cases() {
    std::vector<TFileRecord> cases;
    cases.push_back(TFileRecord{}); // nothing at all, not even a path

    TFileRecord full = Plain(L"C:\\数据\\报告 2024.xlsx");
    full.ListedPath = L"数据/报告 2024.xlsx";
    full.Size = INT64_MAX;
    full.Version = TFileVersion{1, 0, 65535, 7};
    full.Modified = TLocalTime{2026, 12, 31, 23, 59, 58};
    full.Digests[size_t(A::SHA1)] = L"a9993e364706816aba3e25717850c26c9cd0d89d";
    full.Digests[size_t(A::SHA256)] = L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    full.Digests[size_t(A::SHA512)] = std::wstring(128, L'f');
    full.ElapsedMs = UINT32_MAX;
    full.Check = TDigestCheck{L"900150983CD24FB0d6963f7d28e17f72", true};
    cases.push_back(full);

    TFileRecord upper = Plain(L"C:\\d\\upper.bin");
    upper.ListedPath = L"C:/d/upper.bin"; // as long as the path, and not the same
    upper.Digests[size_t(A::MD5)] = L"900150983CD24FB0D6963F7D28E17F72";
    upper.Digests[size_t(A::CRC32)] = L"352441C2";
    upper.ElapsedMs = 0;
    upper.Check = TDigestCheck{L"not a digest", false};
    cases.push_back(upper);

    TFileRecord odd = Plain(L"C:\\d\\odd.bin");
    odd.Digests[size_t(A::MD5)] = L"900150983Cd24fb0d6963f7d28e17f72"; // both cases
    odd.Digests[size_t(A::SHA1)] = L"abc";                             // not its length
    odd.Digests[size_t(A::CRC32)] = L"3524 1c2";                       // not hexadecimal
    odd.Digests[size_t(A::SHA256)] = std::wstring(64, L'7');           // digits only
    odd.Size = -1;
    odd.Modified = TLocalTime{-1, 0, 0, -2147483647 - 1, 2147483647, 60};
    cases.push_back(odd);

    TFileRecord failed;
    failed.Path = L"C:\\d\\locked.bin";
    failed.ListedPath = L"C:\\d\\locked.bin";
    failed.Failure = TFileFailure::Read;
    failed.Error = L"另一个程序正在使用此文件，进程无法访问。";
    cases.push_back(failed);

    TFileRecord digestFailed = failed;
    digestFailed.Failure = TFileFailure::Digest;
    digestFailed.Error = L"SHA256: The parameter is incorrect.";
    digestFailed.Size = 5;
    cases.push_back(digestFailed);

    // Characters up to U+00FF take one byte, others two; a lone surrogate stays as it was.
    cases.push_back(Plain(L"C:\\d\\caf\u00e9 \u00ff.txt"));
    cases.push_back(Plain(L"C:\\d\\\xD800 half.txt"));
    cases.push_back(Plain(L"no folder at all"));
    cases.push_back(Plain(L"\\\\server\\share/mixed\\sep/name"));
    cases.push_back(Plain(L"C:\\d\\"));
    // A path far longer than MAX_PATH, and a record larger than one chunk of the store.
    cases.push_back(Plain(L"\\\\?\\C:\\" + std::wstring(40000, L'x') + L"\\f.bin"));
    cases.push_back(Plain(L"C:\\" + std::wstring(200000, L'长') + L"\\长.bin"));
    TFileRecord listedOnly = Plain(L"C:\\d\\same-folder.bin");
    listedOnly.ListedPath = L"C:\\d\\";
    cases.push_back(listedOnly);
    return cases;
}

TEST(FileRecords, EveryRecordReadsBackAsAdded) {
    // Every case once, then the short ones over and over: enough records in few folders to fill
    // several chunks of the store and of its index.
    const std::vector<TFileRecord> cases = Cases();
    std::vector<TFileRecord> added = cases;
    for (int round = 0; round < 400; ++round)
        for (const TFileRecord& r : cases)
            if (r.Path.size() < 1000)
                added.push_back(r);
    TFileRecords records;
    for (const TFileRecord& r : added)
        records.push_back(r);
    ASSERT_EQ(records.size(), added.size());
    for (size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(records[i], added[i]) << "record " << i;

    const TFileRecords copy = records;
    ASSERT_EQ(copy.size(), records.size());
    size_t i = 0;
    for (const TFileRecord& r : copy)
        ASSERT_EQ(r, added[i++]) << "copy's record " << i;
}

TEST(FileRecords, PreparedRecordIsAddedOnlyByCommit) {
    TFileRecords records{Plain(L"C:\\d\\a")};
    records.Prepare(Plain(L"C:\\d\\b"));
    EXPECT_EQ(records.size(), 1u);
    records.Prepare(Plain(L"C:\\e\\c")); // replaces b
    records.Commit();
    records.Commit(); // nothing prepared: nothing added
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Path, L"C:\\e\\c");
    records.push_back(Plain(L"C:\\d\\d"));
    EXPECT_EQ(records[2].Path, L"C:\\d\\d");
}

TEST(FileRecords, DroppedDigestsAndRecordsTakenOut) {
    std::vector<TFileRecord> cases = Cases();
    TFileRecords records;
    for (const TFileRecord& r : cases)
        records.push_back(r);
    // Holds and DigestLength read the header only, and agree with the record read back.
    for (size_t i = 0; i < cases.size(); ++i)
        for (const TDigestInfo& info : DigestTable) {
            EXPECT_EQ(records.Holds(i, info.Algorithm), !cases[i].Failed() && !cases[i].Digest(info.Algorithm).empty())
                << i << " " << info.SettingName;
            EXPECT_EQ(records.DigestLength(i, info.Algorithm), cases[i].Digest(info.Algorithm).size());
        }

    // Drop each record's MD5 and the odd record's text digests; keep every other record.
    for (size_t i = 0; i < cases.size(); ++i) {
        records.DropDigest(i, A::MD5);
        cases[i].Digests[size_t(A::MD5)].clear();
    }
    records.DropDigest(3, A::SHA1);
    records.DropDigest(3, A::CRC32);
    cases[3].Digests[size_t(A::SHA1)].clear();
    cases[3].Digests[size_t(A::CRC32)].clear();
    EXPECT_FALSE(records.Holds(3, A::CRC32));
    EXPECT_EQ(records.DigestLength(3, A::SHA1), 0u);
    // Every odd record goes, the last first, so that the live index runs over erased slots of
    // both ends; an erase repeated changes nothing.
    std::vector<TFileRecord> expected;
    for (size_t i = cases.size(); i-- > 0;)
        if (i % 2)
            records.EraseSlot(i);
    records.EraseSlot(1);
    for (size_t i = 0; i < cases.size(); i += 2)
        expected.push_back(cases[i]);
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(records[i], expected[i]) << "record " << i;
    EXPECT_EQ(std::vector<TFileRecord>(records.begin(), records.end()), expected);

    // What follows a deletion and a clear goes in as before.
    records.push_back(cases[1]);
    EXPECT_EQ(records.back(), cases[1]);
    records.clear();
    EXPECT_TRUE(records.empty());
    records.push_back(cases[2]);
    EXPECT_EQ(records[0], cases[2]);
}

// Records keep their slots while others are erased around them, and the n-th live record is found
// by counting (a Fenwick tree): erased in a random order between appends, the live records must
// read back in their order at every step, against a plain list doing the same.
TEST(FileRecords, LiveRecordsKeepTheirOrderWhileOthersAreErased) {
    TFileRecords records;
    std::vector<size_t> model; // the live records' slots
    std::mt19937 random(17);
    auto record = [](size_t Slot) {
        TFileRecord r;
        r.Path = r.ListedPath = L"C:\\f\\" + std::to_wstring(Slot);
        r.Size = static_cast<int64_t>(Slot);
        return r;
    };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 100; ++i) {
            model.push_back(records.Slots());
            records.push_back(record(records.Slots()));
        }
        for (int i = 0; i < 60 && !model.empty(); ++i) {
            const size_t at = random() % model.size();
            records.EraseSlot(model[at]);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(records.size(), model.size());
        for (size_t i = 0; i < model.size(); i += 1 + random() % 7)
            ASSERT_EQ(records[i].Size, static_cast<int64_t>(model[i])) << "round " << round << ", record " << i;
    }
    size_t i = 0;
    for (const TFileRecord& r : records)
        ASSERT_EQ(r.Size, static_cast<int64_t>(model[i++]));
    EXPECT_EQ(i, model.size());
}

} // namespace
