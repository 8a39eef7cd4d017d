# orlix_render_emblem(<svg> <png> <side> <comment>): a build rule that renders the product
# emblem <svg> at <side> x <side> pixels into <png> (librsvg's rsvg-convert, Debian
# librsvg2-bin). Shared by the Linux icon files and the Windows icon group.
find_program(ORLIX_RSVG_CONVERT rsvg-convert REQUIRED)

function(orlix_render_emblem svg png side comment)
  get_filename_component(_dir ${png} DIRECTORY)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${ORLIX_RSVG_CONVERT} --width ${side} --height ${side} --format png
            --output ${png} ${svg}
    DEPENDS ${svg}
    COMMENT "${comment}"
    VERBATIM)
endfunction()
