# Every raster of the product emblem, rendered from the one SVG at build time (librsvg's
# rsvg-convert, Debian librsvg2-bin), into <build>/desktop/icons:
#
#   32x32.png 128x128.png 128x128@2x.png icon.png    the application's icon files
#   windows/<side>.png, icon.ico                     the Windows icon group: 32 16 24 48 64 256
#   hicolor/<side>x<side>/apps/<id>.png, scalable    the freedesktop icon theme sizes
#   32x32.rgba                                       the default window icon, compiled in
#
# Included from desktop/CMakeLists.txt. Sets ORLIX_ICON_DIR, ORLIX_ICON_SVG and ORLIX_ICON_NAME
# (cache, for the packaging and the tests), and the target orlix_icons that builds them all.

include(RenderEmblem)  # orlix_render_emblem()

set(ORLIX_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/emblem.svg CACHE INTERNAL "The product emblem")
set(ORLIX_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons CACHE INTERNAL "The rendered icons")
# The application identifier: the installed icons and desktop files are named after it.
set(ORLIX_ICON_NAME io.orlix.desktop.writing CACHE INTERNAL "The icon's theme name")
set(ORLIX_HICOLOR_SIDES 16 24 32 48 64 128 256 512)
set(ORLIX_WINDOWS_ICON_SIDES 32 16 24 48 64 256)  # the icon group's order: 32 first

set(_orlix_icon_outputs "")

# The emblem rendered at <side> x <side> into <output> (relative to ORLIX_ICON_DIR).
function(_orlix_render_icon output side)
  set(_out ${ORLIX_ICON_DIR}/${output})
  orlix_render_emblem(${ORLIX_ICON_SVG} ${_out} ${side} "Rendering icons/${output}")
  set(_orlix_icon_outputs ${_orlix_icon_outputs} ${_out} PARENT_SCOPE)
endfunction()

_orlix_render_icon(32x32.png 32)
_orlix_render_icon(128x128.png 128)
_orlix_render_icon(128x128@2x.png 256)
_orlix_render_icon(icon.png 512)

set(_windows_pngs "")
foreach(_side IN LISTS ORLIX_WINDOWS_ICON_SIDES)
  _orlix_render_icon(windows/${_side}.png ${_side})
  list(APPEND _windows_pngs ${ORLIX_ICON_DIR}/windows/${_side}.png)
endforeach()
add_custom_command(
  OUTPUT ${ORLIX_ICON_DIR}/icon.ico
  COMMAND orlix_icon_ico ${ORLIX_ICON_DIR}/icon.ico ${_windows_pngs}
  DEPENDS orlix_icon_ico ${_windows_pngs}
  COMMENT "Packing icons/icon.ico"
  VERBATIM)
list(APPEND _orlix_icon_outputs ${ORLIX_ICON_DIR}/icon.ico)

foreach(_side IN LISTS ORLIX_HICOLOR_SIDES)
  _orlix_render_icon(hicolor/${_side}x${_side}/apps/${ORLIX_ICON_NAME}.png ${_side})
endforeach()
set(_scalable ${ORLIX_ICON_DIR}/hicolor/scalable/apps/${ORLIX_ICON_NAME}.svg)
add_custom_command(
  OUTPUT ${_scalable}
  COMMAND ${CMAKE_COMMAND} -E copy ${ORLIX_ICON_SVG} ${_scalable}
  DEPENDS ${ORLIX_ICON_SVG}
  COMMENT "Copying icons/hicolor/scalable"
  VERBATIM)
list(APPEND _orlix_icon_outputs ${_scalable})

# The default window icon: the 32 x 32 image of the icon group, decoded into straight RGBA.
set(_icon_rgba ${ORLIX_ICON_DIR}/32x32.rgba)
add_custom_command(
  OUTPUT ${_icon_rgba}
  COMMAND orlix_icon_rgba ${ORLIX_ICON_DIR}/windows/32.png 32 32 ${_icon_rgba}
  DEPENDS orlix_icon_rgba ${ORLIX_ICON_DIR}/windows/32.png
  COMMENT "Decoding the 32x32 icon into RGBA"
  VERBATIM)
orlix_embed(orlix_shell orlix::kDefaultIconRgba ${_icon_rgba})

add_custom_target(orlix_icons ALL DEPENDS ${_orlix_icon_outputs} ${_icon_rgba})
