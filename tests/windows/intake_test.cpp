// File intake on the real main window: drops sent as real DROPFILES data, the folder walk, the
// command line, Browse through a stand-in for the open dialog, and input that arrives while a
// walk pumps messages.
#include <windows.h>
#include <cderr.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "FileDialogs.h"
#include "ScopedHandle.h"
#include "CommandLine.h"
#include "UnitMain.h"
#include "UnitMainDesign.h"
#include "PlatformError.h"
#include "Texts.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/DropFiles.h"
#include "support/windows/FormHarness.h"
#include "support/windows/FileLines.h"
#include "support/windows/HeldRead.h"
#include "support/windows/UnixSide.h"

namespace {

using Paths = std::vector<std::wstring>;

void Drop(TFormMain& Form, const Paths& Items) {
    SendDrop(Form.Handle(), Items);
}

// Queued for the window's thread: handled by the first pump of a walk that runs next.
void DropLater(TFormMain& Form, const Paths& Items) {
    PostDrop(Form.Handle(), Items);
}

void PostClick(TFormMain& Form, int Id) {
    PostMessageW(Form.Handle(), WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), 0);
}

Paths Queued(TFormMain& Form) {
    return Form.Jobs().Queued();
}

// How many report blocks (or error blocks) of the view name Path.
int BlocksOf(const std::wstring& Text, const std::wstring& Path) {
    const std::wstring line = Path + L"\r\n";
    int n = 0;
    for (size_t at = Text.find(line); at != std::wstring::npos; at = Text.find(line, at + 1))
        ++n;
    return n;
}

std::wstring W(const std::filesystem::path& P) {
    return P.wstring();
}

// The tree of the walk's example: A holds x.txt and the folders B (y.txt) and C (the folder D
// with z.txt, and w.txt). The platform lists B before C.
struct TExampleTree {
    TempDir Dir;
    std::wstring A;
    TExampleTree() {
        A = W(Dir.MakeDir(L"A"));
        Dir.WriteFile(L"A/x.txt", "x");
        Dir.WriteFile(L"A/B/y.txt", "y");
        Dir.WriteFile(L"A/C/D/z.txt", "z");
        Dir.WriteFile(L"A/C/w.txt", "w");
    }
    Paths Files(const std::wstring& Root) const {
        return {Root + L"\\B\\y.txt", Root + L"\\C\\D\\z.txt", Root + L"\\C\\w.txt", Root + L"\\x.txt"};
    }
};

// The name line and the digests of "abc".
std::wstring AbcBlock(const std::wstring& Path) {
    return Texts::FileNameLabel + Path + L"\r\n" + AllDigestLines(AbcDigests);
}

// A file of "abc" whose read a test holds (THeldRead), so that the job over it runs until the
// test lets it go or the job is cancelled.
const std::wstring& HeldFile() {
    static TempDir dir;
    static const std::wstring path = W(dir.WriteFile(L"held.txt", "abc"));
    return path;
}

// Drops HeldFile with its read held: the job it starts runs while the test drops, browses,
// stops or closes.
void DropHeldJob(TFormMain& Form, THeldRead& Read) {
    Read.Install(TFormMainProbe(Form).JobIo());
    Drop(Form, {HeldFile()});
    ASSERT_TRUE(Form.JobRunning());
    ASSERT_TRUE(Read.WaitUntilHeld());
}

// --- The open dialog's stand-in --------------------------------------------------------------------

struct TFakeOpenDialog {
    int Calls = 0;
    bool Confirm = true;
    std::wstring Result; // what the dialog writes: NUL-separated, ended by a second NUL
    std::vector<DWORD> BufferSizes;
    OPENFILENAMEW Seen{};
    std::wstring SeenFilter;
};

