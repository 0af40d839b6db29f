# Locates liblzo2 and provides the interface target `lzo2`: Debian's
# liblzo2-dev natively; for the mingw flavours the static library that
# scripts/build-lzo-mingw.sh builds under build/deps/lzo-<triplet> (the
# toolchain file names it; -DKELVAROS_LZO_ROOT=<prefix> overrides).
include(${CMAKE_CURRENT_LIST_DIR}/Prebuilt.cmake)
kelvaros_prebuilt(lzo2 LZO "LZO 2" lzo/lzo1x.h liblzo2.a lzo2)
