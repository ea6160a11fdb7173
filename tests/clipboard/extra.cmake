# The second program on the clipboard; it lands in bin/ beside clipboard_tests.exe.
add_executable(clipboard_peer ${CMAKE_CURRENT_LIST_DIR}/peer/clipboard_peer.cpp)
target_link_libraries(clipboard_peer PRIVATE user32 gdi32)
add_dependencies(clipboard_tests clipboard_peer)
