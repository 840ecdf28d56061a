// The program's operator new and delete, replaced by malloc and free with a hook before each
// allocation: a benchmark counts what the program asks for, a test makes an allocation fail
// (std::bad_alloc, or null from the nothrow forms) as when memory runs out in the middle of
// whatever the program does. Built only into the programs whose CMakeLists.txt names this file.
#pragma once

#include <cstddef>

// Called before each allocation, on the allocating thread, with its size; false makes it fail.
using TAllocationHook = bool (*)(std::size_t Size);

// Hook is called from now on (null: none is).
void SetAllocationHook(TAllocationHook Hook);
