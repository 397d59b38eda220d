# Read by cpack before it makes each package. A Debian package's Depends
# come from dpkg-shlibdeps (dpkg-dev), which needs `file` to find the
# programs; without it cpack would write packages that depend on nothing.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool dpkg-shlibdeps file)
    find_program(found_${tool} ${tool})
    if(NOT found_${tool})
      message(FATAL_ERROR "${tool} is not installed: the packages' dependencies "
        "cannot be computed without it. Install dpkg-dev and file "
        "(scripts/install-deps package does).")
    endif()
  endforeach()
endif()
