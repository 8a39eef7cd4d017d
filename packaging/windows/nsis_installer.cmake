# The Windows installer, built with NSIS (Debian nsis, makensis) from installer.nsi.
#
# Including this file reads the product's identity from the shell's built-in configuration
# (desktop/src/main/shell_config.h), so the installer never states it a second time:
#   ORLIX_PRODUCT_NAME ORLIX_PRODUCT_ID ORLIX_PRODUCT_VERSION   ("Orlix-writing", ...)
#
# orlix_nsis_installer(<target> EXE <orlix-writing.exe> OUTPUT <setup.exe>
#                      [VERSION <version>] [ICON <icon.ico>] [LOADER <WebView2Loader.dll>]
#                      [DEPENDS <target or file>...])
#
# Adds the target <target> (built by default) that writes the installer <OUTPUT> of the
# executable <EXE> (a path or a generator expression; list what produces it in DEPENDS), with
# the web view's loader beside it when LOADER names one.
# VERSION defaults to the product's version; tests give others to install one over another.

find_program(ORLIX_MAKENSIS makensis)  # Debian nsis

set(_orlix_config_header ${PROJECT_SOURCE_DIR}/desktop/src/main/shell_config.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_orlix_config_header})
file(STRINGS ${_orlix_config_header} _orlix_identity_lines
     REGEX "^inline constexpr std::string_view k[A-Za-z]+ = \"[^\"]*\";")
foreach(_pair "kProductName|ORLIX_PRODUCT_NAME" "kIdentifier|ORLIX_PRODUCT_ID"
              "kVersion|ORLIX_PRODUCT_VERSION")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _constant)
  list(GET _pair 1 _variable)
  unset(${_variable} CACHE)
  foreach(_line IN LISTS _orlix_identity_lines)
    if(_line MATCHES "std::string_view ${_constant} = \"([^\"]*)\";")
      set(${_variable} "${CMAKE_MATCH_1}" CACHE INTERNAL "From the shell's configuration")
    endif()
  endforeach()
  if("${${_variable}}" STREQUAL "")
    message(FATAL_ERROR "${_orlix_config_header} defines no ${_constant} for the installer")
  endif()
endforeach()
if(NOT ORLIX_PRODUCT_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The shell says it is version ${ORLIX_PRODUCT_VERSION} "
                      "(${_orlix_config_header}) but the project is ${PROJECT_VERSION}")
endif()
# The publisher: the maker named in the executable's version information.
set(ORLIX_PRODUCT_PUBLISHER "${ORLIX_COMPANY_NAME}" CACHE INTERNAL
    "The publisher of the Windows installer")

function(orlix_nsis_installer target)
  set(_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/installer.nsi)
  cmake_parse_arguments(NSIS "" "EXE;OUTPUT;VERSION;ICON;LOADER" "DEPENDS" ${ARGN})
  if(NOT NSIS_EXE OR NOT NSIS_OUTPUT)
    message(FATAL_ERROR "orlix_nsis_installer(${target}) needs EXE and OUTPUT")
  endif()
  if(NOT ORLIX_MAKENSIS)
    message(FATAL_ERROR "orlix_nsis_installer(${target}): makensis not found (Debian nsis)")
  endif()
  if(NOT NSIS_VERSION)
    set(NSIS_VERSION ${ORLIX_PRODUCT_VERSION})
  endif()
  # The version resource wants four numbers: major.minor.patch.0, whatever follows the patch.
  if(NOT NSIS_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)([-+][0-9A-Za-z.+-]*)?$")
    message(FATAL_ERROR "orlix_nsis_installer(${target}): '${NSIS_VERSION}' is not a version")
  endif()
  set(_quad "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")

  set(_defines
      -DPRODUCT_NAME=${ORLIX_PRODUCT_NAME}
      -DPRODUCT_VERSION=${NSIS_VERSION}
      -DPRODUCT_VERSION_QUAD=${_quad}
      -DPRODUCT_ID=${ORLIX_PRODUCT_ID}
      -DPRODUCT_PUBLISHER=${ORLIX_PRODUCT_PUBLISHER}
      -DAPP_EXE=${NSIS_EXE}
      -DAPP_EXE_NAME=orlix-writing.exe
      -DOUTPUT_FILE=${NSIS_OUTPUT}.part)
  set(_depends ${_script} ${NSIS_DEPENDS})
  if(NSIS_ICON)
    list(APPEND _defines -DINSTALLER_ICON=${NSIS_ICON})
    list(APPEND _depends ${NSIS_ICON})
  endif()
  if(NSIS_LOADER)
    list(APPEND _defines -DLOADER_DLL=${NSIS_LOADER})
    list(APPEND _depends ${NSIS_LOADER})
  endif()
  if(NOT NSIS_EXE MATCHES "^\\$<")
    list(APPEND _depends ${NSIS_EXE})
  endif()
  get_filename_component(_name ${NSIS_OUTPUT} NAME)
  get_filename_component(_dir ${NSIS_OUTPUT} DIRECTORY)
  # Written under a temporary name and renamed, so an interrupted build leaves no installer.
  add_custom_command(
    OUTPUT ${NSIS_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${ORLIX_MAKENSIS} -V2 -WX -NOCD -INPUTCHARSET UTF8 ${_defines}
            ${_script}
    COMMAND ${CMAKE_COMMAND} -E rename ${NSIS_OUTPUT}.part ${NSIS_OUTPUT}
    DEPENDS ${_depends}
    COMMENT "Building the Windows installer ${_name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${NSIS_OUTPUT})
endfunction()
