# Locates liblzo2 and provides the interface target `lzo2`: Debian's
# liblzo2-dev natively; for the mingw flavours the static library that
# scripts/build-lzo-mingw.sh builds under build/deps/lzo-<triplet> (the
# toolchain file names it; -DKELVAROS_LZO_ROOT=<prefix> overrides).
set(KELVAROS_LZO_ROOT "${KELVAROS_LZO_DEFAULT_ROOT}" CACHE PATH "Prefix of a built LZO 2 (include/, lib/)")
if(KELVAROS_LZO_ROOT)
  # The prefix lies outside the cross sysroot: search it as given.
  find_path(LZO_INCLUDE_DIR lzo/lzo1x.h PATHS ${KELVAROS_LZO_ROOT}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(LZO_LIBRARY NAMES liblzo2.a lzo2 PATHS ${KELVAROS_LZO_ROOT}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
  find_path(LZO_INCLUDE_DIR lzo/lzo1x.h)
  find_library(LZO_LIBRARY NAMES lzo2)
endif()
if(NOT LZO_INCLUDE_DIR OR NOT LZO_LIBRARY)
  message(FATAL_ERROR "LZO 2 not found: run scripts/install-deps.sh"
                      " (it builds LZO for mingw; or set KELVAROS_LZO_ROOT)")
endif()
message(STATUS "LZO: ${LZO_LIBRARY}")
add_library(lzo2 INTERFACE)
target_include_directories(lzo2 INTERFACE ${LZO_INCLUDE_DIR})
target_link_libraries(lzo2 INTERFACE ${LZO_LIBRARY})
