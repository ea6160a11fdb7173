# Makes the zip of this build with CPack, unpacks it in an empty folder and builds each
# application of CONSUMERS (package.cmake) with the unpacked files alone.
#   -DBUILD=<build folder> -DCONSUMERS=<names> and the rest as install_and_build.cmake
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
file(REMOVE_RECURSE ${WORK})
run(${CMAKE_CPACK_COMMAND} --config ${BUILD}/CPackConfig.cmake -B ${WORK}/cpack)
unpack_zip(${WORK}/cpack ${WORK} prefix)
check_install_tree(${prefix})
foreach(consumer ${CONSUMERS})
  cmake_language(CALL package_consumer_${consumer} ${prefix} ${WORK})
endforeach()
