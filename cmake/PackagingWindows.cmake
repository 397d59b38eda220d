# What the Windows build installs, and the zip cpack makes of it
# (`cpack -G ZIP`: kestrix-<version>-win64.zip): both programs, the README,
# the licence and the manual pages as plain text, all in one folder.

# The manual pages as text, formatted on the build machine, with the line
# ends Windows's editors expect.
set(text_pages)
foreach(page kestrix Tape)
  set(text ${CMAKE_BINARY_DIR}/pages/${page}.txt)
  add_custom_command(
    OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/pages
    COMMAND sh -c "GROFF_NO_SGR=1 groff -t -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' >\"$2\""
            sh ${PROJECT_SOURCE_DIR}/man/${page}.1 ${text}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND text_pages ${text})
endforeach()
add_custom_target(text_pages ALL DEPENDS ${text_pages})

install(TARGETS kestrix Tape RUNTIME DESTINATION .)
install(FILES ${text_pages} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()

set(CPACK_PACKAGE_VENDOR "Kestrix developers")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME kestrix-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
