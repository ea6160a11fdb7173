# The release zip, orvix-VERSION-windows.zip, of both architectures: CPack's config of the x64
# build, packing the install trees of the x86 and the x64 build into one folder of that name,
# as one prefix that both were installed into (scripts/package.sh). The build folders come from
# the environment, which CPack reads before its -D options:
#   ORVIX_X86_BUILD=<x86 build> ORVIX_X64_BUILD=<x64 build> cpack --config release.cmake -B <out>
foreach(build ORVIX_X86_BUILD ORVIX_X64_BUILD)
  if(NOT EXISTS "$ENV{${build}}/CPackConfig.cmake")
    message(FATAL_ERROR "release.cmake: ${build} names no configured build: '$ENV{${build}}'")
  endif()
endforeach()
include("$ENV{ORVIX_X64_BUILD}/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "$ENV{ORVIX_X86_BUILD}" orvix ALL /
                                 "$ENV{ORVIX_X64_BUILD}" orvix ALL /)
set(CPACK_PACKAGE_FILE_NAME orvix-${CPACK_PACKAGE_VERSION}-windows)
set(CPACK_SYSTEM_NAME windows)
set(CPACK_TOPLEVEL_TAG windows)
