# Shared by the two mingw toolchain files, which set KELVAROS_MINGW_TRIPLET
# and CMAKE_SYSTEM_PROCESSOR first. posix-threads variant: std::thread and
# GoogleTest's threads work with it.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${KELVAROS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVAROS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${KELVAROS_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVAROS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# LZO built by scripts/build-lzo-mingw.sh, unless -DKELVAROS_LZO_ROOT says otherwise.
set(KELVAROS_LZO_DEFAULT_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build/deps/lzo-${KELVAROS_MINGW_TRIPLET})
# libsodium built by scripts/build-sodium-mingw.sh, unless -DKELVAROS_SODIUM_ROOT says otherwise.
set(KELVAROS_SODIUM_DEFAULT_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build/deps/libsodium-${KELVAROS_MINGW_TRIPLET})
