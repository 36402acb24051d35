# Builds the hand-written stand-in of a generated program with the probe
# (CC, FLAGS separated by "|", the runtime in INCLUDE and RUNTIME), runs it
# to a normal end and to a run-time stop, and compares what it prints.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" FLAGS "${FLAGS}")
set(ITEMS "PROBE_INT(v18)PROBE_REAL(v19)PROBE_CHAR(v20)PROBE_INTS(v21,3)PROBE_REALS(v22,4)PROBE_CHARS(v23,5)")
string(APPEND ITEMS "PROBE_BOOLS(v24,33)PROBE_VEC(v25,1)PROBE_VEC(v26,3)PROBE_VEC(v27,0)PROBE_ARR(v28,2,2)")
execute_process(COMMAND ${CC} -std=c11 -Wall -Wextra -Werror ${FLAGS} -I${INCLUDE} -DKAV_PROBE=${ITEMS}
                        -Wl,--wrap=free ${SAMPLE} ${PROBE} ${RUNTIME} -lm -o sample
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cc rejected the probe or its sample (${status}):\n${out}${err}")
endif()

set(VALUES "v18: -7
v19: 2.9999999999999996
v20: '\\''
v21: 1 -2 30
v22: 0.1 -2.5 1e+20 0.3333333333333333
v23: 'a\\\\b\\nc'
v24: 1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1
v25: [3] 4 5 -6
v26: [0] ''
v27: [3] 0 1 1
v28: [6] 2 3: 0 0.5 1 1.5 2 2.5
")
# The line of the sample's run-time stop, which its message names.
file(STRINGS ${SAMPLE} sample_lines)
set(stop_line 0)
foreach(line IN LISTS sample_lines)
  math(EXPR stop_line "${stop_line} + 1")
  if(line MATCHES "LEMSG\\(12, 3\\)")
    break()
  endif()
endforeach()

foreach(run "end;0" "stop;99")
  list(GET run 0 mode)
  list(GET run 1 want_status)
  set(want "the program's own output\n")
  if(mode STREQUAL "stop")
    string(APPEND want " length error at 12 line 3. (in ${SAMPLE} line ${stop_line})\n")
  endif()
  string(APPEND want "${VALUES}")
  execute_process(COMMAND ${WORK}/sample ${mode} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL want_status OR NOT out STREQUAL want)
    message(FATAL_ERROR "the probe printed wrong at the ${mode} (${status}):\n${out}${err}\nexpected:\n${want}")
  endif()
endforeach()
