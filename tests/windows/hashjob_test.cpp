// The hash job driven headless: a fake host records what the job hands to the window, the job
// runs as a real pool task over real files in a scratch folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HashLib.h"
#include "FileAccess.h"
#include "HashJob.h"
#include "LocaleFormat.h"
#include "PlatformError.h"
#include "ScopedHandle.h"
#include "Texts.h"
#include "VeskarVersion.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/FileLines.h"
#include "support/windows/StalledRead.h"
#include "support/windows/UnixSide.h"

namespace {

using A = TChecksumAlgorithm;

// ---- The host -------------------------------------------------------------------------------

// Stands in for the window. The hooks run on the job's thread where the window's main-thread
// step would run, after the call has been recorded.
class TFakeHost : public IHashJobHost {
public:
    TFakeHost(TStringList& List, TCriticalSection& Lock) : list_(List), lock_(Lock) {}

    std::function<void()> OnResult, OnProgress, OnJobEnd;
    std::atomic<TTask*> Task{nullptr};

    void SynchronizeResult(const std::wstring& Result) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            results_.push_back(Result);
        }
        if (OnResult)
            OnResult();
    }
    void SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            records_.push_back(Record);
        }
        SynchronizeResult(Block);
    }
    void SynchronizeVerifyVerdict(TVerifyVerdict Verdict) override {
        std::lock_guard<std::mutex> guard(mutex_);
        verdicts_.push_back(Verdict);
    }
    std::vector<TVerifyVerdict> Verdicts() {
        std::lock_guard<std::mutex> guard(mutex_);
        return verdicts_;
    }
    void SynchronizeProgress(int Position) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            progress_.push_back(Position);
        }
        if (OnProgress)
            OnProgress();
    }
    // Like the window: the job may go on only when it may and the list has grown.
    bool SynchronizeJobEnd(int FileCountSeen, bool MayContinue) override {
        if (OnJobEnd)
            OnJobEnd();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ends_.emplace_back(FileCountSeen, MayContinue);
        }
        TLockGuard guard(lock_);
        return MayContinue && list_.Count() > FileCountSeen;
    }

    std::vector<std::wstring> Results() {
        std::lock_guard<std::mutex> guard(mutex_);
        return results_;
    }
    std::vector<int> Progress() {
        std::lock_guard<std::mutex> guard(mutex_);
        return progress_;
    }
    std::vector<std::pair<int, bool>> Ends() {
        std::lock_guard<std::mutex> guard(mutex_);
        return ends_;
    }
    std::vector<TFileRecord> Records() {
        std::lock_guard<std::mutex> guard(mutex_);
        return records_;
    }

private:
    TStringList& list_;
    TCriticalSection& lock_;
    std::mutex mutex_;
    std::vector<std::wstring> results_;
    std::vector<int> progress_;
    std::vector<std::pair<int, bool>> ends_;
    std::vector<TFileRecord> records_;
    std::vector<TVerifyVerdict> verdicts_;
};

// One job with its list, lock and host, as the window would set them up.
struct TJobRig {
    TStringList List;
    TCriticalSection Lock;
    TFakeHost Host{List, Lock};
    THashJob Job{Host, List, Lock};

    void Add(const std::wstring& Path) {
        TLockGuard guard(Lock);
        List.Add(Path);
    }
    TTaskPtr Start() {
        return TTask::Run([this](TTask& Self) {
            Host.Task = &Self;
            Job.Execute(Self);
        });
    }
    void Run() { Start()->Wait(); }
};

// ---- Seams and counters ---------------------------------------------------------------------

std::atomic<int> gReads{0};
std::atomic<int> gReadsPastStart{0}; // reads at an offset other than 0: the second block on
// The offset whose read fails, -1 for none: one block of one file, whatever other files are read
// meanwhile.
std::atomic<int64_t> gFailingOffset{-1};
std::atomic<void*> gLastBuffer{nullptr};

BOOL WINAPI CountingReadFile(HANDLE File, LPVOID Buffer, DWORD Size, LPDWORD Read, LPOVERLAPPED Overlapped) {
    ++gReads;
    const int64_t offset = (int64_t(Overlapped->OffsetHigh) << 32) | Overlapped->Offset;
    if (offset != 0)
        ++gReadsPastStart;
    if (offset == gFailingOffset) {
        if (Read)
            *Read = 0;
        SetLastError(ERROR_CRC); // what a failing disk sector reports
        return FALSE;
    }
    return ReadFile(File, Buffer, Size, Read, Overlapped);
}

LPVOID WINAPI RecordingVirtualAlloc(LPVOID Address, SIZE_T Size, DWORD Type, DWORD Protect) {
    void* buffer = VirtualAlloc(Address, Size, Type, Protect);
    gLastBuffer = buffer;
    return buffer;
}

// Reads that end as the platform may end them: every other one has ended by the time ReadFile
// returns pending, its event set only during the next read, which itself ends a moment later
// on another thread. The job must neither wait for the first kind nor take the late event for
// the end of the second. Reads one file at a time (one file in flight).
struct TLateEventReads {
    std::mutex Lock;
    HANDLE Late = nullptr; // the event the last read that ended at once still owes
    int LateSets = 0, Waited = 0;
    std::vector<std::thread> Enders;
    ~TLateEventReads() {
        for (std::thread& ender : Enders)
            ender.join();
    }
};
TLateEventReads* gLateEventReads = nullptr;

BOOL WINAPI LateEventReadFile(HANDLE File, LPVOID Buffer, DWORD Size, LPDWORD, LPOVERLAPPED Overlapped) {
    TLateEventReads& reads = *gLateEventReads;
    // The read itself, done here and now.
    OVERLAPPED own{};
    own.Offset = Overlapped->Offset;
    own.OffsetHigh = Overlapped->OffsetHigh;
    TEventHandle ownEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    own.hEvent = ownEvent.Get();
    DWORD n = 0;
    if (!ReadFile(File, Buffer, Size, nullptr, &own) && GetLastError() != ERROR_IO_PENDING)
        return FALSE; // the end of the file, as the platform says it
    if (!GetOverlappedResult(File, &own, &n, TRUE))
        return FALSE;

    const auto event = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(Overlapped->hEvent) & ~ULONG_PTR(3));
    std::lock_guard<std::mutex> guard(reads.Lock);
    if (!reads.Late) {
        Overlapped->InternalHigh = n;
        Overlapped->Internal = 0; // ended; its event comes late
        reads.Late = event;
    } else {
        Overlapped->Internal = STATUS_PENDING;
        ResetEvent(event);
        SetEvent(reads.Late); // the last read's end, only now
        ++reads.LateSets;
        reads.Late = nullptr;
        ++reads.Waited;
        reads.Enders.emplace_back([Overlapped, n, event] {
            Sleep(30);
            Overlapped->InternalHigh = n;
            Overlapped->Internal = 0;
            SetEvent(event);
        });
    }
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

LPVOID WINAPI FailingVirtualAlloc(LPVOID, SIZE_T, DWORD, DWORD) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Provider contexts taken and given back, hash objects created and destroyed: every digest the
// job begins must be finished.
std::atomic<int> gProvidersAcquired{0}, gProvidersReleased{0};
std::atomic<int> gHashesCreated{0}, gHashesDestroyed{0};

BOOL WINAPI CountingCreateHash(HCRYPTPROV Prov, ALG_ID Alg, HCRYPTKEY Key, DWORD Flags, HCRYPTHASH* Hash) {
    const BOOL ok = SystemCryptoApi().CreateHash(Prov, Alg, Key, Flags, Hash);
    if (ok)
        ++gHashesCreated;
    return ok;
}

BOOL WINAPI CountingDestroyHash(HCRYPTHASH Hash) {
    ++gHashesDestroyed;
    return SystemCryptoApi().DestroyHash(Hash);
}

BOOL WINAPI CountingAcquire(HCRYPTPROV* Prov, LPCSTR Container, LPCSTR Provider, DWORD Type, DWORD Flags) {
    const BOOL ok = SystemCryptoApi().AcquireContext(Prov, Container, Provider, Type, Flags);
    if (ok)
        ++gProvidersAcquired;
    return ok;
}

BOOL WINAPI CountingRelease(HCRYPTPROV Prov, DWORD Flags) {
    ++gProvidersReleased;
    return SystemCryptoApi().ReleaseContext(Prov, Flags);
}

BOOL WINAPI ThrowingHashData(HCRYPTHASH, const BYTE*, DWORD, DWORD) {
    throw std::runtime_error("digest task failed");
}

// ---- Expected texts -------------------------------------------------------------------------

// Pattern(n) below, digests from Python's hashlib and zlib.crc32 on Linux.
constexpr TDigests Pattern6553600 = {L"64c49220356531b7dd099907572d27fd", L"c65247ea89626da684566646a313fce1c16372ca",
                                     L"51fc877379fc055c53f980aea6e0d1905a8269540328d2bd5e789c9d9eb5628c", L"ef6be2c4"};
