# The exhausted-memory rows run again in child processes, started as the tool's tests start the
# tool.
target_sources(reliability_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tool/run_tool.cpp)
target_include_directories(reliability_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tool)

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
