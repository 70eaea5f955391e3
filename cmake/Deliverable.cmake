# qv_add_deliverable(NAME SOURCES... LINK libs... HEADERS include/x.h... [DATA folders...])
# A shared library that links the static core and exports only what its
# sources mark with QV_EXPORT. Each deliverable gets its own copy of every
# global of the core: symbols bind inside the library and none leak out.
# HEADERS are its public C headers (relative to the top of the tree or to the
# calling folder).
#
# Every deliverable is versioned (soname lib<Name>.so.<major>), installed to
# lib/ with its headers in include/QVText/, exported as the imported target
# QVText::<Name> of find_package(QVText) and described by the pkg-config file
# qvtext-<name>.pc (<Name> is NAME without a leading "lib"); a test compiles
# each header as C99 and as C++. DATA names folders of the build tree that
# the library starts on besides Data (made by the data builder); they
# install beside share/QVText/Data with their relative links kept.
# Deliverables made under tests/ or bench/ are test-only: they install only
# with the component "qv_test", which users never get by default.
include(GNUInstallDirs)

set(QV_INCLUDE_SUBDIR ${PROJECT_NAME})
set(QV_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME})
set(QV_CMAKE_SUBDIR ${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME})
# pkg-config files find the prefix from their own place, so an install moved
# or made with --prefix stays right.
file(RELATIVE_PATH QV_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)

function(qv_add_deliverable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;HEADERS;DATA" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The core stays inside; a library's calls bind to its own functions, while
  # its exported variables stay shared with a host linked against it (which
  # holds their copy).
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic-functions -Wl,--no-undefined)

  string(REGEX REPLACE "^lib" "" export_name ${name})
  set(headers)
  foreach(h ${ARG_HEADERS})
    if(NOT IS_ABSOLUTE ${h})
      if(EXISTS ${PROJECT_SOURCE_DIR}/${h})
        set(h ${PROJECT_SOURCE_DIR}/${h})
      else()
        set(h ${CMAKE_CURRENT_SOURCE_DIR}/${h})
      endif()
    endif()
    if(NOT EXISTS ${h})
      message(FATAL_ERROR "${name}: public header ${h} does not exist")
    endif()
    list(APPEND headers ${h})
  endforeach()
  set(header_names)
  foreach(h ${headers})
    get_filename_component(n ${h} NAME)
    list(APPEND header_names ${n})
  endforeach()
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${export_name} EXPORT_NAME ${export_name}
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    QV_PUBLIC_HEADERS "${headers}"
    QV_PUBLIC_HEADER_NAMES "${header_names}"
    EXPORT_PROPERTIES QV_PUBLIC_HEADER_NAMES)

  # Test-only deliverables go to the test's own prefix, never to users.
  set(component_args)
  string(FIND "${CMAKE_CURRENT_LIST_DIR}/" "${PROJECT_SOURCE_DIR}/tests/" in_tests)
  string(FIND "${CMAKE_CURRENT_LIST_DIR}/" "${PROJECT_SOURCE_DIR}/bench/" in_bench)
  if(in_tests EQUAL 0 OR in_bench EQUAL 0)
    set(component_args COMPONENT qv_test EXCLUDE_FROM_ALL)
    set_property(GLOBAL APPEND PROPERTY QV_TEST_DELIVERABLES ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY QV_DELIVERABLES ${name})
  endif()
  install(TARGETS ${name} EXPORT QVText-${export_name}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ${component_args})
  if(headers)
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${QV_INCLUDE_SUBDIR} ${component_args})
  endif()
  foreach(d ${ARG_DATA})
    install(DIRECTORY ${PROJECT_BINARY_DIR}/${d}/ DESTINATION ${QV_DATA_SUBDIR}/${d} USE_SOURCE_PERMISSIONS
      ${component_args})
  endforeach()
  install(EXPORT QVText-${export_name} NAMESPACE ${PROJECT_NAME}::
    FILE ${PROJECT_NAME}-${export_name}-targets.cmake DESTINATION ${QV_CMAKE_SUBDIR} ${component_args})

  string(TOLOWER "${PROJECT_NAME}-${export_name}" pc_name)
  set(QV_PC_NAME ${export_name})
  set(QV_PC_LIB ${export_name})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/deliverable.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc_name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc_name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${component_args})

  if(QV_BUILD_TESTS)
    foreach(h ${headers})
      get_filename_component(n ${h} NAME_WE)
      add_test(NAME install.PublicHeaderIsPlainC.${export_name}.${n}
        COMMAND ${CMAKE_COMMAND} -DHEADER=${h} -DC_COMPILER=${CMAKE_C_COMPILER}
                -DCXX_COMPILER=${CMAKE_CXX_COMPILER} -DWORK=${PROJECT_BINARY_DIR}/header-check
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckHeader.cmake)
      set_tests_properties(install.PublicHeaderIsPlainC.${export_name}.${n} PROPERTIES LABELS install)
    endforeach()
  endif()
endfunction()
