# Install rules and the Debian package: the program into bin/, its manual page into
# share/man/man1/, its copyright and change log into share/doc/korvent-reorg/; `cpack` (make
# package) turns the same install into a .deb.

include(GNUInstallDirs)

# The manual page and the change log are installed compressed, as man(1) reads them and Debian
# expects them; -n keeps the file name and time out of the .gz so that two builds of the same
# text give the same bytes.
find_program(KORVENT_GZIP gzip REQUIRED)
function(korvent_compressed target source output what)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs
    COMMAND ${KORVENT_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing the ${what}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

set(KORVENT_MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/docs/korvent-reorg.1)
set(KORVENT_MANUAL_PAGE ${PROJECT_BINARY_DIR}/docs/korvent-reorg.1.gz)
korvent_compressed(korvent-manual ${KORVENT_MANUAL_SOURCE} ${KORVENT_MANUAL_PAGE} "manual page")

# Who answers for the package, and the one address of the project: the Debian control file, the
# copyright file and the change log name it alike.
set(KORVENT_MAINTAINER "korvent-reorg authors <korvent-reorg@korvent-reorg.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

# The copyright file in Debian's machine-readable format, its licence text taken from LICENSE
# (indented one blank, empty lines as " .", as the format wants).
set(KORVENT_COPYRIGHT ${PROJECT_BINARY_DIR}/docs/copyright)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KORVENT_LICENSE_TEXT)
string(REGEX REPLACE "^MIT License\n\n" "" KORVENT_LICENSE_TEXT "${KORVENT_LICENSE_TEXT}")
string(REGEX REPLACE "\n+$" "" KORVENT_LICENSE_TEXT "${KORVENT_LICENSE_TEXT}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" KORVENT_COPYRIGHT_LINE "${KORVENT_LICENSE_TEXT}")
set(KORVENT_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" KORVENT_LICENSE_TEXT "${KORVENT_LICENSE_TEXT}")
string(REPLACE "\n" "\n " KORVENT_LICENSE_TEXT "${KORVENT_LICENSE_TEXT}")
file(WRITE ${KORVENT_COPYRIGHT}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: korvent-reorg
Upstream-Contact: ${KORVENT_MAINTAINER}

Files: *
Copyright: ${KORVENT_COPYRIGHT_HOLDERS}
License: Expat

License: Expat
 ${KORVENT_LICENSE_TEXT}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

set(KORVENT_CHANGELOG_SOURCE ${PROJECT_SOURCE_DIR}/docs/changelog)
set(KORVENT_CHANGELOG ${PROJECT_BINARY_DIR}/docs/changelog.gz)
korvent_compressed(korvent-changelog ${KORVENT_CHANGELOG_SOURCE} ${KORVENT_CHANGELOG} "change log")

install(TARGETS korvent-reorg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The installed program is stripped as Debian strips it: no symbols or debugging sections, no
# compiler notes. The program in the build folder keeps them, for the tests and the debugger.
find_program(KORVENT_STRIP NAMES ${CMAKE_STRIP} strip REQUIRED)
install(CODE "
  execute_process(
    COMMAND \"${KORVENT_STRIP}\" --remove-section=.comment --remove-section=.note
            --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korvent-reorg\"
    COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${KORVENT_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright and licence go wherever the program goes, as the licence asks; the change log
# beside them. Under /usr that is where Debian keeps them.
install(FILES ${KORVENT_COPYRIGHT} ${KORVENT_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. It installs under /usr, whatever CMAKE_INSTALL_PREFIX says for make install.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvent-reorg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KORVENT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVENT_MAINTAINER}")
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
# The install above strips the program; the package's files are the install's, so no second
# strip is wanted here.
set(CPACK_STRIP_FILES OFF)

# Runtime dependencies: worked out by dpkg-shlibdeps (dpkg-dev) from the libraries the program
# links, the shared C++ runtime among them; make package installs it (tools/deps.sh package).
# Without it, at least the libraries the program links, named by hand. The CSV library is loaded
# only when a CSV import starts, so dpkg-shlibdeps cannot see it; the import needs it all the
# same, so it is named here either way.
set(KORVENT_CSV_PACKAGE "libcsv3 (>= 3.0)")
find_program(KORVENT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KORVENT_FILE file)
if(KORVENT_DPKG_SHLIBDEPS AND KORVENT_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KORVENT_CSV_PACKAGE}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), ${KORVENT_CSV_PACKAGE}, libgcc-s1 (>= 3.0), libncursesw6 (>= 6), libstdc++6 (>= 12), libtinfo6 (>= 6)")
endif()
# The package always carries the program with the shared C++ runtime (make package builds it so).
if(KORVENT_STATIC_RUNTIME)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/refuse_static_package.cmake)
endif()
# The print spool library is loaded only when a listing goes to the spool; without it the spool is
# simply no printer, so it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2")

include(CPack)
