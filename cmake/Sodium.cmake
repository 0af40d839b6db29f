# Locates libsodium and provides the interface target `sodium`: Debian's
# libsodium-dev natively; for the mingw flavours the static library that
# scripts/build-sodium-mingw.sh builds under build/deps/libsodium-<triplet>
# (the toolchain file names it; -DKELVAROS_SODIUM_ROOT=<prefix> overrides).
# transforms/ links it; the joiner program gets it through transforms/.
if(TARGET sodium)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Prebuilt.cmake)
kelvaros_prebuilt(sodium SODIUM libsodium sodium.h libsodium.a sodium)
if(WIN32)
  # The static library: no dllimport in its header. Its random source
  # (RtlGenRandom) lives in advapi32.
  target_compile_definitions(sodium INTERFACE SODIUM_STATIC)
  target_link_libraries(sodium INTERFACE advapi32)
endif()
