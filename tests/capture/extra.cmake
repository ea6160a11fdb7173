# A program that loads and frees orvix.dll by itself, so that the tests can watch the library's
# load and unload from outside.
add_executable(capture_library_load ${CMAKE_CURRENT_LIST_DIR}/child/library_load.cpp)
add_dependencies(capture_tests capture_library_load orvix)
