# SPDX-License-Identifier: MIT
# The man page, with project()'s version, and the Debian package.
configure_file(doc/merivast.1 ${CMAKE_BINARY_DIR}/merivast.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/merivast.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# In place of the source README, the page for users (packaging/user-page.sh,
# made from the README's shared sections), with the users' pages under doc/
# (packaging/user-pages), not the builders'.
set(merivast_user_page ${CMAKE_BINARY_DIR}/packaging/README.md)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/user-page.sh deb
                OUTPUT_FILE ${merivast_user_page} RESULT_VARIABLE user_page_status)
if(NOT user_page_status EQUAL 0)
  message(FATAL_ERROR "packaging/user-page.sh failed: ${user_page_status}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md packaging/user-page.md
             packaging/user-page.sh packaging/user-pages)
install(FILES ${merivast_user_page} packaging/copyright packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(STRINGS packaging/user-pages merivast_user_pages)
list(TRANSFORM merivast_user_pages PREPEND doc/)
install(FILES ${merivast_user_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

# Older CPack ignores CPACK_PRE_BUILD_SCRIPTS and would package the man page
# and changelog uncompressed, which Debian refuses: no package there.
if(CMAKE_VERSION VERSION_LESS 3.19)
  set(MERIVAST_PACKAGE OFF)
  message(STATUS "Debian package and dist target not offered: they need CMake 3.19")
  return()
endif()
set(MERIVAST_PACKAGE ON)

set(CPACK_PACKAGE_NAME merivast)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The MERIVAST developers <maintainers@users.noreply.c-seed-5cff14d2.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename a file so that its name carries today's date")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "merivast renames one file to the first four characters of its name, the
month and the day, with the years since 1900 as the extension: REPORT.TXT
on 15 March 1987 becomes REPO0315.87. It never overwrites a file, keeps the
file in its directory, writes an empty line, its banner and one result
line (without an argument, its six-line usage screen), and exits 0 or 1.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb-staging.cmake)
set(CPACK_MERIVAST_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

# Release files: cmake --build build --target dist
add_custom_target(dist
  COMMAND ${PROJECT_SOURCE_DIR}/tools/dist ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/dist
  DEPENDS merivast
  USES_TERMINAL)
if(TARGET merivast_com)
  add_dependencies(dist merivast_com)
endif()
