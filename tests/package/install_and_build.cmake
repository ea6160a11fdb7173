# Installs the build into a fresh prefix, builds an application against the installed package
# with the same toolchain, and runs it under Wine.
#   -DBUILD=<build folder> -DAPP=<application sources> -DTOOLCHAIN=<file> -DWORK=<scratch>
#   -DRUNNER=<wine runner> -DSOURCE=<picture, Windows path>
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file bin/orvix.dll bin/hostrt.dll bin/orvix.exe lib/liborvix.dll.a lib/libhostrt.dll.a
             include/orvix.h include/dll_loader.h include/export.h include/hostrt.h
             include/orvix_c.h
             lib/cmake/orvix/orvixConfig.cmake lib/cmake/orvix/orvixConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The toolchain searches packages inside the cross root only, so the package is named by its
# folder, as a cross-building user names it.
run(${CMAKE_COMMAND} -S ${APP} -B ${WORK}/app -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -Dorvix_DIR=${prefix}/lib/cmake/orvix -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK}/app)

set(win "Z:${WORK}/app")
run(${RUNNER} ${WORK}/app/orvix_user.exe ${SOURCE} ${win}/via_class.png ${win}/via_c.bmp)
if(NOT out MATCHES "class: 1, flat: 1")
  message(FATAL_ERROR "unexpected output: ${out}")
endif()
foreach(file via_class.png via_c.bmp)
  file(SIZE ${WORK}/app/${file} size)
  if(size LESS 50)
    message(FATAL_ERROR "${file} is ${size} bytes")
  endif()
endforeach()
message(STATUS "${out}")
