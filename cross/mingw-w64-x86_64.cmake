# CMake toolchain for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, whose std::thread the
# tests use). LUMIVANE_WINDOWS_PREFIX names the folder the dependencies were installed in
# (scripts/windows-deps.sh); only it and the compiler's own folder are searched for libraries and headers.
# Nothing here runs what it builds: the tests name their own emulator (tests/windows/WindowsTests.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

# mingw-w64 10 has no __memcpy_chk and friends, which _FORTIFY_SOURCE (added by some builds) would call.
set(CMAKE_C_FLAGS_INIT "-Wp,-U_FORTIFY_SOURCE")
set(CMAKE_CXX_FLAGS_INIT "-Wp,-U_FORTIFY_SOURCE")
# Everything is linked in, the GCC runtime and winpthreads included: the programs import Windows' own DLLs
# only (see docs/windows.md for why).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(DEFINED ENV{LUMIVANE_WINDOWS_PREFIX} AND NOT LUMIVANE_WINDOWS_PREFIX)
  set(LUMIVANE_WINDOWS_PREFIX $ENV{LUMIVANE_WINDOWS_PREFIX})
endif()
set(LUMIVANE_WINDOWS_PREFIX "${LUMIVANE_WINDOWS_PREFIX}" CACHE PATH "Where the Windows dependencies are installed")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMIVANE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${LUMIVANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the dependencies' .pc files alone, never the build machine's, and reports what a static
# link needs (the Libs.private of each).
set(ENV{PKG_CONFIG_LIBDIR} "${LUMIVANE_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)
