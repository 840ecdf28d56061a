// Resource identifiers of the program, shared by Veskar.rc and the code.
#pragma once

#define VESKAR_VERSION_MAJOR 1
#define VESKAR_VERSION_MINOR 4
#define VESKAR_VERSION_PATCH 2
#define VESKAR_VERSION_BUILD 0
#define VESKAR_VERSION_TEXT "1.4.2.0"

// The manifest of an executable always has resource id 1 of type 24.
#define IDR_MANIFEST 1
