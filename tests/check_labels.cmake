# Checks that tests with several labels are selected by each of them. A row: a label and a test
# that carries it besides its own folder's.
cmake_policy(VERSION 3.20)
set(rows
  "load:load_utf8.Utf8Names.TheClipboardCopyReadsTheWholeName"
  "display:load_utf8.Utf8Names.TheClipboardCopyReadsTheWholeName"
  "load:load_screen."
  "display:load_screen.")
set(faults "")
foreach(row ${rows})
  string(REGEX REPLACE ":.*" "" label "${row}")
  string(REGEX REPLACE "^[a-z_]+:" "" test "${row}")
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N -L "^${label}$" WORKING_DIRECTORY ${BUILD}
                  OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  string(FIND "${listed}" ": ${test}" at)
  if(NOT status EQUAL 0 OR at EQUAL -1)
    list(APPEND faults "-L ${label} does not select ${test}")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Labels lost:\n  ${text}")
endif()
