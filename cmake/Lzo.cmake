# Locates liblzo2: Debian's liblzo2-dev natively; for the mingw flavours the
# static library that scripts/build-lzo-mingw.sh builds under
# build/deps/lzo-<triplet> (pass KELVAROS_LZO_ROOT).
set(KELVAROS_LZO_ROOT "" CACHE PATH "Prefix of a built LZO 2 (include/, lib/)")
if(KELVAROS_LZO_ROOT)
  find_path(LZO_INCLUDE_DIR lzo/lzo1x.h PATHS ${KELVAROS_LZO_ROOT}/include NO_DEFAULT_PATH)
  find_library(LZO_LIBRARY NAMES liblzo2.a lzo2 PATHS ${KELVAROS_LZO_ROOT}/lib NO_DEFAULT_PATH)
else()
  find_path(LZO_INCLUDE_DIR lzo/lzo1x.h)
  find_library(LZO_LIBRARY NAMES lzo2)
endif()
if(NOT LZO_INCLUDE_DIR OR NOT LZO_LIBRARY)
  message(FATAL_ERROR "LZO 2 not found: run scripts/install-deps.sh (and set KELVAROS_LZO_ROOT for mingw builds)")
endif()
add_library(lzo2 INTERFACE)
target_include_directories(lzo2 INTERFACE ${LZO_INCLUDE_DIR})
target_link_libraries(lzo2 INTERFACE ${LZO_LIBRARY})
