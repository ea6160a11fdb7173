# What the package tests share: a checked command, the checks of an install tree, and the
# applications that are built against one. Each application is a function
# package_consumer_<name>(PREFIX WORK): it builds outside the source tree with the prefix's
# files alone and runs under Wine. Needs README, APP, SOURCE (a picture, Windows path) and
# OBJDUMP set by the caller, and what each function names; X64 true for the x86-64 build.

# What differs between the architectures: the package's folders (bin/ARCH, lib/ARCH), its
# toolchain file, the import libraries' machine, and the MSVC-style compiler's target. x64 has
# no stdcall decoration: the .def files of the system DLLs lose theirs there.
# package_architecture(x86|x64) picks one; the caller's X64 picks the first.
macro(package_architecture arch)
  set(package_arch ${arch})
  if(package_arch STREQUAL x64)
    set(package_toolchain toolchain-x86_64-mingw.cmake)
    set(dlltool_machine i386:x86-64)
    set(MSVC_TARGET x86_64-pc-windows-msvc)
    set(MSVC_PROCESSOR AMD64)
  else()
    set(package_toolchain toolchain-i686-mingw.cmake)
    set(dlltool_machine i386)
    set(MSVC_TARGET i686-pc-windows-msvc)
    set(MSVC_PROCESSOR X86)
  endif()
endmacro()
if(X64)
  package_architecture(x64)
