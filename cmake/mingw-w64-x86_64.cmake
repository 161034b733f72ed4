# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model).
#   cmake -G Ninja -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Test programs run under Wine through scripts/wine-run.sh, which ctest uses as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QYX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QYX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QYX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QYX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QYX_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QYX_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot (and QYX_THIRDPARTY_DIR, named by full
# path); programs such as nasm or python are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${QYX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(QYX_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QYX_WINE_RUN})
