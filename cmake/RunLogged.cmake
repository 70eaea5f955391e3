# cmake -DLOG=file -P RunLogged.cmake -- command args...
# Runs a converter with its chatter (LibreOffice's notes and its harmless
# "failed to launch javaldx" warning) appended to LOG; on failure prints it.
set(cmd)
set(seen FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(seen AND DEFINED CMAKE_ARGV${i})
    list(APPEND cmd "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(seen TRUE)
  endif()
endforeach()
execute_process(COMMAND ${cmd} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REPLACE ";" " " line "${cmd}")
file(APPEND ${LOG} "== ${line}\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${line} failed (${rc}):\n${out}")
endif()
