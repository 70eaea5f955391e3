# What the install holds besides the libraries (see Deliverable.cmake): the
# generated data folder, the CMake package, and the test that installs into
# a prefix of its own and builds outside projects against it.
include(CMakePackageConfigHelpers)

function(qv_install_project)
  # The data folder without the test fixtures made into it.
  install(DIRECTORY ${PROJECT_BINARY_DIR}/Data/ DESTINATION ${QV_DATA_SUBDIR}/Data USE_SOURCE_PERMISSIONS
    REGEX "/Data/(docx|extract)$" EXCLUDE)

  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QVTextConfig.cmake.in
    ${PROJECT_BINARY_DIR}/cmake/QVTextConfig.cmake
    INSTALL_DESTINATION ${QV_CMAKE_SUBDIR}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR QV_DATA_SUBDIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/QVTextConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/cmake/QVTextConfig.cmake ${PROJECT_BINARY_DIR}/cmake/QVTextConfigVersion.cmake
    DESTINATION ${QV_CMAKE_SUBDIR})

  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  # The libraries the install test checks: every deliverable and the
  # test-only ones, with their header names.
  get_property(libs GLOBAL PROPERTY QV_DELIVERABLES)
  get_property(test_libs GLOBAL PROPERTY QV_TEST_DELIVERABLES)
  set(list "")
  foreach(lib ${libs} ${test_libs})
    get_target_property(name ${lib} EXPORT_NAME)
    if(lib IN_LIST test_libs)
      string(APPEND list "list(APPEND QV_TEST_LIBS ${name})\n")
    endif()
    get_target_property(headers ${lib} QV_PUBLIC_HEADER_NAMES)
    if(NOT headers)
      set(headers "")
    endif()
    string(APPEND list "list(APPEND QV_LIBS ${name})\nset(QV_HEADERS_${name} \"${headers}\")\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/install-test-libraries.cmake "${list}")

  set(flags "")
  if(QV_SANITIZE)
    set(flags "-fsanitize=address,undefined")
  endif()
  set(sample "")
  if(TARGET segment_sample)
    set(sample $<TARGET_FILE:segment_sample>)
  endif()
  add_test(NAME install.OutsideProjectsBuildAgainstInstall
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DWORK=${PROJECT_BINARY_DIR}/install-test -DGENERATOR=${CMAKE_GENERATOR}
            -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DC_COMPILER=${CMAKE_C_COMPILER}
            -DCXX_COMPILER=${CMAKE_CXX_COMPILER} -DFLAGS=${flags} -DSOVERSION=${PROJECT_VERSION_MAJOR}
            -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DDATADIR=${QV_DATA_SUBDIR} -DSAMPLE=${sample}
            -P ${PROJECT_SOURCE_DIR}/cmake/InstallTest.cmake)
  set_tests_properties(install.OutsideProjectsBuildAgainstInstall PROPERTIES LABELS install)
endfunction()
