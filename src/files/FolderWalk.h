// The walk of a folder tree into the paths of its files, in the order the job reports them.
//
// Every folder is accounted for: one that cannot be listed (other than for being empty) is added
// with the system's error, and the job reports it in its place. A folder already on the chain
// from the walk's root down to it (reached again through a link) is not entered a second time.
//
// A walk hands every path over as soon as its place in the order is settled, so a tree that never
// ends (a folder whose listing never ends, a virtual file system) yields paths all the same. Its
// memory stays bounded whatever the tree: it keeps one open listing per folder on the way down
// from the root, and at most HeldNameChars characters of names that wait for their turn.
//
// Errors in files: a folder that cannot be listed becomes an entry with the system's code
// (TStringList::Code), which the job reports as an error block in its place; nothing is thrown
// or shown here.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "StringList.h"

// Characters of file names a walk keeps at most while the sub-folders listed before them are
// walked; a folder with more lists its files a second time instead. About 16 MB with the
// strings' own bookkeeping.
constexpr size_t DefaultHeldNameChars = size_t(1) << 23;

// How a walk lists a folder: the platform's calls unless a test swapped them (a listing that fails
// with access denied cannot be brought about under every test account, nor a listing without end).
struct TWalkIo {
    decltype(&::FindFirstFileExW) FindFirstFileExW = &::FindFirstFileExW;
    decltype(&::FindNextFileW) FindNextFileW = &::FindNextFileW;
    decltype(&::FindClose) FindClose = &::FindClose;
    size_t HeldNameChars = DefaultHeldNameChars;
};

// What a walk asks the one who runs it, and what it hands over.
class IWalkObserver {
public:
    virtual ~IWalkObserver() = default;
    // Called for every entry listed, before it is looked at; may handle pending input. False
    // stops the walk.
    virtual bool EntryListed() = 0;
    // Asked between folders, with no side effect: false stops the walk.
    virtual bool GoOn() const = 0;
    // The next path of the walk. Code, when not 0, is the system error that kept the walk from
    // listing the folder Path (as TStringList::Add takes it).
    virtual void PathFound(const std::wstring& Path, uint32_t Code) = 0;
};

// Walks Folder (as the user knows it; the file system is asked about its extended-length form)
// and hands its paths to Observer: in each folder the sub-folders first, each completely before
// the next, then the folder's own entries, both in the order of delivery. Hidden and system
// sub-folders are left out; every other entry that is not a folder is handed over, a link as what
// it leads to. False when Observer stopped the walk.
bool WalkFolder(const std::wstring& Folder, const TWalkIo& Io, IWalkObserver& Observer);

// True when Path names a folder, links followed.
bool DirectoryExists(const std::wstring& Path);
