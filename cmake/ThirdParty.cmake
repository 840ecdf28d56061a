# The libraries made for the field that Veskar uses, taken from where the distribution installs
# them (tools/install-deps.sh names the packages); nothing of theirs is kept in this repository.
#
#   veskar_gcrypt  libgcrypt and libgpg-error: static MinGW builds for the programs, the system's
#                  shared library on the host
#   veskar_blake3  the official BLAKE3 C code with its SIMD paths and run-time dispatch
#   veskar_xxhash  xxHash, header only (used inline)

# libgcrypt -----------------------------------------------------------------------------------
find_path(VESKAR_GCRYPT_INCLUDE gcrypt.h)
if(WIN32 AND NOT MSVC)
  # The static archives; the import libraries beside them would make the program need DLLs.
  find_library(VESKAR_GCRYPT_LIB NAMES libgcrypt.a)
  find_library(VESKAR_GPG_ERROR_LIB NAMES libgpg-error.a)
else()
  find_library(VESKAR_GCRYPT_LIB NAMES gcrypt)
  find_library(VESKAR_GPG_ERROR_LIB NAMES gpg-error)
endif()
if(VESKAR_GCRYPT_INCLUDE AND VESKAR_GCRYPT_LIB AND VESKAR_GPG_ERROR_LIB)
  add_library(veskar_gcrypt INTERFACE)
  target_include_directories(veskar_gcrypt SYSTEM INTERFACE ${VESKAR_GCRYPT_INCLUDE})
  target_link_libraries(veskar_gcrypt INTERFACE ${VESKAR_GCRYPT_LIB} ${VESKAR_GPG_ERROR_LIB})
  if(WIN32)
    # libgpg-error's streams and locks use these.
    target_link_libraries(veskar_gcrypt INTERFACE ws2_32)
  endif()
else()
  message(FATAL_ERROR "libgcrypt not found (Debian: libgcrypt20-dev, libgcrypt-mingw-w64-dev, "
                      "libgpg-error-mingw-w64-dev; tools/install-deps.sh installs them)")
endif()

# BLAKE3 ----------------------------------------------------------------------------------------
file(GLOB _veskar_blake3_dirs LIST_DIRECTORIES true /usr/share/cargo/registry/blake3-*/c)
list(SORT _veskar_blake3_dirs)
list(REVERSE _veskar_blake3_dirs)
list(GET _veskar_blake3_dirs 0 _veskar_blake3_default)
set(VESKAR_BLAKE3_DIR "${_veskar_blake3_default}" CACHE PATH "The official BLAKE3 C code")
if(NOT EXISTS "${VESKAR_BLAKE3_DIR}/blake3.h")
  message(FATAL_ERROR "BLAKE3's C code not found (Debian: librust-blake3-dev)")
endif()

set(_b3 ${VESKAR_BLAKE3_DIR})
add_library(veskar_blake3 STATIC ${_b3}/blake3.c ${_b3}/blake3_dispatch.c ${_b3}/blake3_portable.c)
target_include_directories(veskar_blake3 SYSTEM PUBLIC ${_b3})
if(MSVC)
  # The intrinsics files build without architecture flags under MSVC.
  target_sources(veskar_blake3 PRIVATE ${_b3}/blake3_sse2.c ${_b3}/blake3_sse41.c ${_b3}/blake3_avx2.c
                                       ${_b3}/blake3_avx512.c)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # 64-bit: the hand-written assembly, in the calling convention of the target.
  enable_language(ASM)
  if(WIN32)
    set(_flavour windows_gnu)
  else()
    set(_flavour unix)
  endif()
  foreach(_simd sse2 sse41 avx2 avx512)
    target_sources(veskar_blake3 PRIVATE ${_b3}/blake3_${_simd}_x86-64_${_flavour}.S)
  endforeach()
else()
  # 32-bit x86 has no assembly: the intrinsics files, each built for its own instruction set
  # (the dispatcher only calls one when the processor has it).
  set(_b3_simd
      blake3_sse2.c "-msse2" blake3_sse41.c "-msse4.1" blake3_avx2.c "-mavx2"
      blake3_avx512.c "-mavx512f -mavx512vl")
  while(_b3_simd)
    list(POP_FRONT _b3_simd _file _flags)
    target_sources(veskar_blake3 PRIVATE ${_b3}/${_file})
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    set_source_files_properties(${_b3}/${_file} PROPERTIES COMPILE_OPTIONS "${_flags}")
  endwhile()
endif()
# Their code, their warnings: the project's strict flags are not applied to it.
set_target_properties(veskar_blake3 PROPERTIES C_STANDARD 99 COMPILE_OPTIONS "")
target_compile_options(veskar_blake3 PRIVATE $<$<NOT:$<C_COMPILER_ID:MSVC>>:-w>)

# xxHash ----------------------------------------------------------------------------------------
find_path(VESKAR_XXHASH_INCLUDE xxhash.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT VESKAR_XXHASH_INCLUDE)
  message(FATAL_ERROR "xxhash.h not found (Debian: libxxhash-dev)")
endif()
# The header is portable and used inline; the cross builds reach it through a one-line
# forwarding header so that the host's other headers never come onto their include path.
set(VESKAR_XXHASH_HEADER ${VESKAR_XXHASH_INCLUDE}/xxhash.h)
file(WRITE ${VESKAR_GENERATED_DIR}/xxhash/veskar_xxhash.h
     "#pragma once\n#define XXH_INLINE_ALL\n#include \"${VESKAR_XXHASH_HEADER}\"\n")
add_library(veskar_xxhash INTERFACE)
target_include_directories(veskar_xxhash INTERFACE ${VESKAR_GENERATED_DIR}/xxhash)
