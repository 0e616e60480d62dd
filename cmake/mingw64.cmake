# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# TARNEX_WIN_PREFIX: where scripts/windows-deps installed the Windows
# libraries (default .cache/windows/prefix in the source tree).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT TARNEX_WIN_PREFIX)
  get_filename_component(TARNEX_WIN_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.cache/windows/prefix" ABSOLUTE)
endif()
set(TARNEX_WIN_PREFIX "${TARNEX_WIN_PREFIX}" CACHE PATH "Windows libraries built by scripts/windows-deps")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNEX_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${TARNEX_WIN_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees the Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "${TARNEX_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The prefix's headers are where the system's own are on Linux (some
# libraries' pkg-config files name only their own subfolder).
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${TARNEX_WIN_PREFIX}/include")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${TARNEX_WIN_PREFIX}/include")
