# Runs tirax on one e2e case in a fresh work folder and compares what it wrote.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/out)
file(COPY ${CASE_DIR}/input.inp DESTINATION ${WORK_DIR})

# Command-line options of the case (options.txt, optional): one line, blank-separated.
set(options)
if(EXISTS ${CASE_DIR}/options.txt)
  file(STRINGS ${CASE_DIR}/options.txt option_line LIMIT_COUNT 1)
  separate_arguments(options UNIX_COMMAND "${option_line}")
endif()

execute_process(COMMAND ${TIRAX} ${options} input.inp
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE console
  ERROR_VARIABLE console
  RESULT_VARIABLE status)

set(want_status 0)
if(EXISTS ${CASE_DIR}/status.txt)
  file(STRINGS ${CASE_DIR}/status.txt want_status LIMIT_COUNT 1)
endif()
if(NOT status STREQUAL want_status)
  message(FATAL_ERROR "tirax exited with ${status}, expected ${want_status}\n${console}")
endif()
file(WRITE ${WORK_DIR}/out/console.txt "${console}")

if(REGENERATE)
  file(REMOVE_RECURSE ${CASE_DIR}/expected)
  file(COPY ${WORK_DIR}/out/ DESTINATION ${CASE_DIR}/expected)
  message(STATUS "expected outputs of ${CASE_DIR} rewritten")
  return()
endif()

execute_process(COMMAND ${COMPARE} ${CASE_DIR}/expected ${WORK_DIR}/out ${RTOL} ${ATOL} ${ITOL}
  RESULT_VARIABLE cmp)
if(NOT cmp EQUAL 0)
  message(FATAL_ERROR "outputs of ${CASE_DIR} differ from the expected ones")
endif()
