# Run by cpack after it has made the Debian packages: each must name the
# libraries its programs link in Depends. A package without them would
# install anywhere and then fail to start, so none is left behind.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  execute_process(COMMAND dpkg-deb --field ${package} Depends
    OUTPUT_VARIABLE depends RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT depends MATCHES "libc6")
    file(REMOVE ${package})
    message(FATAL_ERROR "${package} was made without its dependencies, "
      "and removed: they are computed with dpkg-shlibdeps "
      "(dpkg-dev) and file. Install both (scripts/install-deps package does) "
      "and run cpack again.")
  endif()
endforeach()
