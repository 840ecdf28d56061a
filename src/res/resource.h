// Resource identifiers of the program, shared by Veskar.rc and the code.
#pragma once

// The version numbers, from the project's one version in CMakeLists.txt.
#include "VeskarVersion.h"

// The manifest of an executable always has resource id 1 of type 24.
#define IDR_MANIFEST 1
