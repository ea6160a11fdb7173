# Checks that each folder of the library includes only its own headers and those of the folders
# below it, so the layers point one way. A row: a folder and the folders it may include from.
cmake_policy(VERSION 3.20)
set(rows
  "base:"
  "host:base"
  "core:base"
  "sources:base,core"
  "presentation:base,core,sources"
  "convert:base,core,sources"
  "capture:base,core,sources"
  "capi:base,core,sources,presentation,convert,capture"
  "dll:base,core,sources,presentation,convert,capture,capi")
set(faults "")
foreach(row ${rows})
  string(REGEX REPLACE ":.*" "" folder "${row}")
  string(REGEX REPLACE "^[a-z]+:" "" allowed "${row}")
  string(REPLACE "," ";" allowed "${allowed}")
  list(APPEND allowed ${folder})
  file(GLOB files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      if(NOT used IN_LIST allowed)
        file(RELATIVE_PATH name ${ROOT} ${file})
        list(APPEND faults "${name} includes from ${used}/")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "includes that reach up a layer:\n  ${faults}")
endif()
