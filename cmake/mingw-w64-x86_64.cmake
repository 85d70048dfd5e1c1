# Cross-building for 64-bit Windows with Debian's MinGW-w64 (POSIX threads).
# Qt 6 and libjpeg-turbo for Windows come from MOZAIKA_WINDOWS_PREFIX (an
# environment or cache variable).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The scripts decide where it is (scripts/lib.sh, mozaika_windows_prefix).
if(NOT MOZAIKA_WINDOWS_PREFIX AND DEFINED ENV{MOZAIKA_WINDOWS_PREFIX})
  set(MOZAIKA_WINDOWS_PREFIX "$ENV{MOZAIKA_WINDOWS_PREFIX}")
endif()
if(NOT MOZAIKA_WINDOWS_PREFIX)
  message(FATAL_ERROR "MOZAIKA_WINDOWS_PREFIX names no Qt 6 for Windows; build with scripts/windows, or set it "
                      "(README, \"Windows\")")
endif()
set(MOZAIKA_WINDOWS_PREFIX "${MOZAIKA_WINDOWS_PREFIX}" CACHE PATH "Qt 6 and libjpeg-turbo built for Windows")
# Try-compiles see it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MOZAIKA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${MOZAIKA_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's build tools (moc, rcc) run from the machine's own Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "")
if(NOT CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /usr/lib/x86_64-linux-gnu/cmake)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "" FORCE)
endif()

# Tests run under Wine, in a prefix of their own (scripts/windows sets it up).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
