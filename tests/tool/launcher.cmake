# scripts/orvix as a bash user runs it: relative and absolute Linux paths, the tool's standard
# output and exit code passed through, and a capture on the display of the run.
#   -DLAUNCHER=<scripts/orvix> -DBUILD=<build folder> -DFIXTURE=<picture, Linux path> -DWORK=<scratch>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/in ${WORK}/out)
file(COPY_FILE ${FIXTURE} ${WORK}/in/a.png)
set(ENV{ORVIX_BUILD_DIR} ${BUILD})

function(launch expected)
  execute_process(COMMAND ${LAUNCHER} ${ARGN} WORKING_DIRECTORY ${WORK}/in
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc STREQUAL expected)
    message(FATAL_ERROR "orvix ${ARGN}: exit code ${rc}, expected ${expected}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(starts_with file signature)
  file(READ ${file} head LIMIT 4 HEX)
  if(NOT head MATCHES "^${signature}")
    message(FATAL_ERROR "${file} starts with ${head}, not ${signature}")
  endif()
endfunction()

launch(0 convert a.png ../out/a.jpg)                    # relative, through a parent folder
starts_with(${WORK}/out/a.jpg ffd8ff)
launch(0 gray a.png ${WORK}/out/gray.png)               # absolute
starts_with(${WORK}/out/gray.png 89504e47)
launch(0 info ../out/a.jpg)
if(NOT out MATCHES "^../out/a.jpg: JPEG, 7 x 9")
  message(FATAL_ERROR "info printed: ${out}")
endif()
launch(2 convert missing.png ../out/never.png)          # the tool's own exit code
if(EXISTS ${WORK}/out/never.png)
  message(FATAL_ERROR "a missing source wrote a file")
endif()
launch(0 capture desktop ../out/screen.bmp)
starts_with(${WORK}/out/screen.bmp 424d)
file(REMOVE_RECURSE ${WORK})