// Behaves as the platform's dialog does when the choice does not fit: FALSE,
// FNERR_BUFFERTOOSMALL and the size needed (cut to 16 bits) in the buffer's first two bytes.
bool FakeOpen(TFakeOpenDialog& d, OPENFILENAMEW& Ofn, DWORD& Error) {
    ++d.Calls;
    d.Seen = Ofn;
    d.SeenFilter = DoubleNulListText(Ofn.lpstrFilter);
    d.BufferSizes.push_back(Ofn.nMaxFile);
    if (!d.Confirm) {
        Error = 0;
        return false;
    }
    if (d.Result.size() > Ofn.nMaxFile) {
        *reinterpret_cast<WORD*>(Ofn.lpstrFile) = static_cast<WORD>(d.Result.size());
        Error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    memcpy(Ofn.lpstrFile, d.Result.data(), d.Result.size() * sizeof(wchar_t));
    Error = 0;
    return true;
}

// Puts Fake in for the window's open dialog.
void UseOpenDialog(TFormMain& Form, TFakeOpenDialog& Fake) {
    TFormMainProbe(Form).Dialogs().Open = [&Fake](OPENFILENAMEW& Ofn, DWORD& Error) {
        return FakeOpen(Fake, Ofn, Error);
    };
}

std::wstring MultiSelect(const std::wstring& Folder, const Paths& Names) {
    std::wstring s = Folder + L'\0';
    for (const auto& n : Names)
        s += n + L'\0';
    return s + L'\0';
}

// --- Drops ------------------------------------------------------------------------------------------

TEST(Drop, IdleReplacesTheListAndStartsAJobThatKeepsEarlierResults) {
    TempDir dir;
    const std::wstring a = W(dir.WriteFile(L"a.txt", "abc"));
    const std::wstring b = W(dir.WriteFile(L"b.txt", "abc"));
    TFormHarness h;
    UseShortBlocks(h.Form());

    Drop(h.Form(), {a});
    EXPECT_TRUE(h.Form().JobRunning());
    ASSERT_TRUE(h.WaitForJobEnd());

    Drop(h.Form(), {b});
    EXPECT_TRUE(h.Form().JobRunning());
    EXPECT_EQ(Queued(h.Form()), Paths{b});
    ASSERT_TRUE(h.WaitForJobEnd());
    const std::wstring text = h.Text();
    EXPECT_EQ(BlocksOf(text, a), 1);
    EXPECT_EQ(BlocksOf(text, b), 1);
    EXPECT_LT(text.find(a), text.find(b));
}

TEST(Drop, DuringAJobAppendsAndStartsNothing) {
    TempDir dir;
    const std::wstring a = W(dir.WriteFile(L"a.txt", "abc"));
    TFormHarness h;
    UseShortBlocks(h.Form());
    THeldRead read;
    DropHeldJob(h.Form(), read);

    const ITask job = TFormMainProbe(h.Form()).HashTask();
    Drop(h.Form(), {a, a}); // the same file twice is hashed twice
    EXPECT_EQ(TFormMainProbe(h.Form()).HashTask(), job);
    EXPECT_EQ(Queued(h.Form()), (Paths{HeldFile(), a, a}));

    read.Resume();
    ASSERT_TRUE(h.WaitForJobEnd());
    const std::wstring text = h.Text();
    EXPECT_EQ(text, AbcBlock(HeldFile()) + L"\r\n" + AbcBlock(a) + L"\r\n" + AbcBlock(a) + L"\r\n") << Narrow(text);
}

TEST(Drop, WhatIsQueuedForEachKindOfItem) {
    TExampleTree tree;
    const std::wstring file = W(tree.Dir.WriteFile(L"f.txt", "f"));
    const std::wstring empty = W(tree.Dir.MakeDir(L"empty"));
    const std::wstring missing = W(tree.Dir.Path() / L"missing.txt");
    const Paths walked = tree.Files(tree.A);

    struct TCase {
        const char* Name;
        Paths Items;
        Paths Expected;
    };
    Paths mixed{file};
    mixed.insert(mixed.end(), walked.begin(), walked.end());
    mixed.push_back(file);
    const TCase cases[] = {
        {"the example's folder, in the walk's order", {tree.A}, walked},
        // The separator at the end is kept as it came: two backslashes before every name.
        {"folder ending in a backslash", {tree.A + L"\\"}, tree.Files(tree.A + L"\\")},
        {"missing path contributes nothing", {missing, file}, {file}},
        {"empty folder: an empty list", {empty}, {}},
        {"items in their order, duplicates kept", {file, tree.A, file}, mixed},
    };
    TFormHarness h;
    UseShortBlocks(h.Form());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drop(h.Form(), c.Items);
        // A job starts over whatever was queued, an empty list too.
        EXPECT_TRUE(h.Form().JobRunning());
        EXPECT_EQ(Queued(h.Form()), c.Expected);
        ASSERT_TRUE(h.WaitForJobEnd());
    }
}

