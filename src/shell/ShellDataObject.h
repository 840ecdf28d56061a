// The paths a shell data object carries: what Explorer hands a verb's drop target and a
// property-sheet handler for the selected items.
#pragma once

#include <objidl.h>

#include <string>
#include <vector>

// The file system paths of the items, in the data object's order: from CF_HDROP when the object
// offers it, else from its shell ID list ("Shell IDList Array"), where items without a file system
// path are left out. Empty when the object offers neither or Data is null. Never throws for what
// the data object answers; reads no file.
std::vector<std::wstring> DataObjectPaths(IDataObject* Data);
