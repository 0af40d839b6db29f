# Cross toolchain: i686-w64-mingw32. Used by build/win32.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KELVAROS_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