TEST(Drop, HiddenAndSystemSubFoldersAreNotWalkedWhileSuchFilesAreQueued) {
    TempDir dir;
    const std::wstring a = W(dir.MakeDir(L"A"));
    // Dot names are hidden under Wine anyway; the attribute makes them hidden everywhere.
    struct TEntry {
        const wchar_t* Name;
        DWORD Attribute;
    };
    const TEntry folders[] = {{L".hid", FILE_ATTRIBUTE_HIDDEN}, {L"sys", FILE_ATTRIBUTE_SYSTEM}, {L"vis", 0}};
    for (const TEntry& f : folders) {
        const std::wstring folder = W(dir.MakeDir(std::wstring(L"A/") + f.Name));
        dir.WriteFile(std::wstring(L"A/") + f.Name + L"/in.txt", "i");
        if (f.Attribute) {
            ASSERT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_DIRECTORY | f.Attribute));
            ASSERT_TRUE(GetFileAttributesW(folder.c_str()) & f.Attribute) << "the file system keeps no such attribute";
        }
    }
    const TEntry files[] = {{L".hf.txt", FILE_ATTRIBUTE_HIDDEN}, {L"n.txt", 0}, {L"sf.txt", FILE_ATTRIBUTE_SYSTEM}};
    for (const TEntry& f : files) {
        const std::wstring file = W(dir.WriteFile(std::wstring(L"A/") + f.Name, "f"));
        if (f.Attribute) {
            ASSERT_TRUE(SetFileAttributesW(file.c_str(), f.Attribute));
            ASSERT_TRUE(GetFileAttributesW(file.c_str()) & f.Attribute) << "the file system keeps no such attribute";
        }
    }

    TFormHarness h;
    UseShortBlocks(h.Form());
    Drop(h.Form(), {a});
    Paths queued = Queued(h.Form());
    // The enumeration's order is the platform's: compare the files' order only where it is ours.
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_EQ(queued[0], a + L"\\vis\\in.txt");
    std::sort(queued.begin() + 1, queued.end());
    EXPECT_EQ(queued, (Paths{a + L"\\vis\\in.txt", a + L"\\.hf.txt", a + L"\\n.txt", a + L"\\sf.txt"}));
    ASSERT_TRUE(h.WaitForJobEnd());
    for (const TEntry& f : folders)
        SetFileAttributesW((a + L"\\" + f.Name).c_str(), FILE_ATTRIBUTE_DIRECTORY);
    for (const TEntry& f : files)
        SetFileAttributesW((a + L"\\" + f.Name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A path beyond MAX_PATH, made and removed through the extended-length form.
class TLongPath {
public:
    explicit TLongPath(const std::wstring& Root) {
        std::wstring folder = Root;
        for (int i = 0; i < 4; ++i) {
            folder += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
            CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
            folders_.push_back(folder);
        }
        File = folder + L"\\" + std::wstring(40, L'f') + L".txt";
        HANDLE h = CreateFileW((L"\\\\?\\" + File).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(h, "abc", 3, &written, nullptr);
            CloseHandle(h);
        }
    }
    ~TLongPath() {
        DeleteFileW((L"\\\\?\\" + File).c_str());
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
            RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
    }
    TLongPath(const TLongPath&) = delete;
    TLongPath& operator=(const TLongPath&) = delete;
    std::wstring File;

private:
    std::vector<std::wstring> folders_;
};

TEST(Drop, APathLongerThanMaxPathIsQueuedWhole) {
    TempDir dir;
    TLongPath longPath(W(dir.Path()));
    ASSERT_GT(longPath.File.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_NE(GetFileAttributesW((L"\\\\?\\" + longPath.File).c_str()), INVALID_FILE_ATTRIBUTES);

    TFormHarness h;
    UseShortBlocks(h.Form());
    Drop(h.Form(), {longPath.File});
    EXPECT_EQ(Queued(h.Form()), Paths{longPath.File});
    ASSERT_TRUE(h.WaitForJobEnd());
    // The file is reached through its whole path and hashed, not reported as unopenable.
    EXPECT_EQ(BlocksOf(h.Text(), longPath.File), 1);
    EXPECT_NE(h.Text().find(AllDigestLines(AbcDigests)), std::wstring::npos) << Narrow(h.Text());
    EXPECT_EQ(h.Text().find(Texts::OpenFailedLabel), std::wstring::npos);
}

// --- Every entry once, every folder accounted for, disk files only ---------------------------------

std::wstring OpenErrorBlock(const std::wstring& Path, DWORD Code) {
    return Texts::OpenFailedLabel + Path + L"\r\n" + Texts::ReasonLabel + SysErrorMessage(Code) + L"\r\n";
}

// Made through the extended form, which keeps a trailing dot or blank of the name.
void WriteExact(const std::wstring& Path, const std::string& Bytes) {
    HANDLE file = CreateFileW(ExtendedLengthPath(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Each path of Expected is queued, in this order, and reported by exactly one block that is
// Block(path).
template <typename TBlockOf>
void ExpectBlocksInOrder(TFormHarness& H, const Paths& Expected, TBlockOf Block) {
    EXPECT_EQ(Queued(H.Form()), Expected);
    ASSERT_TRUE(H.WaitForJobEnd(30000)) << "the job did not end";
    const std::wstring text = H.Text();
    size_t previous = 0;
    for (const std::wstring& path : Expected) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        const std::wstring block = Block(path);
        const size_t at = text.find(block);
        ASSERT_NE(at, std::wstring::npos) << "no such block: " << std::string(block.begin(), block.end());
        EXPECT_GE(at, previous);
        EXPECT_EQ(text.find(block, at + 1), std::wstring::npos) << "reported twice";
        previous = at;
    }
}

TEST(Walk, NamesThatThePlainFormWouldCutAreHashedAsFound) {
    TempDir dir;
    TUnixTreeRemoval removal(W(dir.Path()));
    const std::wstring a = W(dir.MakeDir(L"A"));
    // The platform lists them in this order; a path beyond MAX_PATH below A comes first.
    TLongPath longPath(a);
    Paths expected{longPath.File};
    for (const wchar_t* name : {L"dots...", L"endspace.txt ", L"trailingdot.txt."}) {
        WriteExact(a + L"\\" + name, "abc");
        expected.push_back(a + L"\\" + name);
    }
    {
        SCOPED_TRACE("walked");
        TFormHarness h;
        UseShortBlocks(h.Form());
        Drop(h.Form(), {a});
        ExpectBlocksInOrder(h, expected, AbcBlock);
    }
    {
        // The job takes the option boxes as it starts, here with the window: the block has the
        // lines the boxes show by design.
        SCOPED_TRACE("given on the command line");
        TFormHarness h({expected[3], expected[1]});
        ExpectBlocksInOrder(h, {expected[3], expected[1]}, [](const std::wstring& Path) {
            TFileHandle file(CreateFileW(ExtendedLengthPath(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
            return Texts::FileNameLabel + Path + L"\r\n" + GetFileSizeLine(3) + GetFileTimeLine(file.Get()) +
                   AllDigestLines(AbcDigests);
        });
    }
}

TEST(Walk, AFolderLinkBackIntoItsTreeIsNotEnteredAgain) {
    if (!UnderWine())
        GTEST_SKIP() << "the links are made on the Unix side of Wine";
    TExampleTree tree;
    TUnixTreeRemoval removal(W(tree.Dir.Path()));
    const std::string a = UnixPath(tree.A);
    // C\D\up leads back to C, on D's chain of parents; C\toB leads to B, which is not on it and
    // is walked like any folder.
    ASSERT_TRUE(RunUnixScript("ln -s .. '" + a + "/C/D/up' && ln -s ../B '" + a + "/C/toB'"));
    TFormHarness h;
    UseShortBlocks(h.Form());
    Drop(h.Form(), {tree.A});
    const Paths expected{tree.A + L"\\B\\y.txt", tree.A + L"\\C\\D\\z.txt", tree.A + L"\\C\\toB\\y.txt",
                         tree.A + L"\\C\\w.txt", tree.A + L"\\x.txt"};
    ExpectBlocksInOrder(h, expected, [](const std::wstring& Path) { return Texts::FileNameLabel + Path + L"\r\n"; });
    EXPECT_EQ(h.Text().find(Texts::OpenFailedLabel), std::wstring::npos);
}

// Lists every folder whose path holds "denied" as the platform does when access is denied.
HANDLE WINAPI DeniedFindFirst(LPCWSTR Pattern, FINDEX_INFO_LEVELS Level, LPVOID Data, FINDEX_SEARCH_OPS Search,
                              LPVOID Filter, DWORD Flags) {
    if (wcsstr(Pattern, L"denied")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return FindFirstFileExW(Pattern, Level, Data, Search, Filter, Flags);
}

TEST(Walk, AFolderThatCannotBeListedGetsAnErrorBlockInItsPlace) {
    TExampleTree tree;
    tree.Dir.WriteFile(L"A/C/denied/in.txt", "i");
    const std::wstring denied = W(tree.Dir.MakeDir(L"denied"));
    tree.Dir.WriteFile(L"denied/in.txt", "i");
    const std::wstring empty = W(tree.Dir.MakeDir(L"empty")); // nothing to list: nothing to report
    TFormHarness h;
    UseShortBlocks(h.Form());
    TFormMainProbe(h.Form()).WalkIo().FindFirstFileExW = &DeniedFindFirst;

    // A sub-folder in its place among its siblings; a dropped folder in its place among the items.
    Drop(h.Form(), {tree.A, denied, empty});
    const Paths expected{tree.A + L"\\B\\y.txt", tree.A + L"\\C\\D\\z.txt", tree.A + L"\\C\\denied",
                         tree.A + L"\\C\\w.txt", tree.A + L"\\x.txt",       denied};
    ExpectBlocksInOrder(h, expected, [](const std::wstring& Path) {
        return Path.find(L"denied") != std::wstring::npos ? OpenErrorBlock(Path, ERROR_ACCESS_DENIED)
                                                          : Texts::FileNameLabel + Path + L"\r\n";
    });
    EXPECT_FALSE(SysErrorMessage(ERROR_ACCESS_DENIED).empty());
}

TEST(Walk, PipesAndDevicesGetAnErrorBlockInsteadOfDigests) {
    if (!UnderWine())
        GTEST_SKIP() << "the FIFO and the device link are made on the Unix side of Wine";
    TempDir dir;
    TUnixTreeRemoval removal(W(dir.Path()));
    const std::wstring a = W(dir.MakeDir(L"A"));
    dir.WriteFile(L"A/x.txt", "abc");
    const std::string unix = UnixPath(a);
    ASSERT_TRUE(RunUnixScript("mkfifo '" + unix + "/fifo' && ln -s /dev/zero '" + unix + "/zero'"));
    TFormHarness h;
    UseShortBlocks(h.Form());
    Drop(h.Form(), {a});
    // Read as a file, the FIFO gave the digests of nothing and the device a job without end.
    const std::wstring x = a + L"\\x.txt";
    ExpectBlocksInOrder(h, {a + L"\\fifo", x, a + L"\\zero"}, [&](const std::wstring& Path) {
        return Path == x ? AbcBlock(Path) : OpenErrorBlock(Path, ErrorNotADiskFile);
    });
    EXPECT_FALSE(SysErrorMessage(ErrorNotADiskFile).empty());
}

// --- The walk on its own: what it keeps, what it lists, how deep it goes --------------------------------

// Collects what a walk hands over; never stops it.
struct TCollector : IWalkObserver {
    Paths Found;
    std::vector<uint32_t> Codes;
    bool EntryListed() override { return true; }
    bool GoOn() const override { return true; }
    void PathFound(const std::wstring& Path, uint32_t Code) override {
        Found.push_back(Path);
        Codes.push_back(Code);
    }
};

int g_listings = 0; // listings opened through CountingFindFirst

HANDLE WINAPI CountingFindFirst(LPCWSTR Pattern, FINDEX_INFO_LEVELS Level, LPVOID Data, FINDEX_SEARCH_OPS Search,
                                LPVOID Filter, DWORD Flags) {
    ++g_listings;
    return FindFirstFileExW(Pattern, Level, Data, Search, Filter, Flags);
}

TEST(Walk, NamesKeptOrListedAgainGiveTheSameOrder) {
    TExampleTree tree;
    for (const wchar_t* name : {L"A/m.txt", L"A/C/v.txt", L"A/C/D/y.txt", L"A/C/D/x.txt"})
        tree.Dir.WriteFile(name, "n");
    TCollector reference;
    WalkFolder(tree.A, TWalkIo{}, reference);
    ASSERT_EQ(reference.Found.size(), 8u);
    ASSERT_EQ(reference.Found[0], tree.A + L"\\B\\y.txt");
    // Four folders, all with files of their own, three of them with more than one. A limit that
    // holds no name makes each of them list its files a second time; one that holds a single
    // name the three.
    struct TCase {
        const char* Name;
        size_t HeldNameChars;
        int Listings;
    } const cases[] = {
        {"every name kept", DefaultHeldNameChars, 4},
        {"no name kept", 0, 8},
        {"one name kept", sizeof(std::wstring) / sizeof(wchar_t) + 5, 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWalkIo io;
        io.FindFirstFileExW = &CountingFindFirst;
        io.HeldNameChars = c.HeldNameChars;
        g_listings = 0;
        TCollector walk;
        EXPECT_TRUE(WalkFolder(tree.A, io, walk));
        EXPECT_EQ(walk.Found, reference.Found);
        EXPECT_EQ(g_listings, c.Listings);
    }
}

// A lister that stands in for the platform's below one real, empty folder, the root. Shallow: the
// root's listing never ends, a sub-folder d<n> after every three files, and each sub-folder holds
// a.txt and b.txt. Deep: every folder holds the sub-folder d and the file f.txt, without end in
// depth. So that a walk that cannot be stopped still ends, and the test fails instead of hanging,
// the root's listing ends after SafetyEntries.
class TEndlessLister {
public:
    TEndlessLister(const std::wstring& Root, bool Deep)
        : rootPattern_(JoinPath(ExtendedLengthPath(Root), L"*")), deep_(Deep) {
        current_ = this;
    }
    ~TEndlessLister() { current_ = nullptr; }
    TEndlessLister(const TEndlessLister&) = delete;
    TEndlessLister& operator=(const TEndlessLister&) = delete;

    TWalkIo Io() const {
        TWalkIo io;
        io.FindFirstFileExW = &FindFirst;
        io.FindNextFileW = &FindNext;
        io.FindClose = &Close;
        return io;
    }

    long long SafetyEntries = 2000000;
    long long RootEntries = 0; // delivered by the root's listing
    int OpenListings = 0;
    std::function<void()> OnEntry; // called for every entry delivered, on the walk's thread

private:
    struct TListing {
        bool Root;
        long long Next = 0;
    };

    bool Deliver(TListing& Listing, WIN32_FIND_DATAW& Data) {
        const long long n = Listing.Next++;
        std::wstring name;
        bool folder = false;
        if (n < 2) {
            name = n == 0 ? L"." : L"..";
            folder = true;
        } else if (deep_) {
            if (n < 4)
                name = n == 2 ? L"d" : L"f.txt";
            folder = n == 2;
        } else if (Listing.Root) {
            const long long k = n - 2;
            folder = k % 4 == 3;
            if (k < SafetyEntries)
                name = (folder ? L"d" : L"f") + std::to_wstring(k) + (folder ? L"" : L".txt");
        } else if (n < 4) {
            name = n == 2 ? L"a.txt" : L"b.txt";
        }
        if (name.empty()) {
            SetLastError(ERROR_NO_MORE_FILES);
            return false;
        }
        Data = WIN32_FIND_DATAW{};
        Data.dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        wcsncpy(Data.cFileName, name.c_str(), MAX_PATH - 1);
        if (Listing.Root)
            ++RootEntries;
        if (OnEntry)
            OnEntry();
        return true;
    }

    static HANDLE WINAPI FindFirst(LPCWSTR Pattern, FINDEX_INFO_LEVELS, LPVOID Data, FINDEX_SEARCH_OPS, LPVOID, DWORD) {
        auto* listing = new TListing{current_->rootPattern_ == Pattern};
        if (!current_->Deliver(*listing, *static_cast<WIN32_FIND_DATAW*>(Data))) {
            delete listing;
            return INVALID_HANDLE_VALUE;
        }
        ++current_->OpenListings;
        return reinterpret_cast<HANDLE>(listing);
    }
    static BOOL WINAPI FindNext(HANDLE Find, LPWIN32_FIND_DATAW Data) {
        return current_->Deliver(*reinterpret_cast<TListing*>(Find), *Data);
    }
    static BOOL WINAPI Close(HANDLE Find) {
        delete reinterpret_cast<TListing*>(Find);
        --current_->OpenListings;
        return TRUE;
    }

    static inline TEndlessLister* current_ = nullptr;
    std::wstring rootPattern_;
    bool deep_;
};

TEST(Walk, ATreeWithoutEndInDepthEndsWhereThePathWouldBeTooLong) {
    TempDir dir;
    const std::wstring root = W(dir.MakeDir(L"deep"));
    TEndlessLister lister(root, true);
    // The paths are not kept: together they would be some hundred million characters long.
    struct TLevels : IWalkObserver {
        size_t Files = 0, Errors = 0, Longest = 0;
        std::wstring First, Last;
        DWORD FirstCode = 0;
        bool EntryListed() override { return true; }
        bool GoOn() const override { return true; }
        void PathFound(const std::wstring& Path, uint32_t Code) override {
            ++(Code ? Errors : Files);
            if (First.empty()) {
                First = Path;
                FirstCode = Code;
            }
            Last = Path;
            Longest = std::max(Longest, Path.size());
        }
    } levels;
    EXPECT_TRUE(WalkFolder(root, lister.Io(), levels));
    // Each level adds "\d" to the path; the first folder whose listing pattern the system would
    // not take is reported, then every level's file comes, the deepest first, the root's last.
    const size_t depth = (32767 - JoinPath(ExtendedLengthPath(root), L"*").size()) / 2;
    EXPECT_EQ(levels.Errors, 1u);
    EXPECT_EQ(levels.FirstCode, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(levels.First.rfind(root, 0), 0u);
    EXPECT_NEAR(static_cast<double>(levels.Files), static_cast<double>(depth), 2.0);
    EXPECT_EQ(levels.Last, root + L"\\f.txt");
    // The deepest folder's pattern may reach the limit exactly (whether it does depends on the
    // parity of the root's length); its file's path is as long as that pattern, never longer.
    EXPECT_LE(levels.Longest, 32767u);
    EXPECT_EQ(lister.OpenListings, 0);
}

// --- A walk that never ends, through the window ---------------------------------------------------------

TEST(EndlessWalk, StopEndsItWhileItsBlocksShowAndItStaysCloseToTheJob) {
    TempDir dir;
    const std::wstring root = W(dir.MakeDir(L"endless"));
    TEndlessLister lister(root, false);
    TFormHarness h;
    TFormMain& form = h.Form();
    UseShortBlocks(form);
    TFormMainProbe(form).WalkIo() = lister.Io();
    TFormMainProbe(form).WalkIo().HeldNameChars = 4096; // the root's own files are soon listed, not kept

    // Stop comes once the walk has handed over twice as many paths as it may run ahead of the
    // job: by then the job has taken up and reported many of them.
    int mostWaiting = 0;
    ULONGLONG stopTick = 0;
    bool jobRanThroughout = true;
    lister.OnEntry = [&] {
        if (stopTick != 0)
            return;
        mostWaiting = std::max(mostWaiting, form.Jobs().WaitingCount());
        const int queued = form.Jobs().QueuedCount();
        if (queued > 0 && !form.JobRunning())
            jobRanThroughout = false;
        if (queued > 2 * TMainIntake::WalkAheadPaths) {
            PostClick(form, IDC_Btn_Stop);
            stopTick = GetTickCount64();
        }
    };
    Drop(form, {root});
    const ULONGLONG stopped = GetTickCount64() - stopTick;
    ASSERT_NE(stopTick, 0u) << "the walk ended before Stop";
    EXPECT_LT(stopped, 1000u) << "Stop took so long to end the walk";
    EXPECT_LT(lister.RootEntries, lister.SafetyEntries);
    EXPECT_EQ(lister.OpenListings, 0);
    EXPECT_TRUE(jobRanThroughout) << "the job ended while the walk still fed it";
    EXPECT_LE(mostWaiting, TMainIntake::WalkAheadPaths + TMainIntake::WalkBatchPaths);

    ASSERT_TRUE(h.WaitForJobEnd());
    const std::wstring text = h.Text();
    const size_t cancel = text.find(Texts::CancelText);
    ASSERT_NE(cancel, std::wstring::npos);
    // The job reported paths (files that do not exist) while the walk went on, in the walk's
    // order: the sub-folders' files, since the root's own come only after its endless listing.
    EXPECT_GT(CountOf(text.substr(0, cancel), Texts::OpenFailedLabel),
              static_cast<size_t>(TMainIntake::WalkAheadPaths) / 2);
    const std::wstring first = Texts::OpenFailedLabel + root + L"\\d3\\a.txt\r\n";
    const std::wstring second = Texts::OpenFailedLabel + root + L"\\d3\\b.txt\r\n";
    const std::wstring third = Texts::OpenFailedLabel + root + L"\\d7\\a.txt\r\n";
    EXPECT_EQ(text.find(first), 0u);
    EXPECT_LT(text.find(first), text.find(second));
    EXPECT_LT(text.find(second), text.find(third));
}

TEST(EndlessWalk, ClosingEndsIt) {
    TempDir dir;
    const std::wstring root = W(dir.MakeDir(L"endless"));
    TEndlessLister lister(root, false);
    TFormHarness h;
    UseShortBlocks(h.Form());
    TFormMainProbe(h.Form()).WalkIo() = lister.Io();
    bool closeSent = false;
    lister.OnEntry = [&] {
        if (closeSent || h.Form().Closing())
            return;
        if (h.Form().Jobs().QueuedCount() > 1000) {
            PostMessageW(h.Form().Handle(), WM_CLOSE, 0, 0);
            closeSent = true;
        }
    };
    Drop(h.Form(), {root});
    EXPECT_TRUE(closeSent);
    EXPECT_TRUE(h.Form().Closing());
    EXPECT_FALSE(h.Form().JobRunning());
    EXPECT_FALSE(h.Form().Jobs().HasList());
    EXPECT_EQ(h.Form().Handle(), nullptr);
    EXPECT_LT(lister.RootEntries, lister.SafetyEntries);
    EXPECT_EQ(lister.OpenListings, 0);
}

// --- Command line ---------------------------------------------------------------------------------

TEST(CommandLine, FoldersAreWalkedAndEverythingElseQueuedUnchanged) {
    TExampleTree tree;
    const std::wstring file = W(tree.Dir.WriteFile(L"f.txt", "f"));
    const std::wstring missing = W(tree.Dir.Path() / L"missing.txt");
    Paths expected = tree.Files(tree.A);
    expected.push_back(missing);
    expected.push_back(file);

    TFormHarness h({tree.A, missing, file});
    EXPECT_TRUE(h.Form().JobRunning()); // started by the window's creation
    EXPECT_EQ(Queued(h.Form()), expected);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(BlocksOf(h.Text(), missing), 1); // reported by the job
}

// --- Browse ---------------------------------------------------------------------------------------

TEST(Browse, DialogSetUpForManyFilesAndChosenFilesQueuedInOrder) {
    TempDir dir;
    const std::wstring folder = W(dir.Path());
    dir.WriteFile(L"b.txt", "b");
    dir.WriteFile(L"a.txt", "a");
    TFormHarness h;
    UseShortBlocks(h.Form());
    TFakeOpenDialog fake;
    UseOpenDialog(h.Form(), fake);

    // A typed name that does not exist is queued like the rest.
    fake.Result = MultiSelect(folder, {L"b.txt", L"a.txt", L"typed.txt"});
    TFormMainProbe(h.Form()).Command(IDC_Btn_Browse);
    ASSERT_EQ(fake.Calls, 1);
    EXPECT_EQ(fake.Seen.hwndOwner, h.Form().Handle());
    EXPECT_EQ(fake.SeenFilter, DoubleNulListText(Texts::BrowseFilter));
    EXPECT_EQ(fake.Seen.nFilterIndex, 1u);
    EXPECT_EQ(fake.Seen.lpstrTitle, nullptr);
    EXPECT_EQ(fake.Seen.lpstrInitialDir, nullptr);
    const DWORD wanted = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    EXPECT_EQ(fake.Seen.Flags & wanted, wanted);
    EXPECT_EQ(fake.Seen.Flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST), 0u);
    EXPECT_TRUE(h.Form().JobRunning());
    EXPECT_EQ(Queued(h.Form()), (Paths{folder + L"\\b.txt", folder + L"\\a.txt", folder + L"\\typed.txt"}));
    ASSERT_TRUE(h.WaitForJobEnd());

    // One chosen file comes back as its full path alone.
    fake.Result = folder + L"\\a.txt" + L'\0' + L'\0';
    TFormMainProbe(h.Form()).Command(IDC_Btn_Browse);
    EXPECT_EQ(Queued(h.Form()), Paths{folder + L"\\a.txt"});
    ASSERT_TRUE(h.WaitForJobEnd());

    // Cancelled: not even the idle list changes, and no job starts.
    fake.Confirm = false;
    TFormMainProbe(h.Form()).Command(IDC_Btn_Browse);
    EXPECT_FALSE(h.Form().JobRunning());
    EXPECT_EQ(Queued(h.Form()), Paths{folder + L"\\a.txt"});
}

TEST(Browse, AChoiceTooLargeForTheBufferIsAskedForAgainNeverCut) {
    const std::wstring folder = L"C:\\nowhere";
    Paths names, expected;
    for (int i = 0; i < 5000; ++i) {
        names.push_back(L"chosen-file-with-a-longish-name-" + std::to_wstring(i) + L".txt");
        expected.push_back(folder + L"\\" + names.back());
    }
    TFormHarness h;
    UseShortBlocks(h.Form());
    // During a job the choice is appended; the job is stopped before it reaches the names.
    THeldRead read;
    DropHeldJob(h.Form(), read);

    TFakeOpenDialog fake;
    UseOpenDialog(h.Form(), fake);
    fake.Result = MultiSelect(folder, names);
    ASSERT_GT(fake.Result.size(), 0x10000u); // more than the 16-bit size report can tell
    TFormMainProbe(h.Form()).Command(IDC_Btn_Browse);
    EXPECT_GE(fake.Calls, 2);
    EXPECT_GE(fake.BufferSizes.back(), fake.Result.size());
    Paths queued = Queued(h.Form());
    ASSERT_EQ(queued.size(), expected.size() + 1);
    EXPECT_EQ(Paths(queued.begin() + 1, queued.end()), expected);

    TFormMainProbe(h.Form()).Command(IDC_Btn_Stop);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_TRUE(read.Cancelled());
}

// --- Input that arrives while a walk pumps messages -----------------------------------------------

TEST(IntakeReentrancy, ASecondIntakeDuringAWalkIsTakenUpAfterItLosingNothing) {
    enum class TSecond { Drop, Browse };
    for (TSecond second : {TSecond::Drop, TSecond::Browse}) {
        SCOPED_TRACE(second == TSecond::Drop ? "drop" : "browse");
        TExampleTree tree;
        const std::wstring z = W(tree.Dir.WriteFile(L"z.txt", "z"));
        TFormHarness h;
        UseShortBlocks(h.Form());
        TFakeOpenDialog fake;
        UseOpenDialog(h.Form(), fake);
        fake.Result = z + L'\0' + L'\0';

        if (second == TSecond::Drop)
            DropLater(h.Form(), {z});
        else
            PostClick(h.Form(), IDC_Btn_Browse);
        Drop(h.Form(), {tree.A});

        Paths expected = tree.Files(tree.A);
        expected.push_back(z);
        EXPECT_EQ(Queued(h.Form()), expected);
        ASSERT_TRUE(h.WaitForJobEnd());
        const std::wstring text = h.Text();
        for (const auto& p : expected)
            EXPECT_EQ(BlocksOf(text, p), 1) << std::string(p.begin(), p.end());
    }
}

TEST(IntakeReentrancy, ClosingDuringAWalkEndsTheWalkWithoutTouchingTheFreedList) {
    for (bool jobRunning : {false, true}) {
        SCOPED_TRACE(jobRunning ? "a job runs" : "idle");
        TExampleTree tree;
        TFormHarness h;
        UseShortBlocks(h.Form());
        THeldRead read;
        if (jobRunning) {
            // The job needs FileListLock after every block: a walk holding it would keep the
            // close waiting for the job forever.
            DropHeldJob(h.Form(), read);
        }
        PostMessageW(h.Form().Handle(), WM_CLOSE, 0, 0);
        Drop(h.Form(), {tree.A});
        EXPECT_TRUE(h.Form().Closing());
        EXPECT_FALSE(h.Form().JobRunning());
        EXPECT_FALSE(h.Form().Jobs().HasList());
        EXPECT_EQ(h.Form().Handle(), nullptr);
        EXPECT_EQ(read.Cancelled(), jobRunning) << "the close did not stop the job";
    }
}

TEST(IntakeReentrancy, StopDuringAWalkStillHashesTheDroppedFiles) {
    TExampleTree tree;
    TFormHarness h;
    UseShortBlocks(h.Form());
    THeldRead read;
    DropHeldJob(h.Form(), read);

    // The job is cancelled in the middle of the walk; a cancelled job takes no more paths, so
    // the dropped files get a job of their own.
    PostClick(h.Form(), IDC_Btn_Stop);
    Drop(h.Form(), {tree.A});
    EXPECT_EQ(Queued(h.Form()), tree.Files(tree.A));
    ASSERT_TRUE(h.WaitForJobEnd());
    const std::wstring text = h.Text();
    EXPECT_NE(text.find(Texts::CancelText), std::wstring::npos);
    EXPECT_EQ(BlocksOf(text, HeldFile()), 0);
    for (const auto& p : tree.Files(tree.A))
        EXPECT_EQ(BlocksOf(text, p), 1) << std::string(p.begin(), p.end());
}

TEST(Drop, RightAfterStopStartsAJobOfItsOwn) {
    // The cancelled job has not reached its end yet when the drop arrives; it would take up no
    // more paths, so the drop waits for its end and then starts a job as an idle drop does.
    TempDir dir;
    const std::wstring a = W(dir.WriteFile(L"a.txt", "a"));
    TFormHarness h;
    UseShortBlocks(h.Form());
    THeldRead read;
    DropHeldJob(h.Form(), read);
    const ITask cancelled = TFormMainProbe(h.Form()).HashTask();
    TFormMainProbe(h.Form()).Command(IDC_Btn_Stop);
    Drop(h.Form(), {a});
    EXPECT_NE(TFormMainProbe(h.Form()).HashTask(), cancelled);
    EXPECT_EQ(Queued(h.Form()), Paths{a});
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(BlocksOf(h.Text(), a), 1);
}

TEST(IntakeReentrancy, StartDuringAWalkRunsTheOldListAndTheDropJoinsThatJob) {
    TExampleTree tree;
    const std::wstring a = W(tree.Dir.WriteFile(L"a.txt", "abc"));
    TFormHarness h;
    UseShortBlocks(h.Form());
    Drop(h.Form(), {a});
    ASSERT_TRUE(h.WaitForJobEnd());

    // The job that Start begins is held at its read of a: it still runs when the walk hands its
    // paths over, so the drop must find it running.
    THeldRead read;
    read.Install(TFormMainProbe(h.Form()).JobIo());
    PostClick(h.Form(), IDC_Btn_Stop); // now the start button
    Drop(h.Form(), {tree.A});
    Paths expected{a};
    const Paths walked = tree.Files(tree.A);
    expected.insert(expected.end(), walked.begin(), walked.end());
    EXPECT_EQ(Queued(h.Form()), expected);
    ASSERT_TRUE(read.WaitUntilHeld());
    read.Resume();
    ASSERT_TRUE(h.WaitForJobEnd());
    const std::wstring text = h.Text();
    EXPECT_EQ(BlocksOf(text, a), 2);
    for (const auto& p : walked)
        EXPECT_EQ(BlocksOf(text, p), 1) << std::string(p.begin(), p.end());
}

} // namespace
