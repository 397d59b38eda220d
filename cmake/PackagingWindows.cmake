# What the Windows build installs, and the zip cpack makes of it
# (`cpack -G ZIP`: kestrix-<version>-win64.zip): both programs, a README
# for Windows users, the licence, the manual pages as plain text, the
# sample tape and the database schema, all in one folder, every text file
# with the line ends Windows's editors expect.

# The manual pages as text, formatted on the build machine for Windows (the
# register windows picks the pages' text for this system), with the line
# ends Windows's editors expect.
set(text_pages)
foreach(page kestrix Tape)
  set(text ${CMAKE_BINARY_DIR}/pages/${page}.txt)
  add_custom_command(
    OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/pages
    COMMAND sh -c "GROFF_NO_SGR=1 groff -t -man -rwindows=1 -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' >\"$2\""
            sh ${PROJECT_SOURCE_DIR}/man/${page}.1 ${text}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND text_pages ${text})
endforeach()
add_custom_target(text_pages ALL DEPENDS ${text_pages})

# The other text files with CR LF line ends (configure_file would replace
# an @NAME@ or a #cmakedefine line in them; none has one).
set(zip_texts ${CMAKE_BINARY_DIR}/zip-texts)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in
  ${zip_texts}/README.txt @ONLY NEWLINE_STYLE CRLF)
foreach(source sample/SAMPLE.TAP share/catalogue.sql LICENSE)
  get_filename_component(name ${source} NAME)
  if(name STREQUAL "LICENSE")
    set(name LICENSE.txt)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/${source} ${zip_texts}/${name}
    @ONLY NEWLINE_STYLE CRLF)
endforeach()

install(TARGETS kestrix Tape RUNTIME DESTINATION .)
install(FILES ${text_pages} ${zip_texts}/README.txt ${zip_texts}/SAMPLE.TAP
  ${zip_texts}/catalogue.sql ${zip_texts}/LICENSE.txt DESTINATION .)

set(CPACK_PACKAGE_VENDOR "Kestrix developers")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME kestrix-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
