# The resource library that the display tests read pictures from, beside the test program.
add_library(display_resources SHARED ${CMAKE_CURRENT_LIST_DIR}/library/library.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/library/resources.rc)
set_target_properties(display_resources PROPERTIES PREFIX "")
add_dependencies(display_tests display_resources)
target_link_libraries(display_tests PRIVATE psapi)
