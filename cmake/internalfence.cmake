# Preprocesses each probe (a source that only includes one header of a library's internal
# folder, one of the public folder of a library that this one does not link, or a public
# header by its bare path below the folder named by its library) with a library's include
# path, and fails where the probe's header is found: where the compiler
# says anything but that this very header is missing.
# -DCXX=compiler -DLIBRARY=name -DINCLUDES=dir|dir... -DPROBES=source|source...
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" probes "${PROBES}")
if(NOT includes)
  message(FATAL_ERROR "${LIBRARY} has no include path to test")
endif()
set(flags)
foreach(dir IN LISTS includes)
  list(APPEND flags -I${dir})
endforeach()
foreach(probe IN LISTS probes)
  file(STRINGS ${probe} line LIMIT_COUNT 1 REGEX "^#include \"")
  string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
  execute_process(COMMAND ${CXX} -std=c++20 -E -o /dev/null ${flags} ${probe}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  string(FIND "${err}" "${probe}:1:10: fatal error: ${header}: No such file or directory" missing)
  if(rc EQUAL 0 OR missing EQUAL -1)
    message(SEND_ERROR "${LIBRARY}'s include path reaches ${header}")
  else()
    message(STATUS "${LIBRARY}: ${header} is out of reach")
  endif()
endforeach()
