# cmake -DHEADER=h -DC_COMPILER=cc -DCXX_COMPILER=c++ -DWORK=dir -P CheckHeader.cmake
# A public header must stand alone as strict C99 and as C++, survive being
# included twice, and give C linkage to C++ hosts.
file(READ ${HEADER} text)
if(NOT text MATCHES "#ifdef __cplusplus[ \t\r\n]+extern \"C\"")
  message(FATAL_ERROR "${HEADER}: no '#ifdef __cplusplus extern \"C\"' block")
endif()
get_filename_component(stem ${HEADER} NAME_WE)
file(MAKE_DIRECTORY ${WORK})
set(stub ${WORK}/${stem}.c)
file(WRITE ${stub} "#include \"${HEADER}\"\n#include \"${HEADER}\"\nint main(void) { return 0; }\n")
foreach(mode c cxx)
  if(mode STREQUAL "c")
    set(cmd ${C_COMPILER} -std=c99 -pedantic-errors -x c)
  else()
    set(cmd ${CXX_COMPILER} -std=c++17 -pedantic-errors -x c++)
  endif()
  execute_process(COMMAND ${cmd} -Wall -Wextra -Werror -fsyntax-only ${stub}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} does not compile as ${mode}:\n${out}")
  endif()
endforeach()
