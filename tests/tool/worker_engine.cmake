# orvix.exe beside the stand-in engine that binds once (tests/tool/binds_once): the tool's own
# object binds it, a second worker's object cannot. The variable is read when Wine starts a
# process, so the tool is started from here, not from a test program.
#   -DRUNNER=<wine-run.sh> -DTOOL=<orvix.exe beside the stand-in> -DFIXTURE=<picture> -DWORK=<scratch>
set(ENV{WINEDLLOVERRIDES} "gdiplus=n")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src)
foreach(picture a b c)
  file(COPY_FILE ${FIXTURE} ${WORK}/src/${picture}.png)
endforeach()
string(REPLACE "/" "\\" src "Z:${WORK}/src")
string(REPLACE "/" "\\" out "Z:${WORK}/out")

function(batch jobs)
  execute_process(COMMAND ${RUNNER} ${TOOL} convert --to bmp -j ${jobs} --out ${out} ${src}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 60)
  set(rc ${rc} PARENT_SCOPE)
  set(said "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

# One worker: the engine is bound, and refuses to start (a file of the batch fails on it).
batch(1)
if(NOT rc EQUAL 2 OR NOT said MATCHES "Error initializing GDI\\+")
  message(FATAL_ERROR "one worker: exit code ${rc}, expected 2 from the engine's refusal\n${said}")
endif()
# Two: the second worker's object cannot bind the engine, which is exit code 4 with the
# library's message, before any file is touched; never files called unreadable.
file(REMOVE_RECURSE ${WORK}/out)
batch(2)
if(NOT rc EQUAL 4 OR NOT said MATCHES "orvix: Cannot obtain function pointers")
  message(FATAL_ERROR "two workers: exit code ${rc}, expected 4\n${said}")
endif()
if(said MATCHES "Error initializing|not a picture|converted")
  message(FATAL_ERROR "two workers: a file was tried\n${said}")
endif()
file(REMOVE_RECURSE ${WORK})
