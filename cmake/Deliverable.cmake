# qv_add_deliverable(NAME SOURCES... LINK libs... HEADERS include/x.h...)
# A shared library that links the static core and exports only what its
# sources mark with QV_EXPORT. Each deliverable gets its own copy of every
# global of the core: symbols bind inside the library and none leak out.
# HEADERS are its public C headers (paths from the top of the tree); the
# library and its headers are installed by `cmake --install`.
include(GNUInstallDirs)
function(qv_add_deliverable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;HEADERS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined)
  set_property(TARGET ${name} PROPERTY QV_PUBLIC_HEADERS ${ARG_HEADERS})
  set_property(GLOBAL APPEND PROPERTY QV_DELIVERABLES ${name})
  # Libraries without a public header (test probes) are not installed.
  if(ARG_HEADERS)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    foreach(header ${ARG_HEADERS})
      install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    endforeach()
  endif()
endfunction()
