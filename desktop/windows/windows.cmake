# orlix-writing.exe for Windows (x86-64, GUI subsystem, static), its icon group and resources,
# and the default window icon of orlix_shell. Included from desktop/CMakeLists.txt on Windows.

# The icon group's images, rendered from the emblem as desktop/icons/icons.cmake renders them
# for Linux, and packed into icon.ico in the group's order with their PNG bytes unchanged.
# icotool (icoutils) writes the same file as the Linux build's orlix_icon_ico: 0 colours,
# 1 plane, 32 bits and 0 for a side of 256 in every entry; it needs no host program built here.
include(RenderEmblem)  # orlix_render_emblem()
find_program(ORLIX_ICOTOOL icotool REQUIRED)            # Debian icoutils
set(ORLIX_ICON_SVG ${PROJECT_SOURCE_DIR}/desktop/icons/emblem.svg CACHE INTERNAL "The emblem")
set(ORLIX_WINDOWS_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons CACHE INTERNAL
    "The icon group's rendered images")
set(ORLIX_WINDOWS_ICON_SIDES 32 16 24 48 64 256 CACHE INTERNAL "The icon group's order")
set(_pngs "")
set(_raw_arguments "")
foreach(_side IN LISTS ORLIX_WINDOWS_ICON_SIDES)
  set(_png ${ORLIX_WINDOWS_ICON_DIR}/${_side}.png)
  orlix_render_emblem(${ORLIX_ICON_SVG} ${_png} ${_side} "Rendering icons/${_side}.png")
  list(APPEND _pngs ${_png})
  list(APPEND _raw_arguments --raw=${_png})
endforeach()
set(_ico ${ORLIX_WINDOWS_ICON_DIR}/icon.ico)
add_custom_command(
  OUTPUT ${_ico}
  COMMAND ${ORLIX_ICOTOOL} --create --output=${_ico} ${_raw_arguments}
  DEPENDS ${_pngs}
  COMMENT "Packing icons/icon.ico"
  VERBATIM)

# The resource script, with the product's name, maker and version of this build.
set(ORLIX_RC_ICON ${_ico})
set(ORLIX_RC_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/orlix-writing.manifest)
set(ORLIX_RC_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(ORLIX_WINDOWS_RC ${CMAKE_CURRENT_BINARY_DIR}/orlix-writing.rc CACHE INTERNAL
    "The resource script of the Windows executables")
set(ORLIX_WINDOWS_RC_INPUTS "${_ico};${ORLIX_RC_MANIFEST}" CACHE INTERNAL
    "The files that the resource script compiles in")
configure_file(${CMAKE_CURRENT_LIST_DIR}/orlix-writing.rc.in ${ORLIX_WINDOWS_RC} @ONLY)
add_custom_target(orlix_windows_icons DEPENDS ${_ico})

# The default window icon: the group's 32 x 32 image in straight RGBA, as on Linux.
include(HostTools)
orlix_host_tool(_icon_rgba_tool orlix_icon_rgba ${PROJECT_SOURCE_DIR}/tools/icon_rgba/icon_rgba.cpp
                -lpng)
set(_icon_rgba ${ORLIX_WINDOWS_ICON_DIR}/32x32.rgba)
add_custom_command(
  OUTPUT ${_icon_rgba}
  COMMAND ${_icon_rgba_tool} ${ORLIX_WINDOWS_ICON_DIR}/32.png 32 32 ${_icon_rgba}
  DEPENDS ${_icon_rgba_tool} ${ORLIX_WINDOWS_ICON_DIR}/32.png
  COMMENT "Decoding the 32x32 icon into RGBA"
  VERBATIM)
orlix_embed(orlix_shell orlix::kDefaultIconRgba ${_icon_rgba})

# orlix_add_windows_shell(<target> <panel-address>): the Windows executable with its resources
# and the given panel address. orlix-writing carries the build's ORLIX_PANEL_URL; tests build
# others.
include(PanelAddress)
function(orlix_add_windows_shell target panel_address)
  set(_address ${CMAKE_CURRENT_BINARY_DIR}/${target}.panel_address.cpp)
  orlix_panel_address_source(${_address} "${panel_address}" ${target})
  add_executable(${target} WIN32 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/main.cpp ${_address}
                            ${ORLIX_WINDOWS_RC})
  set_source_files_properties(${ORLIX_WINDOWS_RC} PROPERTIES
                              OBJECT_DEPENDS "${ORLIX_WINDOWS_RC_INPUTS}")
  add_dependencies(${target} orlix_windows_icons)
  target_compile_definitions(${target} PRIVATE
    ORLIX_BUILD_PRODUCT_NAME="${ORLIX_PRODUCT_NAME}" ORLIX_BUILD_VERSION="${PROJECT_VERSION}")
  target_compile_options(${target} PRIVATE -municode)
  target_link_options(${target} PRIVATE -municode)
  target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s>)  # no symbols in a release
  target_link_libraries(${target} PRIVATE orlix_shell orlix_warnings)
  # The WebView2 loader, which the program loads from its own folder (web_view_environment.h).
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ORLIX_WEBVIEW2_LOADER}
            $<TARGET_FILE_DIR:${target}>/WebView2Loader.dll
    VERBATIM)
endfunction()

# The executable that the installer packs: <build>/desktop/orlix-writing.exe.
orlix_add_windows_shell(orlix-writing "${ORLIX_PANEL_URL_VALUE}")
set_target_properties(orlix-writing PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/desktop)
