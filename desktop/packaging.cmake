# Installation (FHS paths under the prefix) and the Debian package: `cpack -G DEB` in a build
# tree. Included from desktop/CMakeLists.txt after orlix-writing and the icons are defined.
#
# A build that trusts a test certificate or carries sanitizers is never installed or
# packaged: those builds get no install rules and no CPack configuration.

set(ORLIX_PACKAGING OFF CACHE INTERNAL "This build tree installs and packages the shell")
if(WEBSHELL_TEST_CERT OR WEBSHELL_SANITIZE)
  message(STATUS "Packaging: off (test certificate or sanitizer build)")
  return()
endif()
set(ORLIX_PACKAGING ON CACHE INTERNAL "This build tree installs and packages the shell")

include(GNUInstallDirs)
set(_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_package orlix-writing)
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/${_package})
find_program(ORLIX_GZIP gzip REQUIRED)

# Man page and changelog, compressed without a time stamp (reproducible, as Debian wants).
set(_gz_outputs "")
foreach(_pair "orlix-writing.1|orlix-writing.1.gz" "changelog|changelog.gz")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _in)
  list(GET _pair 1 _out)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/packaging/${_out})
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3.part\" && mv \"$3.part\" \"$3\"" sh ${ORLIX_GZIP} ${_linux}/${_in} ${_out}
    DEPENDS ${_linux}/${_in}
    COMMENT "Compressing packaging/${_in}"
    VERBATIM)
  list(APPEND _gz_outputs ${_out})
endforeach()
add_custom_target(orlix_packaging_files ALL DEPENDS ${_gz_outputs})

install(TARGETS orlix-writing RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_linux}/${ORLIX_ICON_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux}/${ORLIX_ICON_NAME}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${ORLIX_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/orlix-writing.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_linux}/copyright ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${_package})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${ORLIX_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "Orlix desktop team <desktop@orlix.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop window for the Orlix writing assistant")
# The extended description; CPack indents its lines under the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "orlix-writing opens the Orlix writing panel in its own native window, with
the system web view (WebKitGTK). It answers the panel's speech requests with
the desktop's speech synthesis (speech-dispatcher) and can hand a downloaded
update to the system's installer.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orlix.io")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Speech goes through spd-say; installers, links and files are handed to xdg-open; spelling
# uses the Persian and English dictionaries through enchant.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "speech-dispatcher, xdg-utils, myspell-fa | aspell-fa, hunspell-en-us | hunspell-dictionary")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
