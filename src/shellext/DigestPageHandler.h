// The property-sheet handler Explorer creates for the selected files: IShellExtInit takes the
// selection's paths (no file is read there), IShellPropSheetExt adds the "校验值" page.
#pragma once

#include <windows.h>

// Creates a handler and answers Iid of it (E_NOINTERFACE, E_OUTOFMEMORY).
HRESULT CreateDigestPageHandler(REFIID Iid, void** Object);
