# Writes a test program of emitted texts as C (GEN writes NAME.c in upper
# case, NAME "snippets" unless given), compiles it with the C compiler of
# the build (CC, with the sanitizer FLAGS of the build, separated by "|")
# against the runtime library, and runs it: it must print "NAME: 0 failed".
# Each stage that fails names itself.
if(NOT NAME)
  set(NAME snippets)
endif()
string(TOUPPER ${NAME} SOURCE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" FLAGS "${FLAGS}")

execute_process(COMMAND ${GEN} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME} writer failed (${status}):\n${out}${err}")
endif()

execute_process(COMMAND ${CC} -std=c11 -Wall -Werror ${FLAGS} -I${INCLUDE} ${SOURCE}.c ${RUNTIME} -lm -o ${NAME}
                WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cc rejected the ${NAME} (${status}):\n${out}${err}")
endif()

execute_process(COMMAND ${WORK}/${NAME} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "${NAME}: 0 failed\n")
  message(FATAL_ERROR "the ${NAME} ran wrong (${status}):\n${out}${err}")
endif()
message(STATUS "${out}")
