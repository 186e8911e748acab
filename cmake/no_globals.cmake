# Fails when a library holds writable global or static data (nm symbol
# classes B, D, S: .bss, .data, small data), other than what the C++ runtime
# adds: the solver's state lives in values, so that runs can share a process.
# Constant tables that hold pointers (the table of formats) are in
# .data.rel.ro, which the loader makes read-only once it has relocated it:
# not writable, so not counted.
# Run as: cmake -DNM=<nm> -DLIBS="<lib>;<lib>" -P no_globals.cmake
cmake_minimum_required(VERSION 3.19)
set(found "")
foreach(lib ${LIBS})
  execute_process(COMMAND ${NM} -C --format=sysv ${lib} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${lib}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line ${lines})
    # name|value|class|type|size|line|section
    if(line MATCHES "\\|[0-9a-f]+\\| +[BbDdSs] +\\|" AND NOT line MATCHES "\\|\\.data\\.rel\\.ro[.a-zA-Z0-9_]*$"
       AND NOT line MATCHES "std::__ioinit|guard variable|__gcov|__asan|__ubsan|__sancov")
      string(APPEND found "  ${lib}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "writable global data in the library:\n${found}")
endif()
message(STATUS "no writable global data")