constexpr TDigests Pattern6553601 = {L"ac301e3a88d99d15068836af67488291", L"b215161272e39a7e8e3c50a312eb830bbfbfeb41",
                                     L"d6544aed824472b7ebe0791406bff4e8bde07d9e560f70d5bddd176f2e6efdb2", L"845e404c",
                                     L"f0cd22def7dcf584bc6fbd5bf86a70385804c98a890df490663c41094409f57b"
                                     L"ed837a960d172a583c68c9ee3969838e64fdf0e736c58873ca313c0738309507"};

// Bytes 0..250 repeating: a shifted or dropped block changes every digest.
std::string Pattern(size_t Size) {
    std::string bytes(Size, '\0');
    for (size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

std::wstring NameLine(const std::wstring& Shown) {
    return Texts::FileNameLabel + Shown + L"\r\n";
}

std::wstring DigestLines(const TDigests& D, const THashOptions& O) {
    auto hex = [&](const wchar_t* Text) {
        return O.Upcase ? Upper(Text) : std::wstring(Text);
    };
    std::wstring lines;
    if (O.Digests[A::MD5])
        lines += L"MD5: " + hex(D.Md5) + L"\r\n";
    if (O.Digests[A::SHA1])
        lines += L"SHA1: " + hex(D.Sha1) + L"\r\n";
    if (O.Digests[A::SHA256])
        lines += L"SHA256: " + hex(D.Sha256) + L"\r\n";
    if (O.Digests[A::CRC32])
        lines += L"CRC32: " + hex(D.Crc32) + L"\r\n";
    if (O.Digests[A::SHA512])
        lines += L"SHA512: " + (D.Sha512 ? hex(D.Sha512) : L"(not known)") + L"\r\n";
    return lines;
}

std::wstring ErrorBlock(const wchar_t* Label, const std::wstring& Path, DWORD Code) {
    return Label + Path + L"\r\n" + Texts::ReasonLabel + SysErrorMessage(Code) + L"\r\n";
}

// Only the name line and the digests: what most cases look at.
THashOptions PlainOptions() {
    THashOptions options;
    options.Path = options.Size = options.Ver = options.Time = options.CalcTime = options.Upcase = false;
    return options;
}

// The job left no handle open on the file: an exclusive open succeeds.
bool FileIsClosed(const std::wstring& Path) {
    HANDLE file = CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool RegionIsFree(void* Address) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(Address, &info, sizeof info) != 0 && info.State == MEM_FREE;
}

using TEnds = std::vector<std::pair<int, bool>>;

class HashJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        gReads = 0;
        gReadsPastStart = 0;
        gFailingOffset = -1;
        gLastBuffer = nullptr;
        gProvidersAcquired = 0;
        gProvidersReleased = 0;
        gHashesCreated = 0;
        gHashesDestroyed = 0;
        // The process's provider is given back, so that the job's first digest acquires it anew.
        HashReleaseProvider();
        savedCrypto_ = CryptoApi();
        CryptoApi().AcquireContext = &CountingAcquire;
        CryptoApi().ReleaseContext = &CountingRelease;
        CryptoApi().CreateHash = &CountingCreateHash;
        CryptoApi().DestroyHash = &CountingDestroyHash;
    }
    void TearDown() override {
        SetHashFault({});
        EXPECT_EQ(gHashesCreated.load(), gHashesDestroyed.load()) << "a digest was begun and never finished";
        HashReleaseProvider();
        CryptoApi() = savedCrypto_;
        EXPECT_EQ(gProvidersAcquired.load(), gProvidersReleased.load());
    }

    std::wstring Write(const char* Name, const std::string& Bytes) { return dir_.WriteFile(Name, Bytes).wstring(); }

    TempDir dir_;
    TCryptoApi savedCrypto_{};
};

// ---- Report blocks --------------------------------------------------------------------------

TEST_F(HashJobTest, WritesOneBlockPerFileInListOrder) {
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring empty = Write("empty.txt", "");
    TJobRig rig;
    rig.Job.Options = PlainOptions();
    rig.Add(abc);
    rig.Add(empty);
    rig.Add(abc); // duplicates are hashed again
    rig.Run();

    const THashOptions all = PlainOptions();
    const std::vector<std::wstring> expected = {NameLine(L"abc.txt") + DigestLines(AbcDigests, all),
                                                NameLine(L"empty.txt") + DigestLines(EmptyDigests, all),
                                                NameLine(L"abc.txt") + DigestLines(AbcDigests, all)};
    EXPECT_EQ(expected, rig.Host.Results());
    // 100/3*0 + 100/3*3/3 = 33.3; the empty file shows none; 100/3*2 + 33.3 = 100.
    EXPECT_EQ((std::vector<int>{33, 100}), rig.Host.Progress());
    EXPECT_EQ((TEnds{{3, true}}), rig.Host.Ends());
    EXPECT_TRUE(FileIsClosed(abc));
    EXPECT_TRUE(FileIsClosed(empty));
    // Nine digests, one provider: acquiring one costs far more than hashing a small file.
    EXPECT_EQ(9, gHashesCreated.load());
    EXPECT_EQ(1, gProvidersAcquired.load());
}

