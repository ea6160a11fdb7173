# The exhausted-memory tests run in a program of their own, which the x64 build runs with its
# address space limited (an x86 process has its 4 GB): reserving all of it is how they make
# memory run out. Their rows run again in child processes, started as the tool's tests start the
# tool.
get_target_property(reliability_sources reliability_tests SOURCES)
list(REMOVE_ITEM reliability_sources ${CMAKE_CURRENT_SOURCE_DIR}/reliability/exceptions_test.cpp)
set_property(TARGET reliability_tests PROPERTY SOURCES ${reliability_sources})
set(exhaustion_limit)
if(ORVIX_X64)
  set(exhaustion_limit EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/reliability/wine_with_address_limit.sh)
endif()
list(APPEND ORVIX_DISPLAY_TESTS exhausted_memory)
orvix_test(exhausted_memory PREFIX reliability ${exhaustion_limit}
           SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reliability/exceptions_test.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/reliability/reliability.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/reliability/resources.rc
                   ${CMAKE_CURRENT_SOURCE_DIR}/tool/run_tool.cpp)
target_include_directories(exhausted_memory_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/reliability
                                                          ${CMAKE_CURRENT_SOURCE_DIR}/tool)

# The fuzz run: fuzz.sh writes the seeds with fuzz_tests, mutates them with zzuf and runs the
# driver, which hands the cases to child processes of fuzz_tests and of the tool.
add_executable(fuzz_tests ${CMAKE_CURRENT_SOURCE_DIR}/reliability/fuzz/fuzz_test.cpp
                          ${CMAKE_CURRENT_SOURCE_DIR}/reliability/reliability.cpp)
target_include_directories(fuzz_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/reliability)
target_link_libraries(fuzz_tests PRIVATE test_support)
add_dependencies(fuzz_tests orvix_cli)
add_test(NAME reliability.Fuzz
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/reliability/fuzz/fuzz.sh
                 $<TARGET_FILE:fuzz_tests> ${CMAKE_BINARY_DIR}/fuzz)
set_tests_properties(reliability.Fuzz PROPERTIES LABELS reliability RESOURCE_LOCK display)
