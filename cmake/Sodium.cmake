# Locates libsodium and provides the interface target `sodium`: Debian's
# libsodium-dev natively; for the mingw flavours the static library that
# scripts/build-sodium-mingw.sh builds under build/deps/libsodium-<triplet>
# (the toolchain file names it; -DKELVAROS_SODIUM_ROOT=<prefix> overrides).
# transforms/ links it; the joiner program gets it through transforms/.
if(TARGET sodium)
  return()
endif()
set(KELVAROS_SODIUM_ROOT "${KELVAROS_SODIUM_DEFAULT_ROOT}" CACHE PATH
    "Prefix of a built libsodium (include/, lib/)")
if(KELVAROS_SODIUM_ROOT)
  # The prefix lies outside the cross sysroot: search it as given.
  find_path(SODIUM_INCLUDE_DIR sodium.h PATHS ${KELVAROS_SODIUM_ROOT}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(SODIUM_LIBRARY NAMES libsodium.a sodium PATHS ${KELVAROS_SODIUM_ROOT}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
  find_path(SODIUM_INCLUDE_DIR sodium.h)
  find_library(SODIUM_LIBRARY NAMES sodium)
endif()
if(NOT SODIUM_INCLUDE_DIR OR NOT SODIUM_LIBRARY)
  message(FATAL_ERROR "libsodium not found: run scripts/install-deps.sh"
                      " (it builds libsodium for mingw; or set KELVAROS_SODIUM_ROOT)")
endif()
message(STATUS "libsodium: ${SODIUM_LIBRARY}")
add_library(sodium INTERFACE)
target_include_directories(sodium INTERFACE ${SODIUM_INCLUDE_DIR})
target_link_libraries(sodium INTERFACE ${SODIUM_LIBRARY})
if(WIN32)
  # The static library: no dllimport in its header. Its random source
  # (RtlGenRandom) lives in advapi32.
  target_compile_definitions(sodium INTERFACE SODIUM_STATIC)
  target_link_libraries(sodium INTERFACE advapi32)
endif()
