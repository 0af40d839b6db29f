# kelvaros_prebuilt(TARGET STEM LABEL HEADER LIBRARY...): the interface
# target TARGET for a library that Debian's -dev package gives natively and
# that a script of ours builds for the mingw flavours under build/deps
# (scripts/mingw-deps.sh). The toolchain file names that prefix in
# KELVAROS_<STEM>_DEFAULT_ROOT; -DKELVAROS_<STEM>_ROOT=<prefix> overrides.
# The header and library found are <STEM>_INCLUDE_DIR and <STEM>_LIBRARY.
function(kelvaros_prebuilt target stem label header)
  set(KELVAROS_${stem}_ROOT "${KELVAROS_${stem}_DEFAULT_ROOT}" CACHE PATH
      "Prefix of a built ${label} (include/, lib/)")
  set(root "${KELVAROS_${stem}_ROOT}")
  if(root)
    # The prefix lies outside the cross sysroot: search it as given.
    find_path(${stem}_INCLUDE_DIR ${header} PATHS ${root}/include
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_library(${stem}_LIBRARY NAMES ${ARGN} PATHS ${root}/lib
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  else()
    find_path(${stem}_INCLUDE_DIR ${header})
    find_library(${stem}_LIBRARY NAMES ${ARGN})
  endif()
  if(NOT ${stem}_INCLUDE_DIR OR NOT ${stem}_LIBRARY)
    message(FATAL_ERROR "${label} not found: run scripts/install-deps.sh"
                        " (it builds ${label} for mingw; or set KELVAROS_${stem}_ROOT)")
  endif()
  message(STATUS "${label}: ${${stem}_LIBRARY}")
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${${stem}_INCLUDE_DIR})
  target_link_libraries(${target} INTERFACE ${${stem}_LIBRARY})
endfunction()
