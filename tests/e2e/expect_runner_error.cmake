# Runs the e2e runner on a case file that it must refuse, and checks its
# exit status (2) and its one line of standard error, given in the file's
# first line as "# error: MESSAGE" with FILE standing for the file's path.
# Variables: RUNNER, KAVC, WORK, CASES.
file(STRINGS ${CASES} want LIMIT_COUNT 1 REGEX "^# error: ")
if(NOT want)
  message(FATAL_ERROR "${CASES} has no '# error:' line")
endif()
string(REPLACE "# error: " "" want "${want}")
string(REPLACE "FILE" "${CASES}" want "${want}")
execute_process(COMMAND ${RUNNER} --kavc ${KAVC} --work ${WORK} ${CASES}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "exit status ${status}, expected 2\nstdout:\n${out}stderr:\n${err}")
endif()
if(NOT err STREQUAL "e2e_runner: ${want}\n")
  message(FATAL_ERROR "stderr differs\nwant: e2e_runner: ${want}\ngot:  ${err}")
endif()
