# Runs the e2e runner on a table whose every case must fail, and checks
# that it says so: exit status 1, one FAIL line per case and none passed,
# and each of the table's "# fails: TEXT" lines found in its output.
# Variables: RUNNER, KAVC, CC, CFLAGS, INCLUDE, RUNTIME, WORK, CASES, and
# CFLAGS_MORE, a second set of flags for a second build of each program
# (optional).
file(STRINGS ${CASES} wants REGEX "^# fails: ")
file(STRINGS ${CASES} titles REGEX "^=== ")
list(FILTER titles EXCLUDE REGEX "^=== template ")
list(LENGTH titles count)
if(NOT wants OR count EQUAL 0)
  message(FATAL_ERROR "${CASES} has no '# fails:' line or no case")
endif()
set(more_flags "")
if(DEFINED CFLAGS_MORE)
  set(more_flags --cflags "${CFLAGS_MORE}")
endif()
execute_process(COMMAND ${RUNNER} --kavc ${KAVC} --cc ${CC} --cflags "${CFLAGS}" ${more_flags} --include ${INCLUDE}
                        --runtime ${RUNTIME} --work ${WORK} ${CASES}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(shown "stdout:\n${out}stderr:\n${err}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, expected 1\n${shown}")
endif()
if(NOT out MATCHES "\n0 of ${count} cases passed\n$")
  message(FATAL_ERROR "expected all ${count} cases to fail\n${shown}")
endif()
string(REGEX MATCHALL "(^|\n)FAIL [^\n]*" fails "${out}")
list(LENGTH fails fail_count)
if(NOT fail_count EQUAL count)
  message(FATAL_ERROR "${fail_count} FAIL lines for ${count} cases\n${shown}")
endif()
foreach(want ${wants})
  string(REPLACE "# fails: " "" want "${want}")
  string(FIND "${out}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line holds: ${want}\n${shown}")
  endif()
endforeach()
