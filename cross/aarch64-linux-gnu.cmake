# CMake toolchain for 64-bit ARM Linux (Debian's arm64) with Debian's cross compiler (g++-aarch64-linux-gnu)
# against a Debian arm64 root file system as the sysroot: LUMIVANE_SYSROOT, or the environment variable of
# that name (scripts/ci/check-arm64.sh keeps one in /var/cache/lumivane-arm64). Headers, libraries, CMake
# packages and pkg-config files come from the sysroot alone, never from the build machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(DEFINED ENV{LUMIVANE_SYSROOT} AND NOT LUMIVANE_SYSROOT)
  set(LUMIVANE_SYSROOT $ENV{LUMIVANE_SYSROOT})
endif()
if(NOT LUMIVANE_SYSROOT)
  message(FATAL_ERROR "set LUMIVANE_SYSROOT to a Debian arm64 root file system")
endif()
set(LUMIVANE_SYSROOT "${LUMIVANE_SYSROOT}" CACHE PATH "The Debian arm64 root file system built against")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMIVANE_SYSROOT)
set(CMAKE_SYSROOT ${LUMIVANE_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${LUMIVANE_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's cross compiler searches its own C and C++ libraries (the build machine's release's, in
# /usr/aarch64-linux-gnu) before the sysroot's. The sysroot's libraries need the sysroot's newer C library,
# and its static GoogleTest the newer C++ runtime of the compiler it was built with, so the sysroot's
# library folders come first, that compiler's (libstdc++-N-dev) before them.
file(GLOB sysroot_compilers LIST_DIRECTORIES true "${LUMIVANE_SYSROOT}/usr/lib/gcc/aarch64-linux-gnu/*")
list(SORT sysroot_compilers COMPARE NATURAL ORDER DESCENDING)
set(sysroot_libraries "")
foreach(folder IN LISTS sysroot_compilers)
  if(EXISTS ${folder}/libstdc++.so)
    set(sysroot_libraries "-L${folder}")
    break()
  endif()
endforeach()
string(APPEND sysroot_libraries " -L${LUMIVANE_SYSROOT}/usr/lib/aarch64-linux-gnu -L${LUMIVANE_SYSROOT}/lib/aarch64-linux-gnu")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${sysroot_libraries}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${sysroot_libraries}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${sysroot_libraries}")

# pkg-config reads the sysroot's .pc files alone and prefixes the paths they give with it.
set(ENV{PKG_CONFIG_LIBDIR}
    "${LUMIVANE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${LUMIVANE_SYSROOT}/usr/share/pkgconfig:${LUMIVANE_SYSROOT}/usr/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${LUMIVANE_SYSROOT})

# The test programs cannot run here: GoogleTest's tests are listed where they run, when ctest starts.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
