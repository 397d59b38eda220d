# The program's layers, one static library each (kestrix_<layer>, from
# src/<layer>), and the interface target that carries the warning flags.
#
# A layer links the layers below it that it may include, and sees of src/
# only their headers and its own: each layer's headers are reached through
# a directory of the build tree that holds a link to src/<layer> alone, so
# an #include of a layer it does not link (one above it, or beside it)
# fails to compile.

# The warnings the project's own code is held to, linked privately by each
# of its targets; GoogleTest's sources and the system's headers are not.
add_library(kestrix_warnings INTERFACE)
target_compile_options(kestrix_warnings INTERFACE -Wall -Wextra)
if(KESTRIX_WERROR)
  target_compile_options(kestrix_warnings INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports string assignments as overlapping copies when inlined
  # at -O2 (GCC bug 105651); the warning is wrong there.
  target_compile_options(kestrix_warnings INTERFACE -Wno-restrict)
endif()

# kestrix_layer(<layer> [BELOW <layer>...] SOURCES <file>...
#               [POSIX <file>...] [WINDOWS <file>...])
# Adds kestrix_<layer> from the files named (relative to src/<layer>; the
# POSIX or the Windows twins as the build's system is), linking the layers
# named after BELOW, whose headers its own headers may include too.
function(kestrix_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BELOW;SOURCES;POSIX;WINDOWS")
  set(sources ${arg_SOURCES})
  if(WIN32)
    list(APPEND sources ${arg_WINDOWS})
  else()
    list(APPEND sources ${arg_POSIX})
  endif()
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/src/${layer}/)
  add_library(kestrix_${layer} STATIC ${sources})

  set(headers ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${headers})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${headers}/${layer} SYMBOLIC)
  target_include_directories(kestrix_${layer} PUBLIC ${headers})

  set(below ${arg_BELOW})
  list(TRANSFORM below PREPEND kestrix_)
  target_link_libraries(kestrix_${layer} PUBLIC ${below} PRIVATE kestrix_warnings)
endfunction()
