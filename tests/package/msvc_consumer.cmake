# Installs the build into a fresh prefix and builds a C application against it with an
# MSVC-style toolchain (package_consumer_msvc of package.cmake).
#   -DBUILD=<build folder> -DMSVC_APP=<tests/package/msvc> -DREADME=<README.md> -DWORK=<scratch>
#   -DBLOCKS=<readme_blocks.py> -DPYTHON=<python3> -DPICTURE=<a PNG file>
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file lib/${package_arch}/orvix.lib lib/${package_arch}/hostrt.lib
             lib/${package_arch}/orvix_c.def bin/${package_arch}/orvix.dll
             bin/${package_arch}/hostrt.dll)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
package_consumer_msvc(${prefix} ${WORK})
