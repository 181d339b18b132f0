# Install rules and the Debian package: the program into bin/, its manual page into
# share/man/man1/; `cpack` (make package) turns the same install into a .deb.

include(GNUInstallDirs)

# The manual page is installed compressed, as man(1) reads it and Debian expects it; -n keeps the
# file name and time out of the .gz so that two builds of the same page give the same bytes.
set(KORVENT_MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/docs/korvent-reorg.1)
set(KORVENT_MANUAL_PAGE ${PROJECT_BINARY_DIR}/docs/korvent-reorg.1.gz)
find_program(KORVENT_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${KORVENT_MANUAL_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs
  COMMAND ${KORVENT_GZIP} -9 -n -c ${KORVENT_MANUAL_SOURCE} > ${KORVENT_MANUAL_PAGE}
  DEPENDS ${KORVENT_MANUAL_SOURCE}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(korvent-manual ALL DEPENDS ${KORVENT_MANUAL_PAGE})

install(TARGETS korvent-reorg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KORVENT_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. It installs under /usr, whatever CMAKE_INSTALL_PREFIX says for make install.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvent-reorg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "korvent-reorg maintainers <maintainers@users.noreply.c-seed-0ac35fc9.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reorganise the KORVENT.DIR dialing directory of a terminal program")
# The summary is the package's one-line synopsis; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "korvent-reorg opens the dialing directory file KORVENT.DIR (64 records of
128 bytes) in the current directory and offers three operations from a
full-screen menu: swap entries in a grid of the sixty names, print the
whole directory, and sort the entries by name with the blank entries last.
Every byte of the file is kept exactly as the terminal program expects.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# Runtime dependencies: worked out from the linked libraries when dpkg-shlibdeps (dpkg-dev) and
# file(1) are there, otherwise the libraries the program links, named by hand.
find_program(KORVENT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KORVENT_FILE file)
if(KORVENT_DPKG_SHLIBDEPS AND KORVENT_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libncursesw6 (>= 6), libtinfo6 (>= 6)")
endif()
# The print spool library is loaded only when a listing goes to the spool; without it the spool is
# simply no printer, so it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2")

include(CPack)
