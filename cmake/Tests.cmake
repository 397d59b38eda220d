# Whether the tests are built (kestrix_build_tests), from KESTRIX_TESTS and
# whether GoogleTest is there: Debian's library for a native build, its
# sources for a cross build, which builds its own in the build tree.
set(kestrix_build_tests OFF)
string(TOUPPER "${KESTRIX_TESTS}" tests_choice)
if(tests_choice STREQUAL "AUTO" OR tests_choice STREQUAL "")
  set(tests_required OFF)
elseif(KESTRIX_TESTS)
  set(tests_required ON)
else()
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(KESTRIX_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources, for a cross build")
  if(EXISTS ${KESTRIX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    set(kestrix_build_tests ON)
  endif()
  set(googletest_package "googletest (GoogleTest's sources)")
else()
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(kestrix_build_tests ON)
  endif()
  set(googletest_package "libgtest-dev")
endif()

if(NOT kestrix_build_tests)
  if(tests_required)
    message(FATAL_ERROR "The tests need GoogleTest, which was not found: "
      "install ${googletest_package} (scripts/install-deps test does), or "
      "configure with -DKESTRIX_TESTS=OFF to build the program alone.")
  endif()
  message(STATUS "GoogleTest not found: the tests are off "
    "(install ${googletest_package} to build them)")
endif()
