# Writes the emitters' snippets as a C program (GEN), compiles it with the
# C compiler of the build (CC, with the sanitizer FLAGS of the build,
# separated by "|") against the runtime library, and runs it.  Each stage
# that fails names itself.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" FLAGS "${FLAGS}")

execute_process(COMMAND ${GEN} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "snippet writer failed (${status}):\n${out}${err}")
endif()

execute_process(COMMAND ${CC} -std=c11 -Wall -Werror ${FLAGS} -I${INCLUDE} SNIPPETS.c ${RUNTIME} -lm -o snippets
                WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cc rejected the snippets (${status}):\n${out}${err}")
endif()

execute_process(COMMAND ${WORK}/snippets WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "snippets: 0 failed\n")
  message(FATAL_ERROR "the snippets ran wrong (${status}):\n${out}${err}")
endif()
message(STATUS "${out}")