else()
  package_architecture(x86)
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Unpacks the one zip that CPack made in FOLDER into WORK/unpacked, and sets RESULT to the one
# folder, named as the zip, that holds everything.
function(unpack_zip folder work result)
  file(GLOB zips ${folder}/*.zip)
  list(LENGTH zips count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "CPack made ${count} zips: ${zips}")
  endif()
  file(MAKE_DIRECTORY ${work}/unpacked)
  run(${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${work}/unpacked)
  get_filename_component(name ${zips} NAME_WLE)
  file(GLOB top RELATIVE ${work}/unpacked ${work}/unpacked/*)
  if(NOT top STREQUAL name)
    message(FATAL_ERROR "the zip holds ${top}, not one folder ${name}")
  endif()
  set(${result} ${work}/unpacked/${name} PARENT_SCOPE)
endfunction()

# Every file a user is promised, of the architecture package_architecture picked; the binaries
# stripped, each linked to its debug information.
function(check_install_tree prefix)
  set(bin bin/${package_arch})
  set(lib lib/${package_arch})
  foreach(file ${bin}/orvix.dll ${bin}/hostrt.dll ${bin}/orvix.exe ${lib}/liborvix.dll.a
               ${lib}/libhostrt.dll.a ${lib}/orvix.lib ${lib}/hostrt.lib ${lib}/orvix_c.def
               include/orvix/orvix.h include/orvix/dll_loader.h include/orvix/export.h
               include/orvix/hostrt.h include/orvix/orvix_c.h
               README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt
               lib/cmake/orvix/orvixConfig.cmake lib/cmake/orvix/orvixConfigVersion.cmake
               lib/cmake/orvix/${package_arch}/orvixTargets.cmake
               lib/cmake/orvix/${package_toolchain} lib/cmake/orvix/mingw-toolchain.cmake
               lib/cmake/orvix/wine-run.sh)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  # No header lands in include/ itself, where its name could meet an application's own; no
  # binary or library in bin/ or lib/ themselves, where the other architecture's would meet it.
  file(GLOB loose ${prefix}/include/*.h ${prefix}/bin/*.* ${prefix}/lib/*.*)
  if(loose)
    message(FATAL_ERROR "files outside include/orvix/, bin/ARCH, lib/ARCH: ${loose}")
  endif()
  # Each binary with a source file of its own, which its debug information's line tables name.
  foreach(row orvix.dll:orvix_c.cpp hostrt.dll:queue.cpp orvix.exe:commands.cpp)
    string(REPLACE ":" ";" row ${row})
    list(GET row 0 file)
    list(GET row 1 source)
    run(${OBJDUMP} -h ${prefix}/${bin}/${file})
    if(out MATCHES "\\.debug_info" OR NOT out MATCHES "\\.gnu_debuglink")
      message(FATAL_ERROR "${bin}/${file} is not stripped with a debug link:\n${out}")
    endif()
    # The link's name fills the first line of the dump, whose text column shows it.
    run(${OBJDUMP} -s -j .gnu_debuglink ${prefix}/${bin}/${file})
    string(FIND "${out}" " ${file}.debug" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${bin}/${file} links to no ${file}.debug:\n${out}")
    endif()
    run(${OBJDUMP} --dwarf=rawline ${prefix}/${bin}/${file}.debug)
    string(FIND "${out}" "${source}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${bin}/${file}.debug has no line table of ${source}")
    endif()
  endforeach()
endfunction()

# The mingw application: the README's one ```cmake block as its CMakeLists.txt, the C++ program
# (which sets no language standard: the package asks for C++20) and a C file for the C
# interface, and a program in C89 of the C interface alone through orvix::c, which asks for no
# C++ standard; cross-built with the prefix's toolchain file and run with its Wine runner.
function(package_consumer_mingw prefix work)
  set(package ${prefix}/lib/cmake/orvix)
  file(READ ${README} readme)
  string(FIND "${readme}" "\n```cmake\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "README.md has no ```cmake block")
  endif()
  math(EXPR start "${start} + 10")
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  string(SUBSTRING "${rest}" 0 ${end} example)
  set(app ${work}/mingw)
  file(WRITE ${app}/CMakeLists.txt "${example}\ntarget_sources(app PRIVATE flat.c)
add_executable(c_only c_only.c)
set_target_properties(c_only PROPERTIES C_STANDARD 90 C_EXTENSIONS OFF)
target_link_libraries(c_only PRIVATE orvix::c)\n")
  file(COPY ${APP}/main.cpp ${APP}/flat.c ${APP}/c_only.c DESTINATION ${app})

  # The toolchain searches packages inside the cross root only, so the package is named by its
  # folder, as the README does.
  run(${CMAKE_COMMAND} -S ${app} -B ${app}/build
      -DCMAKE_TOOLCHAIN_FILE=${package}/${package_toolchain} -Dorvix_DIR=${package}
      -DCMAKE_BUILD_TYPE=Release)
  run(${CMAKE_COMMAND} --build ${app}/build)

  set(win "Z:${app}/build")
  run(${package}/wine-run.sh ${app}/build/app.exe ${SOURCE} ${win}/via_class.png ${win}/via_c.bmp)
  if(NOT out MATCHES "class: 1, flat: 1")
    message(FATAL_ERROR "unexpected output: ${out}")
  endif()
  run(${package}/wine-run.sh ${app}/build/c_only.exe ${SOURCE} ${win}/c_only.gif)
  if(NOT out MATCHES "c only: 1")
    message(FATAL_ERROR "unexpected output of c_only.exe: ${out}")
  endif()
  foreach(file via_class.png via_c.bmp c_only.gif)
    file(SIZE ${app}/build/${file} size)
    if(size LESS 50)
      message(FATAL_ERROR "${file} is ${size} bytes")
    endif()
  endforeach()
  message(STATUS "mingw: ${out}")
endfunction()

# The C application of an MSVC-style toolchain (tests/package/msvc): clang for
# i686-pc-windows-msvc with Wine's headers and lld-link with its default /SAFESEH, linking
# orvix::c; the README's C blocks, and a program that binds every C function by name, run under
# Wine. Needs MSVC_APP, BLOCKS (readme_blocks.py), PYTHON and PICTURE (a PNG file) as well.
function(package_consumer_msvc prefix work)
  set(package ${prefix}/lib/cmake/orvix)
  set(work ${work}/msvc)
  file(MAKE_DIRECTORY ${work})
  # What a Windows SDK would give: import libraries of the system DLLs the programs call.
  set(sdk ${work}/sdk)
  file(MAKE_DIRECTORY ${sdk})
  file(GLOB definitions ${MSVC_APP}/sdk/*.def)
  foreach(definition ${definitions})
    get_filename_component(name ${definition} NAME_WE)
    if(package_arch STREQUAL x64)
      file(READ ${definition} text)
      string(REGEX REPLACE "@[0-9]+" "" text "${text}")
      set(definition ${sdk}/${name}.def)
      file(WRITE ${definition} "${text}")
    endif()
    # -k: the DLLs export the stdcall functions under their plain names.
    run(llvm-dlltool -m ${dlltool_machine} -k -d ${definition} -l ${sdk}/${name}.lib)
  endforeach()
  set(WINE_INCLUDE /usr/include/wine/wine)
  if(NOT EXISTS ${WINE_INCLUDE}/windows/windows.h)
    message(FATAL_ERROR "no ${WINE_INCLUDE}/windows/windows.h: install libwine-dev")
  endif()
  set(SDK ${sdk})
  configure_file(${MSVC_APP}/toolchain-msvc.cmake.in ${work}/toolchain-msvc.cmake @ONLY)

  # The application, outside the source tree.
  set(app ${work}/app)
  file(COPY ${MSVC_APP}/CMakeLists.txt ${MSVC_APP}/readme_c.c ${MSVC_APP}/by_name.c ${MSVC_APP}/start.c ${MSVC_APP}/app.rc
       DESTINATION ${app})
  run(${PYTHON} ${BLOCKS} generate ${README} ${work}/readme_blocks.cpp ${app}/readme_blocks.c)
  configure_file(${PICTURE} ${app}/photo.png COPYONLY)
  run(${CMAKE_COMMAND} -S ${app} -B ${app}/build -DCMAKE_TOOLCHAIN_FILE=${work}/toolchain-msvc.cmake
      -Dorvix_DIR=${package} -DCMAKE_BUILD_TYPE=Release)
  run(${CMAKE_COMMAND} --build ${app}/build --verbose)
  string(TOLOWER "${out}" link_lines)
  if(NOT link_lines MATCHES "lld-link" OR link_lines MATCHES "safeseh:no")
    message(FATAL_ERROR "not linked by lld-link with its default /SAFESEH:\n${out}")
  endif()

  # The README's blocks, in a folder with photo.png: every file they name is written, and no
  # message is shown (the first block routes messages to stderr as "orvix: ...").
  set(run ${app}/run)
  file(MAKE_DIRECTORY ${run})
  file(COPY ${app}/photo.png DESTINATION ${run})
  execute_process(COMMAND ${package}/wine-run.sh ${app}/build/readme_c.exe WORKING_DIRECTORY ${run}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "blocks run" OR err MATCHES "orvix: ")
    message(FATAL_ERROR "readme_c.exe failed (${rc}):\n${out}\n${err}")
  endif()
  foreach(file photo.jpg gray.png logo.png pasted.png window.bmp part.bmp small.jpg copy.png)
    if(NOT EXISTS ${run}/${file})
      message(FATAL_ERROR "the README's C blocks wrote no ${file}")
    endif()
    file(SIZE ${run}/${file} size)
    if(size LESS 50)
      message(FATAL_ERROR "${file} is ${size} bytes")
    endif()
  endforeach()

  # Every function of the .def, bound by both names; a few called.
  file(STRINGS ${prefix}/lib/${package_arch}/orvix_c.def names REGEX "^  [a-z_]+(@[0-9]+)?$")
  string(REPLACE "  " "" names "${names}")
  execute_process(COMMAND ${package}/wine-run.sh ${app}/build/by_name.exe photo.png bound.png ${names}
                  WORKING_DIRECTORY ${run} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "by_name.exe failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "msvc: ${out}")
endfunction()
