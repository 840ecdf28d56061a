// Selections as Explorer hands them to its extensions: a data object for selected items.
#pragma once

#include <objbase.h>
#include <objidl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ComPtr.h"

// COM's single-threaded apartment on the calling thread, Explorer's model, for a scope.
class TComApartment {
public:
    TComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~TComApartment() { CoUninitialize(); }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;
};

// Path with backslashes, as the shell hands paths over.
inline std::wstring Native(const std::filesystem::path& Path) {
    return std::filesystem::path(Path).make_preferred().wstring();
}

// The folder's own data object for the items Names of FolderPath, in that order (Explorer's view
// order), as the shell folder makes it for Explorer (GetUIObjectOf). Empty when an item cannot
// be parsed.
TComPtr<IDataObject> SelectionDataObject(const std::wstring& FolderPath, const std::vector<std::wstring>& Names);

// A data object that offers only CF_HDROP with Paths, whatever they name (devices, missing
// files): what a selection that the shell's folder would not make looks like to an extension.
TComPtr<IDataObject> DropDataObject(const std::vector<std::wstring>& Paths);
