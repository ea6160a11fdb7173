# The package of both architectures: the x86 build OTHER and this x64 build. Each installed alone
# first: every file that both install is the same, so neither overwrites what the other
# installed. Then the release zip of both (RELEASE, CPack's config of it), unpacked, and the
# mingw application built for x86 and for x64 against it, each run in its build's Wine prefix
# (win32, win64); an application of an architecture that a one-architecture prefix lacks is
# refused by the config, saying so; and the runner refuses a 64-bit program in a win32 prefix,
# saying so.
#   -DOTHER=<the x86 build folder> -DRELEASE=<cmake/release.cmake> and the rest as
#   install_and_build.cmake
cmake_minimum_required(VERSION 3.20)  # IN_LIST, ZIP_LISTS
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
if(NOT EXISTS ${OTHER}/CMakeCache.txt OR NOT EXISTS ${OTHER}/wineprefix/.orvix-ready)
  message(STATUS "SKIPPED: no x86 build with its Wine prefix in ${OTHER} "
                 "(ORVIX_ARCH=\"x86 x64\" ./scripts/test.sh builds it first)")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
set(arches x86 x64)
set(builds ${OTHER} ${BUILD})
foreach(arch build IN ZIP_LISTS arches builds)
  run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK}/${arch}-only)
  if(NOT EXISTS ${WORK}/${arch}-only/lib/cmake/orvix/${arch}/orvixTargets.cmake)
    message(FATAL_ERROR "${build} installs no ${arch} package")
  endif()
endforeach()

# What both builds install is the same file, byte for byte.
file(GLOB_RECURSE x86_files RELATIVE ${WORK}/x86-only ${WORK}/x86-only/*)
file(GLOB_RECURSE x64_files RELATIVE ${WORK}/x64-only ${WORK}/x64-only/*)
set(shared "")
foreach(file ${x86_files})
  if(file IN_LIST x64_files)
    file(SHA256 ${WORK}/x86-only/${file} x86_hash)
    file(SHA256 ${WORK}/x64-only/${file} x64_hash)
    if(NOT x86_hash STREQUAL x64_hash)
      message(FATAL_ERROR "the x86 and x64 builds install different files as ${file}")
    endif()
    list(APPEND shared ${file})
  endif()
endforeach()
if(NOT "lib/cmake/orvix/orvixConfig.cmake" IN_LIST shared)
  message(FATAL_ERROR "the builds share no config: ${shared}")
endif()
message(STATUS "shared: ${shared}")

# The release zip of both, and the application of each architecture against it, in its build's
# Wine prefix.
run(${CMAKE_COMMAND} -E env ORVIX_X86_BUILD=${OTHER} ORVIX_X64_BUILD=${BUILD}
    ${CMAKE_CPACK_COMMAND} --config ${RELEASE} -B ${WORK}/cpack)
unpack_zip(${WORK}/cpack ${WORK} both)
if(NOT both MATCHES "/orvix-[0-9.]+-windows$")
  message(FATAL_ERROR "the release zip is not named orvix-VERSION-windows: ${both}")
endif()
set(wineprefix $ENV{WINEPREFIX})
foreach(arch build IN ZIP_LISTS arches builds)
  package_architecture(${arch})
  check_install_tree(${both})
  set(ENV{WINEPREFIX} ${build}/wineprefix)
  package_consumer_mingw(${both} ${WORK}/${arch})
endforeach()

# An application of the architecture that a prefix lacks.
file(WRITE ${WORK}/lone/CMakeLists.txt "cmake_minimum_required(VERSION 3.21)
project(lone LANGUAGES C)
find_package(orvix 1.0 REQUIRED CONFIG)\n")
set(lacking x64 x86)
foreach(arch held IN ZIP_LISTS arches lacking)
  package_architecture(${arch})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/lone -B ${WORK}/lone/build-${arch}
                          -DCMAKE_TOOLCHAIN_FILE=${both}/lib/cmake/orvix/${package_toolchain}
                          -Dorvix_DIR=${WORK}/${held}-only/lib/cmake/orvix
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(rc EQUAL 0 OR NOT err MATCHES "holds ${held} only, and the application is built for ${arch}")
    message(FATAL_ERROR "an ${arch} application, the ${held} package (${rc}):\n${out}\n${err}")
  endif()
endforeach()

# The 64-bit program in the x86 build's win32 prefix.
set(ENV{WINEPREFIX} ${OTHER}/wineprefix)
execute_process(COMMAND ${both}/lib/cmake/orvix/wine-run.sh ${WORK}/x64/mingw/build/c_only.exe
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "is a 64-bit program, and the Wine prefix .* is 32-bit")
  message(FATAL_ERROR "a 64-bit program in a win32 prefix (${rc}):\n${out}\n${err}")
endif()
set(ENV{WINEPREFIX} ${wineprefix})
