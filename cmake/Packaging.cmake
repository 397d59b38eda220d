# What is installed, and the two Debian packages cpack makes of it:
# `kestrix` (the program) and `kestrix-tape-standin` (the stand-in Tape
# program, for trying kestrix out), each with its manual page, copyright
# and changelog, as Debian's policy asks.
include(GNUInstallDirs)

# Manual pages and the changelog are installed compressed, without a time
# stamp in the gzip header, so that the package is the same on every build.
# The manual pages' title line takes this project's version.
set(compressed_dir ${CMAKE_BINARY_DIR}/compressed)
set(compressed_files)
foreach(source man/kestrix.1 man/Tape.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${compressed_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
    COMMAND sed "1s/^\\(\\.TH .* \"kestrix \\)[^\"]*\"/\\1${PROJECT_VERSION}\"/"
            ${PROJECT_SOURCE_DIR}/${source} > ${compressed_dir}/${name}
    COMMAND gzip -9nf ${compressed_dir}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND compressed_files ${compressed_dir}/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_files})

function(install_package_files component package program page)
  install(TARGETS ${program} RUNTIME
    DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(FILES ${compressed_dir}/${page}.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
                ${compressed_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component})
endfunction()
install_package_files(program kestrix kestrix kestrix.1)
# The SQLite schema for a shelf of tapes' /C catalogues.
install(FILES ${PROJECT_SOURCE_DIR}/share/catalogue.sql
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/kestrix COMPONENT program)
install_package_files(standin kestrix-tape-standin Tape Tape.1)

set(CPACK_PACKAGE_VENDOR "Kestrix developers")
set(CPACK_PACKAGE_CONTACT "Kestrix developers <kestrix@users.noreply.github.com>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program standin)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageChecks.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageDepends.cmake)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kestrix)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS kestrix-tape-standin)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "catalogue a backup tape into delimited files
Kestrix runs the backup software's Tape program for each volume of a tape,
reads the fixed-column listing it writes, and writes one record per file and
one per volume into delimited catalogue files.")

set(CPACK_DEBIAN_STANDIN_PACKAGE_NAME kestrix-tape-standin)
set(CPACK_DEBIAN_STANDIN_PACKAGE_ENHANCES kestrix)
set(CPACK_DEBIAN_STANDIN_DESCRIPTION
  "stand-in Tape program reading tape images and captured listings
A Tape program that reads the tape in the drive from a tape image, a plain
text file, or from a directory of the listings a real drive once wrote, and
lists its volumes the way the backup software does, so that kestrix can be
tried out and tested without a tape drive, and tapes that can no longer be
read can still be catalogued from their listings. It can also make a tape
image from directories of files.")

include(CPack)
