# The flat interface from a program written in C: one CTest test per case.
add_executable(capi_tests ${CMAKE_CURRENT_SOURCE_DIR}/capi/capi_test.c
                          ${CMAKE_CURRENT_SOURCE_DIR}/capi/resources/capi.rc)
set_target_properties(capi_tests PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_definitions(capi_tests PRIVATE "ORVIX_FIXTURES=\"${fixtures_win}\"")
target_compile_options(capi_tests PRIVATE -Wpedantic)
target_link_libraries(capi_tests PRIVATE orvix user32 gdi32)
foreach(case convert gray messages resource clipboard capture paste memory nowindow settings
             info threads)
  add_test(NAME capi.C.${case} COMMAND capi_tests ${case})
  set_tests_properties(capi.C.${case} PROPERTIES LABELS capi)
  if(case MATCHES "clipboard|capture|paste|threads")
    set_tests_properties(capi.C.${case} PROPERTIES RESOURCE_LOCK display)
  endif()
  if(case STREQUAL "capture")  # it reads the whole screen: no window of another test may show
    set_tests_properties(capi.C.${case} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
