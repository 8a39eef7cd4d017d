# orlix_embed(<target> <qualified::symbol> <input> [BROTLI])
#
# Compiles <input> into <target> as `extern const std::string_view <symbol>`, holding the
# file's bytes, or their Brotli (RFC 7932) compression with BROTLI. The declaring header is
# the caller's; the data stays in its own file and the build embeds it.

# A cross build runs the tool on the build machine, compiled there with Brotli (libbrotli-dev).
if(CMAKE_CROSSCOMPILING)
  include(HostTools)
  orlix_host_tool(ORLIX_HOST_EMBED_TOOL orlix_embed_tool ${CMAKE_CURRENT_LIST_DIR}/../tools/embed.cpp
                  -DORLIX_EMBED_HAVE_BROTLI=1 -lbrotlienc)
endif()

function(orlix_embed target symbol input)
  cmake_parse_arguments(EMB "BROTLI" "" "" ${ARGN})
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" _stem "${symbol}")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${_stem}.cpp")
  set(_flags)
  if(EMB_BROTLI)
    list(APPEND _flags --brotli)
  endif()
  if(ORLIX_HOST_EMBED_TOOL)
    set(_tool ${ORLIX_HOST_EMBED_TOOL})
  else()
    set(_tool orlix_embed_tool)
  endif()
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND ${_tool} ${_flags} "${input}" "${symbol}" "${_out}"
    DEPENDS ${_tool} "${input}"
    COMMENT "Embedding ${input} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()
