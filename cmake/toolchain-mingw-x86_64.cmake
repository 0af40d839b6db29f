# Cross toolchain: x86_64-w64-mingw32. Used by build/win64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KELVAROS_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
