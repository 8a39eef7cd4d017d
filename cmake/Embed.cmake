# orlix_embed(<target> <qualified::symbol> <input> [BROTLI])
#
# Compiles <input> into <target> as `extern const std::string_view <symbol>`, holding the
# file's bytes, or their Brotli (RFC 7932) compression with BROTLI. The declaring header is
# the caller's; the data stays in its own file and the build embeds it.
function(orlix_embed target symbol input)
  cmake_parse_arguments(EMB "BROTLI" "" "" ${ARGN})
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" _stem "${symbol}")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${_stem}.cpp")
  set(_flags)
  if(EMB_BROTLI)
    list(APPEND _flags --brotli)
  endif()
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND orlix_embed_tool ${_flags} "${input}" "${symbol}" "${_out}"
    DEPENDS orlix_embed_tool "${input}"
    COMMENT "Embedding ${input} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()
