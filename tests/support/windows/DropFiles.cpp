/*
 * Packs paths into the memory block that WM_DROPFILES carries, and sends or posts it to a window.
 * Releasing the block is left to the receiver.
 */
#include "support/windows/DropFiles.h"

#include <shlobj.h>

#include <cstring>
#include <stdexcept>

HDROP MakeDrop(const std::vector<std::wstring>& Paths) {
    std::wstring list;
    for (const auto& p : Paths) {
        list += p;
        list += L'\0';
    }
    // Each path ends in a zero and one more ends the list: "a", "b" takes five characters.
    list += L'\0';
    // An empty list is two zeros too: readers look one character past the first.
    if (Paths.empty())
        list += L'\0';
    const size_t listBytes = list.size() * sizeof(wchar_t);
    // GHND also zeroes the block, so the header fields not set below are 0.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + listBytes);
    auto* files = memory ? static_cast<DROPFILES*>(GlobalLock(memory)) : nullptr;
    if (!files)
        throw std::runtime_error("cannot allocate a drop");
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), list.data(), listBytes);
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

void SendDrop(HWND Window, const std::vector<std::wstring>& Paths) {
    // Returns once the window has handled the drop, whereas PostDrop only queues it.
    SendMessageW(Window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(Paths)), 0);
}

void PostDrop(HWND Window, const std::vector<std::wstring>& Paths) {
    PostMessageW(Window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(Paths)), 0);
}
