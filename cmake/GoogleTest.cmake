# Test code (the test programs' own sources, and GoogleTest where it is built
# here) is compiled with -O1 in a release build: the code under test keeps
# the release's optimisation, and the tests' own files, which are most of
# the build's compile time, build in about two thirds of the time.
set(kelvaros_test_code_options $<$<CONFIG:Release>:-O1>)
function(kelvaros_test_code target)
  target_compile_options(${target} PRIVATE ${kelvaros_test_code_options})
endfunction()

# GoogleTest: the installed package natively; for the mingw flavours built
# from Debian's sources in /usr/src/googletest (googletest package). Either
# way the targets are GTest::gtest, GTest::gtest_main, GTest::gmock and
# GTest::gmock_main.
if(WIN32)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "/usr/src/googletest missing: run scripts/install-deps.sh")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Third-party code: build it with its own flags, not this project's
  # warning set, and only the parts a test links.
  get_directory_property(kelvaros_saved_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kelvaros_test_code_options}")
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kelvaros_saved_options}")
  # googletest's own CMake defines the GTest:: aliases; older ones did not.
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
