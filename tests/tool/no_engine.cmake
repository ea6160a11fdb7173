# orvix.exe without the imaging engine (Wine told not to load it): exit code 4, and the
# library's message on standard error instead of a message box. The variable is read when Wine
# starts a process, so the tool is started from here, not from a test program.
set(ENV{WINEDLLOVERRIDES} "gdiplus=d")
execute_process(COMMAND ${RUNNER} ${TOOL} convert ${SOURCE} ${DESTINATION}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 4)
  message(FATAL_ERROR "exit code ${rc}, expected 4: ${err}")
endif()
if(NOT err MATCHES "orvix: Cannot load DLL engine!")
  message(FATAL_ERROR "the library's message is not on standard error: ${err}")
endif()
message(STATUS "${err}")
