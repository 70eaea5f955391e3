# Installs the build into WORK/prefix, checks the layout, then builds and runs
# an outside CMake project (find_package) and an outside Makefile project
# (pkg-config) against it, and segments the sample text with the installed
# data folder. The prefix is removed when all passed.
include(${BUILD_DIR}/install-test-libraries.cmake)
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(APPEND ${WORK}/steps.log "== ${what}: ${ARGN}\n${out}\n")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_file path)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "the install lacks ${path}")
  endif()
endfunction()

step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(lib ${QV_TEST_LIBS})
  if(EXISTS ${prefix}/${LIBDIR}/lib${lib}.so)
    message(FATAL_ERROR "the test-only library ${lib} is installed for users")
  endif()
endforeach()
# What users get must serve find_package on its own.
step("configure of the CMake host against the users' install" ${CMAKE_COMMAND}
     -S ${SOURCE_DIR}/tests/install/cmake-host -B ${WORK}/cmake-host-users -G ${GENERATOR}
     -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_PREFIX_PATH=${prefix}
     -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
step("install of the test-only libraries" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component qv_test)

expect_file(${DATADIR}/Data/Configure.xml)
expect_file(${DATADIR}/Data/CodeTrans.model)
# The checker's format templates, where the build could make them.
if(EXISTS ${BUILD_DIR}/data/template/docTemplate.dat)
  expect_file(${DATADIR}/data/template/docTemplate.dat)
endif()
expect_file(${LIBDIR}/cmake/QVText/QVTextConfig.cmake)
if(EXISTS ${prefix}/${DATADIR}/Data/docx OR EXISTS ${prefix}/${DATADIR}/Data/extract)
  message(FATAL_ERROR "test fixtures were installed with the data folder")
endif()
set(modules)
foreach(lib ${QV_LIBS})
  expect_file(${LIBDIR}/lib${lib}.so.${SOVERSION})
  expect_file(${LIBDIR}/cmake/QVText/QVText-${lib}-targets.cmake)
  string(TOLOWER "qvtext-${lib}" module)
  expect_file(${LIBDIR}/pkgconfig/${module}.pc)
  set(src "")
  foreach(h ${QV_HEADERS_${lib}})
    expect_file(include/QVText/${h})
    string(APPEND src "#include <QVText/${h}>\n")
  endforeach()
  file(WRITE ${WORK}/make-host/use_${module}.c "${src}int main(void) { return 0; }\n")
  list(APPEND modules ${module})
endforeach()

# find_package(QVText)
step("configure of the CMake host" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/cmake-host -B ${WORK}/cmake-host
     -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_PREFIX_PATH=${prefix}
     -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_FLAGS=${FLAGS}
     -DCMAKE_CXX_FLAGS=${FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${FLAGS})
step("build of the CMake host" ${CMAKE_COMMAND} --build ${WORK}/cmake-host)
foreach(lib ${QV_LIBS})
  step("CMake host of ${lib}" ${WORK}/cmake-host/use_${lib})
endforeach()
step("CMake probe host" ${WORK}/cmake-host/probe_host)

# pkg-config
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
string(REPLACE ";" " " module_words "${modules}")
step("build of the Makefile host" make -C ${WORK}/make-host -f ${SOURCE_DIR}/tests/install/make-host/Makefile
     SRCDIR=${SOURCE_DIR}/tests/install "MODULES=${module_words}" CC=${C_COMPILER} CFLAGS=${FLAGS} LDFLAGS=${FLAGS})
foreach(module ${modules})
  step("Makefile host of ${module}" ${WORK}/make-host/use_${module})
endforeach()
step("Makefile probe host" ${WORK}/make-host/probe_host)

# The installed data folder serves the segmenter.
if(SAMPLE)
  step("segment_sample on the installed data" ${SAMPLE} ${prefix}/${DATADIR} ${SOURCE_DIR}/examples/sample.txt)
  if(NOT out MATCHES "/n")
    message(FATAL_ERROR "segment_sample gave no tagged text from the installed data:\n${out}")
  endif()
endif()

file(REMOVE_RECURSE ${prefix})
