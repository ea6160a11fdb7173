# A recursive batch over folders with links in them (made here, on the Linux side: Wine makes
# none itself, and shows a Linux link as a reparse point). A link back to a parent folder, and
# two links to their own folder (a walk that doubles at every level), are not followed: the
# batch ends, and each picture is converted once.
#   -DRUNNER=<wine-run.sh> -DTOOL=<orvix.exe> -DFIXTURE=<picture, Linux path> -DWORK=<scratch>
function(batch label)
  file(REMOVE_RECURSE ${WORK}/out)
  string(REPLACE "/" "\\" src "Z:${WORK}/src")
  string(REPLACE "/" "\\" out "Z:${WORK}/out")
  execute_process(COMMAND ${RUNNER} ${TOOL} convert --to bmp -r -j 4 --out ${out} ${src}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: exit code ${rc}, expected 0\n${stdout}\n${stderr}")
  endif()
  if(NOT stdout MATCHES "\nconverted 3 of 3\n$")
    message(FATAL_ERROR "${label}: not each picture once:\n${stdout}\n${stderr}")
  endif()
  file(GLOB_RECURSE written LIST_DIRECTORIES false RELATIVE ${WORK}/out ${WORK}/out/*)
  list(SORT written)
  if(NOT written STREQUAL "a.bmp;d/b.bmp;d/e/c.bmp")
    message(FATAL_ERROR "${label}: wrote ${written}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/d/e)
foreach(picture a.png d/b.png d/e/c.png)
  file(COPY_FILE ${FIXTURE} ${WORK}/src/${picture})
endforeach()

file(CREATE_LINK .. ${WORK}/src/d/e/back SYMBOLIC)
batch("a link back to a parent")

file(REMOVE ${WORK}/src/d/e/back)
file(CREATE_LINK . ${WORK}/src/d/one SYMBOLIC)
file(CREATE_LINK . ${WORK}/src/d/two SYMBOLIC)
batch("two links to their own folder")
file(REMOVE_RECURSE ${WORK})