TEST_F(HashJobTest, MixedListGivesTheSameTextWhereverTheDigestsRun) {
    // Three full blocks and a part: blocks are read into the buffer's ring while lanes of
    // digests work on the ones before, each lane at its own pace.
    const std::wstring big = Write("big.bin", Pattern(3 * HashBlockSize + 12345));
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring empty = Write("empty.txt", "");
    const std::wstring late = Write("late.txt", "late");
    const std::wstring missing = (dir_.Path() / L"gone.txt").wstring();
    const std::wstring folder = dir_.MakeDir("folder").wstring();
    // Python's hashlib and zlib.crc32 on Linux.
    constexpr TDigests BigDigests = {L"5f8282e83b33c39a7991fe83a3369b0d", L"19b5e8eb0c142c63a4db24b67e0e6c7550a4eedf",
                                     L"729e657af0f058bc3a86cd30ca983d2d9073fa07a57cfd18badea4a57d0c39b3", L"7c35f275",
                                     L"ecbbfced93dced61a38c4109b9249c4a87ae7746f889e6a9acc33cdf0f11d6670d82ea3e302d33a9"
                                     L"fb34b76645df67f6b38a85507bc5ce5ba072a4cf66f1ce5b"};
    constexpr TDigests LateDigests = {L"f2c67381db28fa11c59fe7a6df0f2587", L"5d6200f8cf98af475edcac2c97f966ad156ed51f",
                                      L"089001a35679a33ef3db0ca350db9b9a2f0136e0e327577b04b3b98127470961", L"6f2a1f95",
                                      L"6d5fdda2f632833342af0373384774859de0644a47fae66edb0d33414aec83b9788a753623db7c1"
                                      L"94ce0f8c700ed83661e1e4764aabb406e9abdefd38cd6d518"};
    // All five digests.
    THashOptions o = PlainOptions();
    o.Digests[A::SHA512] = true;
    o.Size = o.Ver = o.Upcase = true;
    // Each block followed by the line break the window adds, as the view shows them.
    const std::wstring expected =
        NameLine(L"big.bin") + GetFileSizeLine(3 * HashBlockSize + 12345) + DigestLines(BigDigests, o) + L"\r\n" +
        NameLine(L"abc.txt") + GetFileSizeLine(3) + DigestLines(AbcDigests, o) + L"\r\n" +
        ErrorBlock(Texts::OpenFailedLabel, missing, ERROR_FILE_NOT_FOUND) + L"\r\n" + NameLine(L"empty.txt") +
        GetFileSizeLine(0) + DigestLines(EmptyDigests, o) + L"\r\n" +
        ErrorBlock(Texts::OpenFailedLabel, folder, ErrorNotADiskFile) + L"\r\n" + NameLine(L"big.bin") +
        GetFileSizeLine(3 * HashBlockSize + 12345) + DigestLines(BigDigests, o) + L"\r\n" + NameLine(L"late.txt") +
        GetFileSizeLine(4) + DigestLines(LateDigests, o) + L"\r\n";

    // Small files are prepared on pool tasks ahead of the one reported, large ones read by the
    // job's thread alone; with one file in flight everything is done on the job's thread.
    const int inFlight = DefaultFilesInFlight;
    const struct {
        const char* Name;
        DWORD InlineBlockLimit;
        int RingSlots;
        unsigned Processors;
        int FilesInFlight;
    } cases[] = {
        {"small files in flight, large ones on lanes", DefaultInlineBlockLimit, DefaultRingSlots, 0, inFlight},
        {"one file in flight", DefaultInlineBlockLimit, DefaultRingSlots, 0, 1},
        {"two in flight: each place taken again", DefaultInlineBlockLimit, DefaultRingSlots, 0, 2},
        {"three in flight, one pool task", DefaultInlineBlockLimit, DefaultRingSlots, 1, 3},
        {"every block on the job's thread", HashBlockSize, DefaultRingSlots, 0, inFlight},
        {"every block on the job's thread, one file in flight", HashBlockSize, DefaultRingSlots, 0, 1},
        {"every block on lanes, one lane", 0, DefaultRingSlots, 1, inFlight},
        {"every block on lanes, two lanes", 0, DefaultRingSlots, 2, inFlight},
        {"every block on lanes, four lanes", 0, DefaultRingSlots, 4, inFlight},
        {"every block on lanes, a lane per digest", 0, DefaultRingSlots, 5, inFlight},
        {"a ring of one block", 0, 1, 4, inFlight},
        {"a ring of two blocks", 0, 2, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TJobRig rig;
        rig.Job.Options = o;
        rig.Job.InlineBlockLimit = c.InlineBlockLimit;
        rig.Job.RingSlots = c.RingSlots;
        rig.Job.Processors = c.Processors;
        rig.Job.FilesInFlight = c.FilesInFlight;
        for (const std::wstring& path : {big, abc, missing, empty, folder, big})
            rig.Add(path);
        // Queued while the first file is being read: hashed last, by the same job.
        bool appended = false;
        rig.Host.OnProgress = [&] {
            if (!std::exchange(appended, true))
                rig.Add(late);
        };
        rig.Run();

        std::wstring view;
        for (const std::wstring& result : rig.Host.Results())
            view += result + L"\r\n";
        EXPECT_EQ(expected, view);
        // Four blocks of big.bin (the first counted against six paths, the rest against seven),
        // abc, an error block, none for the empty file, an error block, four blocks of big.bin,
        // late.txt: the job's formulas evaluated by Python, whose round() also goes to even.
        EXPECT_EQ((std::vector<int>{6, 10, 14, 14, 29, 43, 71, 76, 81, 86, 86, 100}), rig.Host.Progress());
        EXPECT_EQ((TEnds{{7, true}}), rig.Host.Ends());
        EXPECT_TRUE(FileIsClosed(big));
        EXPECT_TRUE(FileIsClosed(abc));
        EXPECT_TRUE(FileIsClosed(late));
    }
}

TEST_F(HashJobTest, LineOptionsAndAlgorithmsShapeTheBlock) {
    const std::wstring abc = Write("abc.txt", "abc");
    HANDLE file = CreateFileW(abc.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const std::wstring timeLine = GetFileTimeLine(file);
    CloseHandle(file);
    ASSERT_FALSE(timeLine.empty());

    struct TCase {
        const char* Name;
        bool MD5, SHA1, SHA256, CRC32, Path, Size, Ver, Time, Upcase;
        bool SHA512 = false;
    };
    const TCase cases[] = {
        {"name only", true, true, true, true, false, false, false, false, false},
        {"whole path", true, true, true, true, true, false, false, false, false},
        {"size", true, true, true, true, false, true, false, false, false},
        {"version of a file without one adds nothing", true, true, true, true, false, false, true, false, false},
        {"modification time", true, true, true, true, false, false, false, true, false},
        {"upper case for every digest", true, true, true, true, false, false, false, false, true},
        {"all lines", true, true, true, true, true, true, true, true, true},
        {"MD5 alone", true, false, false, false, false, false, false, false, false},
        {"SHA1 and CRC32", false, true, false, true, false, true, false, false, true},
        {"SHA256 alone", false, false, true, false, false, false, false, false, false},
        {"CRC32 alone", false, false, false, true, false, false, false, false, true},
        {"all five digests, SHA512 last", true, true, true, true, false, false, false, false, false, true},
        {"SHA512 alone, upper case", false, false, false, false, false, false, false, false, true, true},
        {"SHA1 and SHA512", false, true, false, false, false, true, false, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THashOptions o;
        o.Digests[A::MD5] = c.MD5, o.Digests[A::SHA1] = c.SHA1, o.Digests[A::SHA256] = c.SHA256;
        o.Digests[A::CRC32] = c.CRC32, o.Digests[A::SHA512] = c.SHA512;
        o.Path = c.Path, o.Size = c.Size, o.Ver = c.Ver, o.Time = c.Time, o.CalcTime = false, o.Upcase = c.Upcase;
        TJobRig rig;
        rig.Job.Options = o;
        rig.Add(abc);
        rig.Run();

        std::wstring expected = NameLine(c.Path ? abc : L"abc.txt");
        if (c.Size)
            expected += GetFileSizeLine(3);
        if (c.Time)
            expected += timeLine;
        expected += DigestLines(AbcDigests, o);
        EXPECT_EQ(std::vector<std::wstring>{expected}, rig.Host.Results());
    }
}

TEST_F(HashJobTest, VersionLineFollowsNameLine) {
    wchar_t self[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    TJobRig rig;
    THashOptions o = PlainOptions();
    o.Ver = true;
    o.Digests[A::MD5] = o.Digests[A::SHA1] = o.Digests[A::SHA256] =
        false; // the test program is large; one digest is enough here
    rig.Job.Options = o;
    rig.Add(self);
    rig.Run();
    const std::vector<std::wstring> results = rig.Host.Results();
    ASSERT_EQ(1u, results.size());
    const std::wstring head = NameLine(std::wstring(self).substr(std::wstring(self).rfind(L'\\') + 1)) +
                              Texts::FileVersionLabel + std::wstring(VESKAR_VERSION_TEXT_W) + L"\r\nCRC32: ";
    EXPECT_EQ(head, results[0].substr(0, head.size()));
}

TEST_F(HashJobTest, CalcTimeLineUsesLocaleDecimalSeparatorAndNeedsAnAlgorithm) {
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring empty = Write("empty.txt", "");
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = L",";

    TJobRig rig;
    THashOptions o = PlainOptions();
    o.CalcTime = true;
    o.Digests[A::SHA1] = o.Digests[A::SHA256] = false;
    rig.Job.Options = o;
    rig.Add(abc);
    rig.Add(empty);
    rig.Run();

    TJobRig none;
    THashOptions noAlgorithm = o;
    noAlgorithm.Digests = TDigestChoice();
    none.Job.Options = noAlgorithm;
    none.Add(abc);
    none.Run();
    FormatSettings() = saved;

    // Small files take well under a second: no throughput text after the seconds.
    const std::wregex timeLine(Texts::CalcTimeLabel + Texts::SecondsText(L"[0-9]+,[0-9]{2}") + L"\r\n");
    const std::vector<std::wstring> results = rig.Host.Results();
    ASSERT_EQ(2u, results.size());
    const std::wstring abcHead = NameLine(L"abc.txt") + DigestLines(AbcDigests, o);
    const std::wstring emptyHead = NameLine(L"empty.txt") + DigestLines(EmptyDigests, o);
    EXPECT_EQ(abcHead, results[0].substr(0, abcHead.size()));
    EXPECT_TRUE(std::regex_match(results[0].substr(abcHead.size()), timeLine)) << results[0].size();
    EXPECT_EQ(emptyHead, results[1].substr(0, emptyHead.size()));
    EXPECT_TRUE(std::regex_match(results[1].substr(emptyHead.size()), timeLine)) << results[1].size();

    EXPECT_EQ(std::vector<std::wstring>{NameLine(L"abc.txt")}, none.Host.Results());
}

TEST_F(HashJobTest, NoAlgorithmGivesDescriptiveLinesOnlyAndNoProgress) {
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring big = Write("big.bin", Pattern(HashBlockSize + 1));
    TJobRig rig;
    THashOptions o = PlainOptions();
    o.Digests = TDigestChoice();
    o.Size = o.CalcTime = true;
    rig.Job.Options = o;
    rig.Job.Io.ReadFile = &CountingReadFile;
    rig.Add(abc);
    rig.Add(big);
    rig.Run();
    const std::vector<std::wstring> expected = {NameLine(L"abc.txt") + GetFileSizeLine(3),
                                                NameLine(L"big.bin") + GetFileSizeLine(HashBlockSize + 1)};
    EXPECT_EQ(expected, rig.Host.Results());
    EXPECT_TRUE(rig.Host.Progress().empty());
    EXPECT_EQ(0, gReads.load());
    EXPECT_EQ((TEnds{{2, true}}), rig.Host.Ends());
}

TEST_F(HashJobTest, ReadsThatEndBeforeTheirEventOrGetItLateGiveTheSameBlocks) {
    const std::wstring small = Write("small.bin", Pattern(3000));
    const std::wstring big = Write("big.bin", Pattern(3 * HashBlockSize + 5));
    auto run = [&](bool LateEvents) {
        TJobRig rig;
        rig.Job.Options = PlainOptions();
        rig.Job.FilesInFlight = 1;
        if (LateEvents)
            rig.Job.Io.ReadFile = &LateEventReadFile;
        rig.Add(small);
        rig.Add(big);
        rig.Add(small);
        rig.Run();
        return rig.Host.Results();
    };
    const std::vector<std::wstring> expected = run(false);
    TLateEventReads reads;
    gLateEventReads = &reads;
    const std::vector<std::wstring> results = run(true);
    gLateEventReads = nullptr;
    EXPECT_EQ(expected, results);
    ASSERT_EQ(3u, results.size());
    for (const std::wstring& block : results)
        EXPECT_EQ(std::wstring::npos, block.find(Texts::ReadFailedLabel)) << block;
    // Both kinds happened: the test shows nothing otherwise.
    EXPECT_GE(reads.LateSets, 2);
    EXPECT_GE(reads.Waited, 2);
}

TEST_F(HashJobTest, FilesAroundOneBlockAreReadToTheEnd) {
    const std::wstring exact = Write("exact.bin", Pattern(HashBlockSize));
    const std::wstring overBy1 = Write("over.bin", Pattern(HashBlockSize + 1));
    TJobRig rig;
    rig.Job.Options = PlainOptions();
    rig.Job.Io.ReadFile = &CountingReadFile;
    rig.Add(exact);
    rig.Add(overBy1);
    rig.Run();

    const std::vector<std::wstring> expected = {NameLine(L"exact.bin") + DigestLines(Pattern6553600, PlainOptions()),
                                                NameLine(L"over.bin") + DigestLines(Pattern6553601, PlainOptions())};
    EXPECT_EQ(expected, rig.Host.Results());
    // One hand-off for the exact block (its second read gives 0 bytes), two for one byte more:
    // 100/2*0 + 100/6553600*6553600/2 = 50; 50 + 49.99999 = 100; 50 + 50 = 100.
    EXPECT_EQ((std::vector<int>{50, 100, 100}), rig.Host.Progress());
    EXPECT_EQ(4, gReads.load());
}

TEST_F(HashJobTest, UnopenableAndUnsizablePathsGetErrorBlocks) {
    const std::wstring missing = (dir_.Path() / L"gone.txt").wstring();
    const std::wstring folder = dir_.MakeDir("folder").wstring();
    const std::wstring abc = Write("abc.txt", "abc");

    // A pipe opens like a file but is none: it would read as empty data or never end. Two
    // instances: one for the job, one to see that it really opens.
    const std::wstring pipe = L"\\\\.\\pipe\\veskar-hashjob-" + std::to_wstring(GetCurrentProcessId());
    HANDLE servers[2];
    for (HANDLE& server : servers) {
        server = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 2, 0, 0, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, server);
    }
    HANDLE probe = CreateFileW(pipe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, probe);
    CloseHandle(probe);

    TJobRig rig;
    rig.Job.Options = PlainOptions();
    for (const std::wstring& path : {missing, folder, pipe, abc})
        rig.Add(path);
    rig.Run();
    for (HANDLE server : servers)
        CloseHandle(server);

    const std::vector<std::wstring> expected = {
        ErrorBlock(Texts::OpenFailedLabel, missing, ERROR_FILE_NOT_FOUND),
        ErrorBlock(Texts::OpenFailedLabel, folder, ErrorNotADiskFile),
        ErrorBlock(Texts::OpenFailedLabel, pipe, ErrorNotADiskFile),
        NameLine(L"abc.txt") + DigestLines(AbcDigests, PlainOptions()),
    };
    EXPECT_EQ(expected, rig.Host.Results());
    EXPECT_FALSE(SysErrorMessage(ERROR_FILE_NOT_FOUND).empty());
    // 100/4*(iCount+1) after each error block, then 75 + 100/3*3/4 for the last file.
    EXPECT_EQ((std::vector<int>{25, 50, 75, 100}), rig.Host.Progress());
}

TEST_F(HashJobTest, EntryCarryingAListingErrorIsReportedWithoutOpeningAnything) {
    // A readable file under the code: a job that opened it would hash it.
    const std::wstring abc = Write("abc.txt", "abc");
    TJobRig rig;
    rig.Job.Options = PlainOptions();
    {
        TLockGuard guard(rig.Lock);
        rig.List.Add(abc, ERROR_ACCESS_DENIED);
        rig.List.Add(abc);
    }
    rig.Run();
    const std::vector<std::wstring> expected = {
        ErrorBlock(Texts::OpenFailedLabel, abc, ERROR_ACCESS_DENIED),
        NameLine(L"abc.txt") + DigestLines(AbcDigests, PlainOptions()),
    };
    EXPECT_EQ(expected, rig.Host.Results());
    EXPECT_EQ((std::vector<int>{50, 100}), rig.Host.Progress());
}

// ---- Paths that arrive while the job runs ---------------------------------------------------

TEST_F(HashJobTest, PathsAppendedWhileRunningAreHashedBySameJob) {
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring empty = Write("empty.txt", "");
    // Where the intake's append lands relative to the job. The end-step case is the window
    // between the job's last look at the count and its end step: the end step sees the grown
    // list and lets the job go on.
    enum class TWhen { DuringProgress, DuringResult, DuringEndStep };
    const struct {
        const char* Name;
        TWhen When;
        TEnds Ends;
    } cases[] = {
        {"after a block", TWhen::DuringProgress, {{2, true}}},
        {"after a file", TWhen::DuringResult, {{2, true}}},
        {"at the end step", TWhen::DuringEndStep, {{1, true}, {2, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TJobRig rig;
        rig.Job.Options = PlainOptions();
        rig.Add(abc);
        bool appended = false;
        const auto appendOnce = [&] {
            if (!std::exchange(appended, true))
                rig.Add(empty);
        };
        (c.When == TWhen::DuringProgress ? rig.Host.OnProgress
         : c.When == TWhen::DuringResult ? rig.Host.OnResult
                                         : rig.Host.OnJobEnd) = appendOnce;
        rig.Run();
        const std::vector<std::wstring> expected = {NameLine(L"abc.txt") + DigestLines(AbcDigests, PlainOptions()),
                                                    NameLine(L"empty.txt") + DigestLines(EmptyDigests, PlainOptions())};
        EXPECT_EQ(expected, rig.Host.Results());
        EXPECT_EQ(c.Ends, rig.Host.Ends());
    }
}

// ---- Cancellation and failures --------------------------------------------------------------

// With several files in flight the files after the one being reported may have been read already;
// what reaches the window must not change.
const int InFlightCases[] = {1, DefaultFilesInFlight};

TEST_F(HashJobTest, CancelBetweenBlocksEndsJobWithoutBlockForThatFile) {
    const std::wstring big = Write("big.bin", Pattern(HashBlockSize + 1));
    const std::wstring abc = Write("abc.txt", "abc");
    for (int inFlight : InFlightCases) {
        SCOPED_TRACE(testing::Message() << inFlight << " in flight");
        gReads = gReadsPastStart = 0;
        gLastBuffer = nullptr;
        TJobRig rig;
        rig.Job.Options = PlainOptions();
        rig.Job.FilesInFlight = inFlight;
        rig.Job.Io.ReadFile = &CountingReadFile;
        rig.Job.Io.VirtualAlloc = &RecordingVirtualAlloc;
        rig.Add(big);
        rig.Add(abc);
        rig.Host.OnProgress = [&] {
            rig.Host.Task.load()->Cancel();
        };
        TTaskPtr task = rig.Start();
        task->Wait();

        EXPECT_TRUE(rig.Host.Results().empty());
        EXPECT_EQ((std::vector<int>{50}), rig.Host.Progress());
        EXPECT_EQ((TEnds{{2, false}}), rig.Host.Ends());
        EXPECT_EQ(0, gReadsPastStart.load()); // the mark is seen before the second block's read
        if (inFlight == 1) {
            EXPECT_EQ(1, gReads.load());
        }
        EXPECT_EQ(TTaskStatus::Canceled, task->Status());
        EXPECT_TRUE(FileIsClosed(big));
        EXPECT_TRUE(FileIsClosed(abc));
        ASSERT_NE(nullptr, gLastBuffer.load());
        EXPECT_TRUE(RegionIsFree(gLastBuffer.load()));
    }
}

TEST_F(HashJobTest, CancelMarkUnseenBeforeReadingStillEndsWithoutContinuing) {
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring late = Write("late.txt", "abc");
    TJobRig rig;
    THashOptions o = PlainOptions();
    o.Digests = TDigestChoice();
    rig.Job.Options = o;
    rig.Add(abc);
    rig.Add(L"Z:\\no\\such\\file");
    // Cancelled and then handed a path: a job that never reads cannot see the mark, finishes its
    // list, but must not take up more paths.
    rig.Host.OnResult = [&] {
        rig.Host.Task.load()->Cancel();
    };
    bool appended = false;
    rig.Host.OnJobEnd = [&] {
        if (!std::exchange(appended, true))
            rig.Add(late);
    };
    rig.Run();
    EXPECT_EQ(2u, rig.Host.Results().size());
    EXPECT_EQ((TEnds{{2, false}}), rig.Host.Ends());
}

TEST_F(HashJobTest, CancelDuringLastBlockKeepsThatBlockAndStopsBeforeNextRead) {
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring next = Write("next.txt", "abc");
    const std::wstring missing = (dir_.Path() / L"gone" / L"x.txt").wstring();
    for (int inFlight : InFlightCases) {
        SCOPED_TRACE(testing::Message() << inFlight << " in flight");
        gReads = 0;
        TJobRig rig;
        rig.Job.Options = PlainOptions();
        rig.Job.FilesInFlight = inFlight;
        rig.Job.Io.ReadFile = &CountingReadFile;
        rig.Add(abc);
        rig.Add(missing); // ends before any read: its block is still written
        rig.Add(next);    // opened and sized, then the mark is seen before its read (or its report)
        rig.Add(abc);
        rig.Host.OnProgress = [&] {
            rig.Host.Task.load()->Cancel();
        };
        rig.Run();

        const std::vector<std::wstring> expected = {NameLine(L"abc.txt") + DigestLines(AbcDigests, PlainOptions()),
                                                    ErrorBlock(Texts::OpenFailedLabel, missing, ERROR_PATH_NOT_FOUND)};
        EXPECT_EQ(expected, rig.Host.Results());
        EXPECT_EQ((std::vector<int>{25, 50}), rig.Host.Progress());
        EXPECT_EQ((TEnds{{4, false}}), rig.Host.Ends());
        if (inFlight == 1) {
            EXPECT_EQ(1, gReads.load());
        }
        EXPECT_TRUE(FileIsClosed(next));
        EXPECT_TRUE(FileIsClosed(abc));
    }
}

TEST_F(HashJobTest, StopBeforeTheEndStepKeepsTheJobFromTakingUpNewPaths) {
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring late = Write("late.txt", "abc");
    TJobRig rig;
    THashOptions o = PlainOptions();
    o.Digests = TDigestChoice(); // a job that never reads never sees the mark itself
    rig.Job.Options = o;
    rig.Add(abc);
    // The job has looked at the mark and the count; then an intake appends and Stop is pressed,
    // both on the main thread before the end step runs there.
    bool once = false;
    rig.Host.OnJobEnd = [&] {
        if (std::exchange(once, true))
            return;
        rig.Add(late);
        rig.Host.Task.load()->Cancel();
    };
    rig.Run();
    EXPECT_EQ(std::vector<std::wstring>{NameLine(L"abc.txt")}, rig.Host.Results());
    EXPECT_EQ((TEnds{{1, true}, {1, false}}), rig.Host.Ends());
}

TEST_F(HashJobTest, EmptyListEndsAtOnceWithoutOutput) {
    TJobRig rig;
    rig.Job.Io.ReadFile = &CountingReadFile;
    rig.Run();
    EXPECT_TRUE(rig.Host.Results().empty());
    EXPECT_TRUE(rig.Host.Progress().empty());
    EXPECT_EQ((TEnds{{0, true}}), rig.Host.Ends());
    EXPECT_EQ(0, gReads.load());
}

TEST_F(HashJobTest, ExceptionInDigestEndsJobAndReleasesEverything) {
    const std::wstring empty = Write("empty.txt", "");
    // A small file is digested on the pool task that reads it, and what it threw waits for the
    // file's turn; a large one on lanes while the job reads ahead, until the ring is full and the
    // reader waits for the failed lane.
    const struct {
        const char* Name;
        std::wstring Path;
    } cases[] = {
        {"a small file on a pool task", Write("abc.txt", "abc")},
        {"a large file on a lane", Write("big.bin", Pattern(5 * HashBlockSize + 1))},
    };
    CryptoApi().HashData = &ThrowingHashData;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        gLastBuffer = nullptr;
        TJobRig rig;
        THashOptions o = PlainOptions();
        o.Digests[A::SHA1] = o.Digests[A::SHA256] = false; // MD5 throws, CRC32 runs beside it
        rig.Job.Options = o;
        rig.Job.Processors = 2;
        rig.Job.Io.VirtualAlloc = &RecordingVirtualAlloc;
        rig.Add(c.Path);
        rig.Add(empty);
        TTaskPtr task = rig.Start();
        EXPECT_THROW(task->Wait(), std::runtime_error);

        EXPECT_TRUE(rig.Host.Results().empty());
        EXPECT_EQ((TEnds{{2, false}}), rig.Host.Ends());
        EXPECT_EQ(TTaskStatus::Exception, task->Status());
        EXPECT_TRUE(FileIsClosed(c.Path));
        ASSERT_NE(nullptr, gLastBuffer.load());
        EXPECT_TRUE(RegionIsFree(gLastBuffer.load()));
    }
}

TEST_F(HashJobTest, ReadFailingPartWayGivesErrorBlockInsteadOfPartialDigests) {
    const std::wstring big = Write("big.bin", Pattern(2 * HashBlockSize + 1));
    const std::wstring abc = Write("abc.txt", "abc");
    TJobRig rig;
    rig.Job.Options = PlainOptions();
    rig.Job.Io.ReadFile = &CountingReadFile;
    rig.Job.Io.VirtualAlloc = &RecordingVirtualAlloc;
    gFailingOffset = HashBlockSize; // the second block
    rig.Add(big);
    rig.Add(abc);
    rig.Run();

    const std::vector<std::wstring> expected = {ErrorBlock(Texts::ReadFailedLabel, big, ERROR_CRC),
                                                NameLine(L"abc.txt") + DigestLines(AbcDigests, PlainOptions())};
    EXPECT_EQ(expected, rig.Host.Results());
    // The first block: 100/13107201*6553600/2 = 25; the error block: 100/2*1; then the last file.
    EXPECT_EQ((std::vector<int>{25, 50, 100}), rig.Host.Progress());
    EXPECT_TRUE(FileIsClosed(big));
    ASSERT_NE(nullptr, gLastBuffer.load());
    EXPECT_TRUE(RegionIsFree(gLastBuffer.load()));
}

TEST_F(HashJobTest, BufferThatCannotBeCommittedGivesErrorBlock) {
    const std::wstring abc = Write("abc.txt", "abc");
    TJobRig rig;
    rig.Job.Options = PlainOptions();
    rig.Job.Io.ReadFile = &CountingReadFile;
    rig.Job.Io.VirtualAlloc = &FailingVirtualAlloc;
    rig.Add(abc);
    rig.Run();
    EXPECT_EQ(std::vector<std::wstring>{ErrorBlock(Texts::ReadFailedLabel, abc, ERROR_NOT_ENOUGH_MEMORY)},
              rig.Host.Results());
    EXPECT_EQ((std::vector<int>{100}), rig.Host.Progress());
    EXPECT_EQ(0, gReads.load());
    EXPECT_TRUE(FileIsClosed(abc));
}

} // namespace

namespace {

// ---- Records and verification ---------------------------------------------------------------

TEST_F(HashJobTest, EachBlockLeavesARecordWithFullPathAndLowerCaseDigests) {
    TJobRig rig;
    rig.Job.Options = PlainOptions();
    rig.Job.Options.Upcase = true;
    rig.Job.Options.Digests[A::SHA1] = false;
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring missing = (dir_.Path() / L"missing.txt").wstring();
    rig.Add(abc);
    rig.Add(missing);
    rig.Run();
    const std::vector<TFileRecord> records = rig.Host.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Path, abc);
    EXPECT_FALSE(records[0].Failed());
    EXPECT_EQ(records[0].Digest(TChecksumAlgorithm::MD5), AbcDigests.Md5);
    EXPECT_EQ(records[0].Digest(TChecksumAlgorithm::SHA1), L"");
    EXPECT_EQ(records[0].Digest(TChecksumAlgorithm::SHA256), AbcDigests.Sha256);
    EXPECT_EQ(records[0].Digest(TChecksumAlgorithm::CRC32), AbcDigests.Crc32);
    // The view's lines keep the upper case the option asks for.
    EXPECT_NE(rig.Host.Results()[0].find(Upper(AbcDigests.Sha256)), std::wstring::npos);
    EXPECT_EQ(records[1].Path, missing);
    EXPECT_TRUE(records[1].Failed());
    EXPECT_EQ(records[1].Error, SysErrorMessage(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(records[1].Digest(TChecksumAlgorithm::MD5), L"");
}

TEST_F(HashJobTest, VerificationChecksEachEntryWithItsOwnAlgorithmAndSumsUp) {
    Write("abc.txt", "abc");
    Write("changed.txt", "abd");
    Write("empty.txt", "");
    dir_.MakeDir("folder");
    const std::string sums = std::string("# a comment is no entry\n") +
                             "SHA256 (abc.txt) = " + std::string(AbcDigests.Sha256, AbcDigests.Sha256 + 64) + "\n" +
                             "900150983CD24FB0D6963F7D28E17F72 *changed.txt\n" + // the digest of "abc", in upper case
                             "not a checksum line\n" + "00000000  missing.txt\n" + "\n" +
                             "da39a3ee5e6b4b0d3255bfef95601890afd80709  empty.txt\n" +
                             std::string(AbcDigests.Sha512, AbcDigests.Sha512 + 128) + "  abc.txt\n" + // by length
                             "00000000  gone/x.txt\n" + // its folder is missing too
                             "00000000  folder\n";      // there, but no file to read
    const std::wstring sumsPath = Write("sums.txt", sums);
    TJobRig rig;
    rig.Job.Options = PlainOptions(); // four boxes on: each entry still gets only its own
    rig.Job.VerifyChecksumFile(sumsPath);
    rig.Run();
    const std::wstring folder = dir_.Path().wstring();
    TVerifySummary summary;
    summary.Tally = {3, 1, 1, 2};
    summary.BadLines = {4};
    for (TChecksumAlgorithm used : {TChecksumAlgorithm::MD5, TChecksumAlgorithm::SHA1, TChecksumAlgorithm::SHA256,
                                    TChecksumAlgorithm::SHA512})
        summary.Digests[used] = true;
    const std::vector<std::wstring> expected = {
        NameLine(L"abc.txt") + L"SHA256: " + AbcDigests.Sha256 + L"\r\n" + std::wstring(Texts::MatchText) + L"\r\n",
        NameLine(L"changed.txt") + L"MD5: 4911e516e5aa21d327512e0c8b197616\r\n" +
            Texts::MismatchExpectedText(L"900150983CD24FB0D6963F7D28E17F72") + L"\r\n",
        NameLine(L"empty.txt") + L"SHA1: " + EmptyDigests.Sha1 + L"\r\n" + std::wstring(Texts::MatchText) + L"\r\n",
        NameLine(L"abc.txt") + L"SHA512: " + AbcDigests.Sha512 + L"\r\n" + std::wstring(Texts::MatchText) + L"\r\n",
        ErrorBlock(Texts::OpenFailedLabel, folder + L"\\folder", ErrorNotADiskFile),
        // The missing files together, after the files that are there.
        Texts::MissingFilesText(2) + L"\r\n" + folder + L"\\missing.txt\r\n" + folder + L"\\gone\\x.txt\r\n",
        VerifySummaryBlock(sumsPath, summary),
    };
    const std::vector<std::wstring> results = rig.Host.Results();
    // The verdict names the expected digest as the checksum file writes it.
    EXPECT_EQ(results, expected);
    EXPECT_NE(results.back().find(Texts::CountsText(7, 3, 1, 1, 2)), std::wstring::npos);
    EXPECT_EQ(rig.Host.Verdicts(), std::vector<TVerifyVerdict>{TVerifyVerdict::Fault});
    EXPECT_EQ(rig.Host.Progress().back(), 100);
    EXPECT_EQ(rig.Host.Ends(), (TEnds{{0, true}}));
}

// Entries that leave the checksum file's folder are verified as listed and counted apart.
TEST_F(HashJobTest, EntriesOutsideTheChecksumFilesFolderAreVerifiedAndCounted) {
    const std::wstring abc = Write("abc.txt", "abc");
    Write("list/in.txt", "abc");
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72  ";
    std::string absolute(abc.begin(), abc.end()); // the scratch folder's path is ASCII
    const std::wstring sumsPath =
        Write("list/sums.md5", md5 + "in.txt\n" + md5 + "../abc.txt\n" + md5 + absolute + "\n");
    TJobRig rig;
    rig.Job.Options = PlainOptions();
    rig.Job.Options.Path = true; // the whole path shows which file was checked
    rig.Job.VerifyChecksumFile(sumsPath);
    rig.Run();
    TVerifySummary summary;
    summary.Tally = {3, 0, 0, 0};
    summary.OutsideFolder = 2;
    summary.Digests[TChecksumAlgorithm::MD5] = true;
    const std::vector<std::wstring> results = rig.Host.Results();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[1],
              NameLine(abc) + L"MD5: 900150983cd24fb0d6963f7d28e17f72\r\n" + std::wstring(Texts::MatchText) + L"\r\n");
    EXPECT_EQ(results[3], VerifySummaryBlock(sumsPath, summary));
    EXPECT_NE(results[3].find(Texts::OutsideFolderText(2) + L"\r\n"), std::wstring::npos);
    EXPECT_EQ(rig.Host.Verdicts(), std::vector<TVerifyVerdict>{TVerifyVerdict::Clean});
}

// Stop at any step of a verification whose files are all missing: while their look-ups run, while
// the list of missing files is handed over, once the list's last part is: the job hands over
// nothing more (no more progress, no rest of the list, no summary, no verdict) and ends.
TEST_F(HashJobTest, CancelEndsAVerificationOfMissingFilesAtEveryStep) {
    const std::string name(100, 'n');
    std::string sums;
    const int entries = 5000;
    for (int i = 0; i < entries; ++i)
        sums += "00000000  gone/" + name + std::to_string(i) + "\n";
    const std::wstring sumsPath = Write("sums.txt", sums);
    struct TCase {
        const char* What;
        int CancelAtProgress;  // the progress call that sets the mark, or 0
        bool CancelAtListStart; // the first part of the list sets it
        bool CancelAtListEnd;   // the part that ends the list sets it
    } const cases[] = {
        {"looking the entries up", 50, false, false},
        {"handing the list over", 0, true, false},
        {"before the summary", 0, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TJobRig rig;
        rig.Job.Options = PlainOptions();
        rig.Job.VerifyChecksumFile(sumsPath);
        std::atomic<int> progress{0};
        rig.Host.OnProgress = [&] {
            if (++progress == c.CancelAtProgress)
                rig.Host.Task.load()->Cancel();
        };
        rig.Host.OnResult = [&] {
            const std::wstring last = rig.Host.Results().back();
            const bool listEnds = last.size() >= 2 && last.substr(last.size() - 2) == L"\r\n";
            if (c.CancelAtListStart || (c.CancelAtListEnd && listEnds))
                rig.Host.Task.load()->Cancel();
        };
        TTaskPtr task = rig.Start();
        task->Wait();
        EXPECT_EQ(TTaskStatus::Canceled, task->Status());
        const std::vector<std::wstring> results = rig.Host.Results();
        if (c.CancelAtProgress != 0) {
            EXPECT_TRUE(results.empty()) << Narrow(results.empty() ? L"" : results[0].substr(0, 200));
            EXPECT_EQ(c.CancelAtProgress, progress.load());
        } else {
            ASSERT_FALSE(results.empty());
            EXPECT_EQ(0u, results[0].rfind(Texts::MissingFilesText(entries), 0));
            for (const std::wstring& result : results)
                EXPECT_EQ(std::wstring::npos, result.find(Texts::ChecksumFileLabel)) << "a summary after the cancel";
            if (c.CancelAtListStart) {
                EXPECT_EQ(1u, results.size());
                // The list is handed over in parts: the first is far from all of it.
                EXPECT_LT(results[0].size(), entries * name.size() / 2);
            }
        }
        EXPECT_TRUE(rig.Host.Verdicts().empty());
        EXPECT_EQ((TEnds{{0, false}}), rig.Host.Ends());
    }
}

TEST_F(HashJobTest, AChecksumFileThatGivesNothingToVerifyGetsOneBlock) {
    const std::wstring missing = (dir_.Path() / L"none.sha256").wstring();
    auto problem = [&](const wchar_t* Name, TChecksumFileProblem Problem, const std::string& Bytes) {
        const std::wstring path = (dir_.Path() / Name).wstring();
        return ChecksumFileProblemBlock(path, Problem, ParseChecksumFile(Bytes, path, nullptr));
    };
    struct TCase {
        const char* What;
        std::wstring Path;
        std::wstring Block;
    } const cases[] = {
        {"missing", missing, ErrorBlock(Texts::OpenFailedLabel, missing, ERROR_FILE_NOT_FOUND)},
        {"empty", Write("empty.sha256", ""), problem(L"empty.sha256", TChecksumFileProblem::Empty, "")},
        {"comments only", Write("notes.sha256", "# nothing yet\r\n"),
         problem(L"notes.sha256", TChecksumFileProblem::NoChecksumLine, "# nothing yet\r\n")},
        {"no usable line", Write("bad.sha256", "abc  x\n\nzz\r\n"),
         problem(L"bad.sha256", TChecksumFileProblem::NoUsableLine, "abc  x\n\nzz\r\n")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TJobRig rig;
        rig.Job.Options = PlainOptions();
        rig.Job.VerifyChecksumFile(c.Path);
        rig.Run();
        EXPECT_EQ(rig.Host.Results(), std::vector<std::wstring>{c.Block});
        EXPECT_EQ(rig.Host.Verdicts(), std::vector<TVerifyVerdict>{TVerifyVerdict::Fault});
        EXPECT_EQ(rig.Host.Ends(), (TEnds{{0, true}}));
    }
    EXPECT_NE(cases[2].Block.find(Texts::ReasonLabel + std::wstring(Texts::NoChecksumLine) + L"\r\n"),
              std::wstring::npos);
}

// A checksum file of the largest size allowed that is one endless line (all zero bytes, as a
// file that was never written holds) is refused as before, and only its first block is read.
TEST_F(HashJobTest, AChecksumFileWhoseLineHasNoEndIsRefusedFromItsFirstBlock) {
    const std::string twoLines = std::string(64, '0') + "  a.txt\n" + std::string(64, '0') + "  b.txt\n";
    struct TCase {
        const char* What;
        const char* Name;
        std::string Start; // then zero bytes up to the largest size
        int Line;          // the line refused
    } const cases[] = {
        {"zero bytes only", "zero.sha256", "", 1},
        {"two lines, then zero bytes", "lines.sha256", twoLines, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::wstring path = Write(c.Name, c.Start);
        {
            TFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            LARGE_INTEGER size;
            size.QuadPart = static_cast<LONGLONG>(MaxChecksumFileSize);
            ASSERT_TRUE(file.Valid() && SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) &&
                        SetEndOfFile(file.Get()));
        }
        TChecksumFile refused;
        refused.Exceeded = TChecksumLimit::LineLength;
        refused.ExceededLine = c.Line;
        gReads = 0;
        TJobRig rig;
        rig.Job.Options = PlainOptions();
        rig.Job.Io.ReadFile = &CountingReadFile;
        rig.Job.VerifyChecksumFile(path);
        rig.Run();
        EXPECT_EQ(rig.Host.Results(), std::vector<std::wstring>{ChecksumFileProblemBlock(
                                          path, TChecksumFileProblem::LineTooLong, refused)});
        EXPECT_EQ(rig.Host.Verdicts(), std::vector<TVerifyVerdict>{TVerifyVerdict::Fault});
        EXPECT_EQ(1, gReads.load());
        DeleteFileW(path.c_str());
    }
}

} // namespace

namespace {

// ---- A digest that fails --------------------------------------------------------------------

struct TDigestCase {
    uint32_t AlgId;
    const wchar_t* Label;
    const wchar_t* BigDigest; // of Pattern(HashBlockSize + 1)
};
const TDigestCase DigestCases[] = {
    {CALG_MD5, L"MD5: ", Pattern6553601.Md5},           {CALG_SHA1, L"SHA1: ", Pattern6553601.Sha1},
    {CALG_SHA_256, L"SHA256: ", Pattern6553601.Sha256}, {HashTypeCrc32, L"CRC32: ", Pattern6553601.Crc32},
    {CALG_SHA_512, L"SHA512: ", Pattern6553601.Sha512},
};
struct TStepCase {
    const char* What;
    THashStep Step;
    int Call;
};
// The update of the second block: a digest over the first block alone would otherwise come out.
const TStepCase StepCases[] = {
    {"start", THashStep::Init, 1},
    {"update of the second block", THashStep::Update, 2},
    {"finish", THashStep::Final, 1},
};

// The reason names the digest and quotes the system's text, or the code's number where the
// system has no text (CryptoAPI's codes under Wine).
std::wstring DigestErrorBlock(const std::wstring& Path, const wchar_t* Label, DWORD Code) {
    std::wstring reason = SysErrorMessage(Code);
    if (reason.empty()) {
        wchar_t number[16];
        swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(Code));
        reason = number;
    }
    return Texts::DigestFailedLabel + Path + L"\r\n" + Texts::ReasonLabel + Label + reason + L"\r\n";
}

TEST_F(HashJobTest, EachStepOfEachDigestFailingGivesAnErrorBlockAndTheJobGoesOn) {
    const std::wstring big = Write("big.bin", Pattern(HashBlockSize + 1));
    const std::wstring abc = Write("abc.txt", "abc");
    const DWORD code = ERROR_NOT_ENOUGH_MEMORY;
    ASSERT_FALSE(SysErrorMessage(code).empty());
    // The fault counts a digest's calls over all files. The large file fails with one file in
    // flight, so that its calls come first; the small one fails first in the list, and the large
    // file after it is begun only once the small one is reported.
    const struct {
        const char* What;
        DWORD InlineBlockLimit;
        unsigned Processors;
        int FilesInFlight;
        bool SmallFails;
    } modes[] = {
        {"a large file, its blocks on the job's thread", HashBlockSize, 0, 1, false},
        {"a large file on a lane per digest", 0, 5, 1, false},
        {"a small file on a pool task", DefaultInlineBlockLimit, 0, DefaultFilesInFlight, true},
    };
    THashOptions all = PlainOptions();
    all.Digests[A::SHA512] = true;
    const std::wstring abcBlock = NameLine(L"abc.txt") + DigestLines(AbcDigests, all);
    const std::wstring bigBlock = NameLine(L"big.bin") + DigestLines(Pattern6553601, all);
    for (const TDigestCase& d : DigestCases)
        for (const TStepCase& step : StepCases)
            for (const auto& mode : modes) {
                SCOPED_TRACE(Narrow(d.Label) + step.What + ", " + mode.What);
                TJobRig rig;
                rig.Job.Options = all;
                rig.Job.InlineBlockLimit = mode.InlineBlockLimit;
                rig.Job.Processors = mode.Processors;
                rig.Job.FilesInFlight = mode.FilesInFlight;
                rig.Add(mode.SmallFails ? abc : big);
                rig.Add(mode.SmallFails ? big : abc);
                // A small file has one block: its only update fails.
                const int call = mode.SmallFails && step.Step == THashStep::Update ? 1 : step.Call;
                SetHashFault({d.AlgId, step.Step, call, code});
                rig.Run();
                SetHashFault({});

                const std::vector<std::wstring> expected =
                    mode.SmallFails ? std::vector<std::wstring>{DigestErrorBlock(abc, d.Label, code), bigBlock}
                                    : std::vector<std::wstring>{DigestErrorBlock(big, d.Label, code), abcBlock};
                EXPECT_EQ(expected, rig.Host.Results());
                const std::vector<TFileRecord> records = rig.Host.Records();
                ASSERT_EQ(2u, records.size());
                EXPECT_TRUE(records[0].Failed());
                EXPECT_EQ(std::wstring(d.Label) + SysErrorMessage(code), records[0].Error);
                for (const std::wstring& digest : records[0].Digests)
                    EXPECT_EQ(L"", digest);
                EXPECT_FALSE(records[1].Failed());
                EXPECT_EQ((TEnds{{2, true}}), rig.Host.Ends());
                EXPECT_TRUE(FileIsClosed(big));
                EXPECT_TRUE(FileIsClosed(abc));
            }
}

TEST_F(HashJobTest, AFailedDigestCountsAsUnreadableInAVerification) {
    Write("big.bin", Pattern(HashBlockSize + 1));
    Write("abc.txt", "abc");
    const std::wstring big = (dir_.Path() / L"big.bin").wstring();
    // A CryptoAPI code: under Wine the system has no text for it.
    const DWORD code = static_cast<DWORD>(NTE_BAD_HASH);
    for (const TDigestCase& d : DigestCases)
        for (const TStepCase& step : StepCases) {
            SCOPED_TRACE(Narrow(d.Label) + step.What);
            const std::wstring sumsPath =
                Write("sums.txt", Narrow(d.BigDigest) + "  big.bin\n" + Narrow(AbcDigests.Sha256) + "  abc.txt\n");
            TJobRig rig;
            rig.Job.Options = PlainOptions();
            // The fault counts calls over all files: abc.txt must not be begun before big.bin.
            rig.Job.FilesInFlight = 1;
            rig.Job.VerifyChecksumFile(sumsPath);
            SetHashFault({d.AlgId, step.Step, step.Call, code});
            rig.Run();
            SetHashFault({});

            const std::vector<std::wstring> expected = {
                DigestErrorBlock(big, d.Label, code),
                NameLine(L"abc.txt") + L"SHA256: " + AbcDigests.Sha256 + L"\r\n" + std::wstring(Texts::MatchText) +
                    L"\r\n",
                VerifySummaryBlock(sumsPath, [] {
                    TVerifySummary summary{TVerifyTally{1, 0, 1}, {}, 0, false};
                    summary.Digests[TChecksumAlgorithm::SHA256] = true;
                    return summary;
                }()),
            };
            EXPECT_EQ(expected, rig.Host.Results());
            EXPECT_EQ(rig.Host.Verdicts(), std::vector<TVerifyVerdict>{TVerifyVerdict::Fault});
        }
}

// ---- Reads that never end -------------------------------------------------------------------

// Waits until the job has run its end step, at most TimeoutMs.
bool WaitForEnd(TJobRig& Rig, DWORD TimeoutMs) {
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    while (Rig.Host.Ends().empty()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(10);
    }
    return true;
}

TEST_F(HashJobTest, StopEndsAReadThatNeverEndsWithinASecond) {
    const std::wstring big = Write("big.bin", Pattern(HashBlockSize + 1));
    const std::wstring abc = Write("abc.txt", "abc");
    const std::wstring sums = Write("sums.txt", Narrow(AbcDigests.Sha256) + "  abc.txt\n");
    const struct {
        const char* What;
        TStalledRead::TCancel Cancel;
        int FirstStalled; // the job's read that stalls
        bool Verify;
    } cases[] = {
        {"a file's first read", TStalledRead::TCancel::Honoured, 1, false},
        {"a file's second read, while lanes digest the first block", TStalledRead::TCancel::Honoured, 2, false},
        {"a read whose cancel the system ignores", TStalledRead::TCancel::Ignored, 1, false},
        {"the checksum file's read", TStalledRead::TCancel::Honoured, 1, true},
        {"the read of a checksum file's entry", TStalledRead::TCancel::Honoured, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        gLastBuffer = nullptr;
        TStalledRead stall(c.Cancel, c.FirstStalled);
        TJobRig rig;
        rig.Job.Options = PlainOptions();
        rig.Job.InlineBlockLimit = 0;
        rig.Job.Io.VirtualAlloc = &RecordingVirtualAlloc;
        stall.Install(rig.Job.Io);
        if (c.Verify) {
            rig.Job.VerifyChecksumFile(sums);
        } else {
            rig.Add(big);
            rig.Add(abc);
        }
        TTaskPtr task = rig.Start();
        ASSERT_TRUE(stall.WaitUntilStalled(20000));
        if (!c.Verify) {
            // Held for reading only: other readers may open it, a writer may not.
            HANDLE reader = CreateFileW(big.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(INVALID_HANDLE_VALUE, reader);
            if (reader != INVALID_HANDLE_VALUE)
                CloseHandle(reader);
            HANDLE writer = CreateFileW(big.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
            EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
            EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
            if (writer != INVALID_HANDLE_VALUE)
                CloseHandle(writer);
        }
        EXPECT_TRUE(rig.Host.Ends().empty()) << "the read did not hold the job";

        const ULONGLONG start = GetTickCount64();
        task->Cancel();
        const bool ended = WaitForEnd(rig, 1000);
        EXPECT_TRUE(ended) << "the job went on after Stop";
        if (!ended) {
            task->Wait(); // the stand-in's safety net ends the read
            continue;
        }
        task->Wait();
        EXPECT_LT(GetTickCount64() - start, 1000u);
        EXPECT_GE(stall.Cancels(), 1);
        // The stalled file gets no block, the job takes nothing more up.
        EXPECT_TRUE(rig.Host.Results().empty());
        EXPECT_EQ((TEnds{{c.Verify ? 0 : 2, false}}), rig.Host.Ends());
        EXPECT_EQ(TTaskStatus::Canceled, task->Status());
        if (!c.Verify) {
            EXPECT_TRUE(FileIsClosed(big));
        }
        void* buffer = gLastBuffer.load();
        ASSERT_NE(nullptr, buffer);
        if (c.Cancel == TStalledRead::TCancel::Honoured) {
            EXPECT_TRUE(RegionIsFree(buffer));
            continue;
        }
        // The read still writes into the buffer when it ends: the buffer waits for it.
        EXPECT_FALSE(RegionIsFree(buffer));
        ASSERT_TRUE(stall.Release());
        const ULONGLONG end = GetTickCount64() + 5000;
        while (!RegionIsFree(buffer) && GetTickCount64() < end)
            Sleep(10);
        EXPECT_TRUE(RegionIsFree(buffer)) << "the buffer of the read left behind was never released";
    }
}

// ---- Entries of a checksum file -------------------------------------------------------------

TEST_F(HashJobTest, EntriesThatNameNoFileOnADiskGetErrorBlocksAndTheJobEnds) {
    TUnixTreeRemoval removal(dir_.Path().wstring());
    const std::wstring folder = dir_.Path().wstring();
    Write("abc.txt", "abc");
    Write("gone.txt", "abc");
    dir_.MakeDir("sub");
    // A pipe with a server that never writes: a job that opened and read it would wait forever.
    const std::wstring pipeName = L"veskar-entry-" + std::to_wstring(GetCurrentProcessId());
    TFileHandle server(CreateNamedPipeW((L"\\\\.\\pipe\\" + pipeName).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 4,
                                        0, 0, 0, nullptr));
    ASSERT_TRUE(server.Valid());
    const bool wine = UnderWine();
    if (wine) {
        ASSERT_TRUE(RunUnixScript("mkfifo '" + UnixPath(folder) + "/fifo'"));
    }

    const std::wstring notADiskFile =
        L"\r\n" + std::wstring(Texts::ReasonLabel) + SysErrorMessage(ErrorNotADiskFile) + L"\r\n";
    const std::wstring sha256 = AbcDigests.Sha256;
    struct TRow {
        std::string Entry;    // as the checksum file names it
        std::wstring Outcome; // the start of its block; for a missing file, its line in the list
        bool Missing = false; // not there: listed with the missing files after the others
    };
    std::vector<TRow> rows = {
        {"CON", Texts::OpenFailedLabel + folder + L"\\CON" + notADiskFile},
        {"nul.txt", Texts::OpenFailedLabel + folder + L"\\nul.txt" + notADiskFile},
        {"sub/AUX.log", Texts::OpenFailedLabel + folder + L"\\sub\\AUX.log" + notADiskFile},
        {"Com1 .txt", Texts::OpenFailedLabel + folder + L"\\Com1 .txt" + notADiskFile},
        {"lpt9", Texts::OpenFailedLabel + folder + L"\\lpt9" + notADiskFile},
        {"CONOUT$", Texts::OpenFailedLabel + folder + L"\\CONOUT$" + notADiskFile},
        {"\\\\.\\NUL", Texts::OpenFailedLabel + (L"\\\\.\\NUL" + notADiskFile)},
        {"\\\\.\\pipe\\" + Narrow(pipeName), Texts::OpenFailedLabel + (L"\\\\.\\pipe\\" + pipeName) + notADiskFile},
        {"//localhost/pipe/" + Narrow(pipeName),
         Texts::OpenFailedLabel + (L"\\\\localhost\\pipe\\" + pipeName) + notADiskFile},
        // The extended prefix is taken off by the parser: what is left is a relative name.
        {"\\\\?\\GLOBALROOT\\Device\\Null", folder + L"\\GLOBALROOT\\Device\\Null", true},
        {"sub", Texts::OpenFailedLabel + folder + L"\\sub" + notADiskFile},
        // Deleted while the job verifies the first entries.
        {"gone.txt", folder + L"\\gone.txt", true},
        // Its own digest cannot be in it.
        {"sums.txt", NameLine(L"sums.txt") + L"SHA256: "},
        {"abc.txt", NameLine(L"abc.txt") + L"SHA256: " + sha256 + L"\r\n" + std::wstring(Texts::MatchText) + L"\r\n"},
    };
    if (wine)
        rows.insert(rows.begin(), {"fifo", Texts::OpenFailedLabel + folder + L"\\fifo" + notADiskFile});
    std::string sums;
    for (const TRow& row : rows)
        sums += Narrow(sha256) + "  " + row.Entry + "\n";
    const std::wstring sumsPath = Write("sums.txt", sums);

    TJobRig rig;
    rig.Job.Options = PlainOptions();
    // Four entries in flight: when the first is reported, gone.txt, the twelfth, is not yet taken.
    rig.Job.FilesInFlight = 4;
    rig.Job.VerifyChecksumFile(sumsPath);
    const std::wstring gone = folder + L"\\gone.txt";
    std::vector<TRow> shown, missing;
    for (const TRow& row : rows)
        (row.Missing ? missing : shown).push_back(row);
    rig.Host.OnResult = [&] {
        if (rig.Host.Results().size() == 1)
            DeleteFileW(gone.c_str());
    };
    TTaskPtr task = rig.Start();
    const bool ended = WaitForEnd(rig, 20000);
    EXPECT_TRUE(ended) << "the job hangs on an entry";
    if (!ended)
        task->Cancel();
    task->Wait();

    const std::vector<std::wstring> results = rig.Host.Results();
    ASSERT_EQ(shown.size() + 2, results.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].Entry);
        EXPECT_EQ(shown[i].Outcome, results[i].substr(0, shown[i].Outcome.size())) << Narrow(results[i]);
    }
    EXPECT_NE(std::wstring::npos, results[shown.size() - 2].find(Texts::MismatchText));
    std::wstring missingBlock = Texts::MissingFilesText(missing.size()) + L"\r\n";
    for (const TRow& row : missing)
        missingBlock += row.Outcome + L"\r\n";
    EXPECT_EQ(missingBlock, results[shown.size()]);
    const int64_t unreadable = static_cast<int64_t>(shown.size()) - 2;
    const int64_t missingCount = static_cast<int64_t>(missing.size());
    // \\.\NUL and the pipe twice name something outside the checksum file's folder.
    TVerifySummary summary{TVerifyTally{1, 1, unreadable, missingCount}, {}, 3, false};
    summary.Digests[TChecksumAlgorithm::SHA256] = true;
    EXPECT_EQ(VerifySummaryBlock(sumsPath, summary), results.back());
    EXPECT_EQ((TEnds{{0, true}}), rig.Host.Ends());
}

// ---- Files that change while they are read --------------------------------------------------

TEST_F(HashJobTest, AFileThatShrinksOrGrowsWhileReadShowsTheSizeThatWasRead) {
    if (!UnderWine())
        GTEST_SKIP() << "the file is changed from the Unix side of Wine";
    // The byte that follows Pattern(HashBlockSize): 6553600 % 251 = 241.
    const std::wstring next = Write("next.bin", std::string(1, static_cast<char>(241)));
    const struct {
        const char* What;
        size_t Size;        // when the job opens it
        const char* Change; // run after the first block was read; {file} and {next} are replaced
        int64_t Read;       // what the size line shows
        const TDigests& Digests;
    } cases[] = {
        {"shrinks", HashBlockSize + 1000, "truncate -s 6553600 {file}", HashBlockSize, Pattern6553600},
        {"grows", HashBlockSize, "cat {next} >> {file}", HashBlockSize + 1, Pattern6553601},
        {"is removed", HashBlockSize + 1, "rm {file}", HashBlockSize + 1, Pattern6553601},
    };
    THashOptions o = PlainOptions();
    o.Size = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::wstring path = Write("changing.bin", Pattern(c.Size));
        std::string script = c.Change;
        const auto replace = [&script](const std::string& Name, const std::wstring& Path) {
            const size_t at = script.find(Name);
            if (at != std::string::npos)
                script.replace(at, Name.size(), "'" + UnixPath(Path) + "'");
        };
        replace("{file}", path);
        replace("{next}", next);
        TJobRig rig;
        rig.Job.Options = o;
        rig.Job.InlineBlockLimit = 0;
        rig.Add(path);
        bool changed = false;
        rig.Host.OnProgress = [&] {
            if (!std::exchange(changed, true)) {
                EXPECT_TRUE(RunUnixScript(script));
            }
        };
        rig.Run();

        const std::vector<std::wstring> results = rig.Host.Results();
        ASSERT_EQ(1u, results.size());
        const std::wstring head = NameLine(L"changing.bin") + GetFileSizeLine(c.Read) + DigestLines(c.Digests, o);
        EXPECT_EQ(head, results[0].substr(0, head.size()));
    }
}

} // namespace
