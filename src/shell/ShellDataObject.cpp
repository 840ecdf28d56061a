/*
 * Turns a shell data object into file system paths, trying two formats in turn. DataObjectPaths
 * asks for the drop format first and for the shell ID list only when the first is not to be had;
 * the medium obtained decides the result, even if it yields no path. TMedium owns the memory
 * received, so the two PathsOf functions must read it while their caller still holds that owner.
 */
#include "ShellDataObject.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "ScopedHandle.h"

namespace {

// The medium of one format, released on every way out.
class TMedium {
public:
    TMedium() = default;
    ~TMedium() {
        if (filled_)
            ReleaseStgMedium(&medium_);
    }
    TMedium(const TMedium&) = delete;
    TMedium& operator=(const TMedium&) = delete;

    // Meant for one call per object, since a second would overwrite a medium still to be released.
    // A medium other than global memory is released here, because filled_ stays false and the
    // destructor then passes it by.
    bool Get(IDataObject* Data, CLIPFORMAT Format) {
        FORMATETC format{Format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        filled_ = SUCCEEDED(Data->GetData(&format, &medium_)) && medium_.tymed == TYMED_HGLOBAL;
        if (!filled_ && medium_.tymed != TYMED_NULL)
            ReleaseStgMedium(&medium_);
        return filled_ && medium_.hGlobal != nullptr;
    }
    HGLOBAL Global() const { return medium_.hGlobal; }

private:
    STGMEDIUM medium_{};
    bool filled_ = false;
};

// The global memory locked for as long as this lives.
class TLockedGlobal {
public:
    explicit TLockedGlobal(HGLOBAL Memory) : memory_(Memory), data_(GlobalLock(Memory)), size_(GlobalSize(Memory)) {}
    ~TLockedGlobal() {
        if (data_)
            GlobalUnlock(memory_);
    }
    TLockedGlobal(const TLockedGlobal&) = delete;
    TLockedGlobal& operator=(const TLockedGlobal&) = delete;
    const BYTE* Data() const { return static_cast<const BYTE*>(data_); }
    // 0 when the lock failed, so a caller's size check also keeps it away from a null Data().
    SIZE_T Size() const { return data_ ? size_ : 0; }

private:
    HGLOBAL memory_;
    void* data_;
    SIZE_T size_;
};

std::vector<std::wstring> PathsOfDrop(HGLOBAL Memory) {
    std::vector<std::wstring> paths;
    const HDROP drop = static_cast<HDROP>(Memory);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length leaves out the terminating null; the second call gets length + 1 and writes
        // that null over the string's own terminator.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length, L'\0');
        if (length > 0 && DragQueryFileW(drop, i, path.data(), length + 1) == length)
            paths.push_back(std::move(path));
    }
    return paths;
}

// CIDA: the count, then count + 1 offsets from the start of the block: the parent folder's ID
// list, then each item's ID list relative to it. Offsets beyond the block are not followed.
std::vector<std::wstring> PathsOfIdList(HGLOBAL Memory) {
    std::vector<std::wstring> paths;
    const TLockedGlobal block(Memory);
    if (block.Size() < sizeof(CIDA))
        return paths;
    const auto* cida = reinterpret_cast<const CIDA*>(block.Data());
    const SIZE_T count = cida->cidl;
    // The count field and count + 1 offsets make count + 2 numbers: two items need 4 * 4 = 16
    // bytes.
    if ((count + 2) * sizeof(UINT) > block.Size())
        return paths;
    // An ID list begins with a two-byte size, which must lie within the block: in a block of 100
    // bytes offset 98 is followed and 99 gives null. A null parent ends the search, a null child
    // is skipped.
    auto idListAt = [&](SIZE_T Index) -> PCIDLIST_RELATIVE {
        const UINT offset = cida->aoffset[Index];
        return offset + sizeof(USHORT) <= block.Size() ? reinterpret_cast<PCIDLIST_RELATIVE>(block.Data() + offset)
                                                        : nullptr;
    };
    const auto parent = reinterpret_cast<PCIDLIST_ABSOLUTE>(idListAt(0));
    if (!parent)
        return paths;
    for (SIZE_T i = 1; i <= count; ++i) {
        const PCIDLIST_RELATIVE child = idListAt(i);
        if (!child)
            continue;
        const TItemIdList full(ILCombine(parent, reinterpret_cast<PCUIDLIST_RELATIVE>(child)));
        wchar_t path[MAX_PATH + 1] = {};
        if (full.Valid() && SHGetPathFromIDListW(full.Get(), path) && path[0] != L'\0')
            paths.emplace_back(path);
    }
    return paths;
}

} // namespace

std::vector<std::wstring> DataObjectPaths(IDataObject* Data) {
    if (!Data)
        return {};
    TMedium drop;
    if (drop.Get(Data, CF_HDROP))
        return PathsOfDrop(drop.Global());
    TMedium idList;
    const CLIPFORMAT idListFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_SHELLIDLIST));
    if (idListFormat != 0 && idList.Get(Data, idListFormat))
        return PathsOfIdList(idList.Global());
    return {};
}
