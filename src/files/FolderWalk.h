// The walk of a folder tree into the paths of its files, in the order the job reports them.
//
// Every folder is accounted for: one that cannot be listed (other than for being empty) is added
// with the system's error, and the job reports it in its place. A folder already on the chain
// from the walk's root down to it (reached again through a link) is not entered a second time.
//
// Errors in files: a folder that cannot be listed becomes an entry with the system's code
// (TStringList::Code), which the job reports as an error block in its place; nothing is thrown
// or shown here.
#pragma once

#include <windows.h>

#include <string>

#include "StringList.h"

// How a walk lists a folder: the platform's call unless a test swapped it (a listing that fails
// with access denied cannot be brought about under every test account).
struct TWalkIo {
    decltype(&::FindFirstFileExW) FindFirstFileExW = &::FindFirstFileExW;
};

// What a walk asks the one who runs it.
class IWalkObserver {
public:
    virtual ~IWalkObserver() = default;
    // Called for every entry listed, before it is looked at; may handle pending input. False
    // stops the walk.
    virtual bool EntryListed() = 0;
    // Asked between folders, with no side effect: false stops the walk.
    virtual bool GoOn() const = 0;
};

// Walks Folder (as the user knows it; the file system is asked about its extended-length form)
// into Paths: in each folder the sub-folders first, each completely before the next, then the
// folder's own entries, both in the order of delivery. Hidden and system sub-folders are left
// out; every other entry that is not a folder is added, a link as what it leads to. False when
// Observer stopped the walk; Paths then holds what was found so far.
bool WalkFolder(const std::wstring& Folder, TStringList& Paths, const TWalkIo& Io, IWalkObserver& Observer);

// True when Path names a folder, links followed.
bool DirectoryExists(const std::wstring& Path);
