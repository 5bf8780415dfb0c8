# Cross-building the Windows program with Debian's mingw-w64 against the Qt that
# `scripts/windows.sh deps` builds into its cache ($VANDREL_WIN_CACHE, default
# ~/.cache/vandrel-windows). Use: cmake -DCMAKE_TOOLCHAIN_FILE=dist/windows/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: the win32 one has no std::thread nor std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(DEFINED ENV{VANDREL_WIN_CACHE})
  set(VANDREL_WIN_PREFIX "$ENV{VANDREL_WIN_CACHE}/prefix")
else()
  set(VANDREL_WIN_PREFIX "$ENV{HOME}/.cache/vandrel-windows/prefix")
endif()

# Libraries and headers only from mingw-w64 and our prefix, never the build machine's; programs
# (moc, rcc, uic are Linux ones in prefix/qt/bin) from anywhere.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${VANDREL_WIN_PREFIX}/qt" "${VANDREL_WIN_PREFIX}")
set(CMAKE_PREFIX_PATH "${VANDREL_WIN_PREFIX}/qt")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and helper programs built for Windows run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
