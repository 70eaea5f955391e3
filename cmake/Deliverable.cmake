# qv_add_deliverable(NAME SOURCES... LINK libs...)
# A shared library that links the static core and exports only what its
# sources mark with QV_EXPORT. Each deliverable gets its own copy of every
# global of the core: symbols bind inside the library and none leak out.
function(qv_add_deliverable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined)
endfunction()
